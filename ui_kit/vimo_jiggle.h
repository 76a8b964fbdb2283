#pragma once

#include <QAbstractAnimation>
#include <QObject>
#include <QVariantAnimation>

namespace vimo {

// The wobble of a card in reorder mode: while active the card swings between +angle and −angle
// forever, each card at a pace of its own so a grid does not swing in step; switched off, it
// settles back upright. The owner applies angle() as a rotation about the card's centre and
// repaints on angleChanged.
class VimoJiggle : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kAngle = 1.1;
    // How long settling upright takes.
    static constexpr int kSettleMilliseconds = 350;

    // One swing, in seconds: 0.13, 0.145 or 0.16 by the seed's remainder of 3, which keeps the
    // seed's sign, so a negative seed swings a little faster.
    static double swingSeconds(qint64 seed);

    VimoJiggle(bool active, qint64 seed, QObject* parent = nullptr);
    ~VimoJiggle() override;

    bool isActive() const { return m_active; }
    qint64 seed() const { return m_seed; }
    bool phase() const { return m_phase; }
    // The current rotation in degrees, clockwise.
    qreal angle() const { return m_angle; }

    // The card is first shown.
    void appear();
    // A later change of reorder mode.
    void setActive(bool active);

    // The animation running now, if any; tests drive it with setCurrentTime.
    QAbstractAnimation* runningAnimation();

Q_SIGNALS:
    void angleChanged();

private:
    class Swing;

    qreal target() const;
    void togglePhase();
    void setAngle(qreal angle);

    bool m_active;
    qint64 m_seed;
    bool m_phase = false;
    qreal m_angle;
    std::unique_ptr<Swing> m_swing;
    QVariantAnimation m_settle;
};

} // namespace vimo
