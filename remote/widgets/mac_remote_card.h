#pragma once

#include "remote/remote_card_model.h"

#include <QWidget>

#include <memory>

namespace vimo {

class Appearance;
class Clock;
class FlipCard;
class InputAccess;
class RemoteCardBack;
class RemoteCardFront;
class RemoteControlState;
class TimerHandle;
class Timers;
class UserDefaultsDomains;
class VimoGlassCardFrame;

// The home window's remote-control card: status and phones on the front, the pairing code on the
// back, turned by a spring whenever a code opens or closes. It holds the server by reference and
// keeps no state of its own beyond the last reading. Server signals and look changes redraw at
// once; the system's answers (sandbox, trust), which nothing announces, are asked again every 2 s
// while the front shows, and the back's countdown ticks every second while the back shows, both
// only while the card is visible.
class MacRemoteCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFrontRefreshSeconds = 2;
    static constexpr double kCountdownSeconds = 1;

    struct Sources {
        RemoteControlState& remote;
        InputAccess& input;
        UserDefaultsDomains& domains;
        Appearance& appearance;
        Timers& timers;
        const Clock& clock;
    };

    explicit MacRemoteCard(Sources sources, QWidget* parent = nullptr);
    ~MacRemoteCard() override;

    const RemoteCardModel& model() const { return m_model; }
    FlipCard& flipCard() const { return *m_flip; }
    RemoteCardFront& front() const { return *m_front; }
    RemoteCardBack& back() const { return *m_back; }

    // RemoteCardModel::kCardHeight high, and taller where the front's texts need it to show whole
    // at the card's width (a narrow window), with the room for the card's shadows around.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Reads everything again and redraws what changed.
    void reload();
    // Asks the system's answers again; reads the rest only when they changed.
    void recheckAccess();
    void apply(RemoteCardModel model);
    void updateTimers();
    // The countdown's moment: the wall clock as it read when the expiry was first shown, moved on
    // by the monotonic clock, so a corrected wall clock neither stops nor stretches the countdown.
    TimePoint countdownNow() const;

    Sources m_sources;
    RemoteCardModel m_model{RemoteCardInputs{}};
    RemoteCardFront* m_front;         // inside m_frontFrame
    RemoteCardBack* m_back;           // inside m_backFrame
    VimoGlassCardFrame* m_frontFrame; // owned by m_flip
    VimoGlassCardFrame* m_backFrame;  // owned by m_flip
    FlipCard* m_flip;                 // a child
    std::unique_ptr<TimerHandle> m_frontRefresh;
    std::unique_ptr<TimerHandle> m_countdown;
    struct {
        TimePoint wall = 0;
        double monotonic = 0;
    } m_expiryShownAt;
};

} // namespace vimo
