#pragma once

#include "ui_kit/spring_motion.h"

#include <QPixmap>
#include <QTransform>
#include <QWidget>

#include <memory>

class QGraphicsOpacityEffect;

namespace vimo {

class Clock;
class TimerHandle;
class Timers;

// Two faces on one card that turns about its vertical axis. At rest the face that shows is the
// live widget and the other is hidden, so only the face that shows takes clicks. While turning,
// the card paints pictures of the faces taken when the turn began, through a perspective
// projection; the face that shows stays live but invisible underneath. The angle follows a spring
// on the injected clock, ticked by the injected timers. A widget cannot draw outside itself, so
// where the nearer edge would grow past the card's box the turning face shrinks just enough.
class FlipCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kResponse = 0.55;
    static constexpr double kDampingFraction = 0.82;
    static constexpr double kFrameSeconds = 1.0 / 60;

    // Takes both faces as children. shadowRoom: the faces' margins that hold only shadows, which
    // may be cut while turning.
    FlipCard(QWidget* front, QWidget* back, QMarginsF shadowRoom, Timers& timers, const Clock& clock,
        QWidget* parent = nullptr);
    ~FlipCard() override;

    // Turns to the back (180°) or the front (0°) from wherever the card is now.
    void setFlipped(bool flipped);
    bool isFlipped() const { return m_spring.target() > 90; }

    double angle() const;
    bool isTurning() const { return bool(m_frameTimer); }
    // The back shows only past 90°; at exactly 90° the front still does.
    bool backShowing() const { return angle() > 90; }

    // The projection of a face of size turned by degrees about its vertical centre line.
    static QTransform faceTransform(const QSizeF& size, double degrees);
    // faceTransform, then shrunk about the centre as far as needed to keep the face without its
    // shadowRoom inside size.
    static QTransform fittedFaceTransform(const QSizeF& size, double degrees, const QMarginsF& shadowRoom);

Q_SIGNALS:
    // The face that shows changed (the card passed 90°) or the card came to rest.
    void faceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tick();
    void showFaces();
    QPixmap grabFace(QWidget* face) const;

    QWidget* m_front;
    QWidget* m_back;
    QMarginsF m_shadowRoom;
    QGraphicsOpacityEffect* m_frontFade; // owned by m_front
    QGraphicsOpacityEffect* m_backFade;  // owned by m_back
    Timers& m_timers;
    const Clock& m_clock;
    SpringMotion m_spring{kResponse, kDampingFraction, 0}; // on the monotonic clock
    std::unique_ptr<TimerHandle> m_frameTimer;
    QPixmap m_frontPicture;
    QPixmap m_backPicture;
    bool m_backWasShowing = false;
};

} // namespace vimo
