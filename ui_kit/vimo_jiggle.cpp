#include "ui_kit/vimo_jiggle.h"

#include "ui_kit/kit_easing.h"

#include <cmath>

namespace vimo {

// From where the card stands to the tilt of the phase, then from side to side without end. Each
// loop is one swing there and one back, so the time never runs past one loop.
class VimoJiggle::Swing final : public QAbstractAnimation {
public:
    Swing(VimoJiggle& owner, qreal from, qreal to, int swingMilliseconds)
        : m_owner(owner), m_from(from), m_to(to), m_swing(swingMilliseconds)
    {
        setLoopCount(-1);
    }

    int duration() const override { return 2 * m_swing; }

protected:
    void updateCurrentTime(int time) override
    {
        const QEasingCurve curve = easeInOutCurve();
        if (time < m_swing) {
            const qreal start = currentLoop() == 0 ? m_from : -m_to;
            m_owner.setAngle(start + (m_to - start) * curve.valueForProgress(qreal(time) / m_swing));
        } else {
            m_owner.setAngle(m_to - 2 * m_to * curve.valueForProgress(qreal(time - m_swing) / m_swing));
        }
    }

private:
    VimoJiggle& m_owner;
    qreal m_from;
    qreal m_to;
    int m_swing;
};

double VimoJiggle::swingSeconds(qint64 seed)
{
    return 0.13 + double(seed % 3) * 0.015;
}

VimoJiggle::VimoJiggle(bool active, qint64 seed, QObject* parent)
    : QObject(parent), m_active(active), m_seed(seed), m_angle(target())
{
    m_settle.setEasingCurve(easeInOutCurve());
    m_settle.setDuration(kSettleMilliseconds);
    connect(
        &m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setAngle(value.toReal()); });
}

VimoJiggle::~VimoJiggle() = default;

void VimoJiggle::appear()
{
    if (m_active)
        togglePhase();
}

void VimoJiggle::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        togglePhase();
        return;
    }
    m_phase = false;
    if (m_swing)
        m_swing->stop();
    m_settle.stop();
    m_settle.setStartValue(m_angle);
    m_settle.setEndValue(0.0);
    m_settle.start();
}

QAbstractAnimation* VimoJiggle::runningAnimation()
{
    if (m_swing && m_swing->state() == QAbstractAnimation::Running)
        return m_swing.get();
    return m_settle.state() == QAbstractAnimation::Running ? &m_settle : nullptr;
}

qreal VimoJiggle::target() const
{
    if (!m_active)
        return 0;
    return m_phase ? kAngle : -kAngle;
}

void VimoJiggle::togglePhase()
{
    m_phase = !m_phase;
    m_settle.stop();
    const int swingMilliseconds = int(std::lround(swingSeconds(m_seed) * 1000));
    m_swing = std::make_unique<Swing>(*this, m_angle, target(), swingMilliseconds);
    m_swing->start();
}

void VimoJiggle::setAngle(qreal angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    Q_EMIT angleChanged();
}

} // namespace vimo
