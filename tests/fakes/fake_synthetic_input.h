#pragma once

#include "platform/input/synthetic_input.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <variant>
#include <vector>

namespace vimo::test {

// Records every event in order; the pointer follows the moves it is given.
class FakeSyntheticInput final : public SyntheticInput {
public:
    struct KeyPress {
        SystemKey key;
        bool operator==(const KeyPress&) const = default;
    };
    struct Key {
        KeyboardKey key;
        bool down;
        bool operator==(const Key&) const = default;
    };
    struct Text {
        QString text;
        bool operator==(const Text&) const = default;
    };
    struct Move {
        QPointF position;
        bool dragging;
        bool operator==(const Move&) const = default;
    };
    struct Button {
        MouseButton button;
        bool down;
        int clickState;
        bool operator==(const Button&) const = default;
    };
    struct Scroll {
        std::int32_t vertical;
        std::int32_t horizontal;
        bool operator==(const Scroll&) const = default;
    };
    using Event = std::variant<KeyPress, Key, Text, Move, Button, Scroll>;

    bool available = true;
    std::vector<DisplayInfo> displays{{1, QRectF(0, 0, 1440, 900), true, true}};
    QPointF pointer{100, 100};
    qsizetype typeLimit = std::numeric_limits<qsizetype>::max();
    std::vector<Event> events;

    bool isAvailable() override { return available; }
    // Each look at the display list is a question to the display server.
    int displayQuestions = 0;
    std::vector<DisplayInfo> activeDisplays() override
    {
        ++displayQuestions;
        return displays;
    }
    QPointF pointerLocation() override { return pointer; }

    void pressSystemKey(SystemKey key) override { events.emplace_back(KeyPress{key}); }
    void postKey(KeyboardKey key, bool down) override { events.emplace_back(Key{key, down}); }
    // At most typeLimit units a call, as an adapter short of keys does.
    qsizetype typeText(QStringView text) override
    {
        const QStringView typed = text.first(std::min(text.size(), typeLimit));
        if (!typed.isEmpty())
            events.emplace_back(Text{typed.toString()});
        return typed.size();
    }
    void movePointer(QPointF position, bool dragging) override
    {
        pointer = position;
        events.emplace_back(Move{position, dragging});
    }
    void postButton(MouseButton button, bool down, int clickState) override
    {
        events.emplace_back(Button{button, down, clickState});
    }
    void scroll(std::int32_t vertical, std::int32_t horizontal) override
    {
        events.emplace_back(Scroll{vertical, horizontal});
    }
};

} // namespace vimo::test
