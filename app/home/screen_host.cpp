#include "app/home/screen_host.h"

#include "app/home/home_motion.h"

#include "ui_kit/kit_easing.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QPainter>

namespace vimo {
namespace {

constexpr int kTransitionMilliseconds = 250;

} // namespace

ScreenHost::ScreenHost(QWidget* parent) : QWidget(parent)
{
    m_transition.setDuration(kTransitionMilliseconds);
    m_transition.setEasingCurve(easeInOutCurve());
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    connect(&m_transition, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_transition, &QVariantAnimation::finished, this, &ScreenHost::finishTransition);
}

void ScreenHost::setScreen(QWidget* next, Edge edge, bool animated)
{
    m_transition.stop();
    const bool play = animated && windowAnimationsEnabled() && m_screen && isVisible();
    if (play)
        m_outgoing = m_screen->grab();
    if (m_screen) {
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screen = next;
    next->setParent(this);
    next->setGeometry(rect());
    m_edge = edge;
    if (!play) {
        m_outgoing = {};
        next->show();
        focusScrollAreaOf(*next);
        return;
    }
    next->show();
    m_incoming = next->grab();
    next->hide();
    m_transition.start();
}

void ScreenHost::finishTransition()
{
    m_outgoing = {};
    m_incoming = {};
    if (m_screen) {
        m_screen->show();
        focusScrollAreaOf(*m_screen);
    }
    update();
}

void ScreenHost::resizeEvent(QResizeEvent*)
{
    if (m_screen)
        m_screen->setGeometry(rect());
}

void ScreenHost::showEvent(QShowEvent*)
{
    // A window that opens has nothing with the keyboard yet: its screen takes it.
    if (m_screen && !isTransitioning())
        focusScrollAreaOf(*m_screen);
}

void ScreenHost::paintEvent(QPaintEvent*)
{
    if (!isTransitioning())
        return;
    const qreal t = m_transition.currentValue().toReal();
    const qreal travel = width();
    // Details and settings come in from the trailing edge, home from the leading edge.
    const qreal direction = m_edge == Edge::trailing ? 1 : -1;
    QPainter painter(this);
    painter.setOpacity(1 - t);
    painter.drawPixmap(QPointF(-direction * travel * t, 0), m_outgoing);
    painter.setOpacity(t);
    painter.drawPixmap(QPointF(direction * travel * (1 - t), 0), m_incoming);
}

} // namespace vimo
