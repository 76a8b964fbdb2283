#pragma once

#include "platform/input/synthetic_input.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace vimo {

class Clock;

// Events through the X server's XTest extension; displays are the X server's monitors (RandR
// 1.5), "main" is the primary one, "built-in" a panel output (eDP, LVDS, DSI). The connection is
// opened at first use and a failure is kept: without a reachable server with XTest nothing is
// ever posted.
//
// Typed text reads as sent whatever the keyboard has locked (Caps Lock, another layout). A
// character that no key makes is typed through a spare key given that character (SpareKeys);
// text that needs a spare while every one was pressed a moment ago waits for the next call. Keys
// are looked up in the server's map of the moment: each call holds the server from its look at
// the map (read again if another client has replaced or changed it) until its keys are posted.
//
// The wheel turns one click per 20 pixels, the remainder carried to the next scroll of its axis.
class XTestSyntheticInput final : public SyntheticInput {
public:
    // An empty name opens $DISPLAY.
    explicit XTestSyntheticInput(const Clock& clock, QByteArray displayName = {});
    ~XTestSyntheticInput() override;
    XTestSyntheticInput(const XTestSyntheticInput&) = delete;
    XTestSyntheticInput& operator=(const XTestSyntheticInput&) = delete;

    bool isAvailable() override;
    std::vector<DisplayInfo> activeDisplays() override;
    QPointF pointerLocation() override;
    void pressSystemKey(SystemKey key) override;
    void postKey(KeyboardKey key, bool down) override;
    qsizetype typeText(QStringView text) override;
    // The held button makes a move a drag on X: dragging needs nothing more.
    void movePointer(QPointF position, bool dragging) override;
    // X counts multiple clicks itself from their timing: clickState needs nothing more.
    void postButton(MouseButton button, bool down, int clickState) override;
    void scroll(std::int32_t vertical, std::int32_t horizontal) override;

    static constexpr int kPixelsPerWheelClick = 20;

private:
    class Connection;

    Connection* connection();

    const Clock& m_clock;
    QByteArray m_displayName;
    bool m_tried = false;
    std::unique_ptr<Connection> m_connection;
    std::int64_t m_verticalCarry = 0;
    std::int64_t m_horizontalCarry = 0;
};

} // namespace vimo
