#include "remote/widgets/flip_card.h"

#include "platform/clock/clock.h"
#include "platform/timer/timers.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vimo {
namespace {

// How far the eye is from the card, in card widths: a gentle perspective.
constexpr double kEyeDistance = 2.0;

QGraphicsOpacityEffect* installFade(QWidget* face)
{
    auto* fade = new QGraphicsOpacityEffect(face);
    fade->setOpacity(0);
    fade->setEnabled(false);
    face->setGraphicsEffect(fade); // the face owns it
    return fade;
}

// The face's first control with the kit's focus mark, in the order the controls were made.
QWidget* firstMarkedControl(QWidget& face)
{
    if (FocusMark::of(face) && (face.focusPolicy() & Qt::TabFocus))
        return &face;
    for (QWidget* control : face.findChildren<QWidget*>()) {
        if (FocusMark::of(*control) && (control->focusPolicy() & Qt::TabFocus) && control->isEnabled()
            && !control->isHidden())
            return control;
    }
    return nullptr;
}

} // namespace

FlipCard::FlipCard(
    QWidget* front, QWidget* back, QMarginsF shadowRoom, Timers& timers, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_front(front), m_back(back), m_shadowRoom(shadowRoom), m_timers(timers), m_clock(clock)
{
    m_front->setParent(this);
    m_back->setParent(this);
    m_frontFade = installFade(m_front);
    m_backFade = installFade(m_back);
    showFaces();
}

FlipCard::~FlipCard() = default;

double FlipCard::angle() const
{
    return m_spring.position(m_clock.monotonicNow());
}

void FlipCard::setFlipped(bool flipped)
{
    const double target = flipped ? 180 : 0;
    if (target == m_spring.target())
        return;
    const double now = m_clock.monotonicNow();
    m_spring.retarget(target, now);
    // The pictures show the faces as they are when the turn (or its reversal) begins.
    m_frontPicture = grabFace(m_front);
    m_backPicture = grabFace(m_back);
    if (!m_frameTimer)
        m_frameTimer = m_timers.every(kFrameSeconds, [this] { tick(); });
    showFaces();
    update();
}

void FlipCard::tick()
{
    const double now = m_clock.monotonicNow();
    if (m_spring.isSettled(now)) {
        m_spring.reset(m_spring.target());
        m_frontPicture = {};
        m_backPicture = {};
        m_frameTimer.reset(); // may be destroyed from inside its own callback
    }
    showFaces();
    update();
}

void FlipCard::showFaces()
{
    const bool back = backShowing();
    const bool turning = isTurning();
    QWidget* coming = back ? m_back : m_front;
    QWidget* going = back ? m_front : m_back;
    // The keyboard turns with the card: the face that comes takes the focus of the one that goes,
    // marked as it was, instead of the focus moving on past the card.
    QWidget* focus = window()->focusWidget();
    if (coming->isHidden() && focus && (focus == going || going->isAncestorOf(focus))) {
        const FocusMark* mark = FocusMark::of(*focus);
        coming->setVisible(true);
        if (QWidget* control = firstMarkedControl(*coming))
            control->setFocus(mark && mark->isShown() ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    m_front->setVisible(!back);
    m_back->setVisible(back);
    m_frontFade->setEnabled(turning);
    m_backFade->setEnabled(turning);
    if (back != m_backWasShowing || !turning) {
        m_backWasShowing = back;
        Q_EMIT faceChanged();
    }
}

QPixmap FlipCard::grabFace(QWidget* face) const
{
    auto* fade = static_cast<QGraphicsOpacityEffect*>(face->graphicsEffect());
    const bool faded = fade->isEnabled();
    fade->setEnabled(false);
    QPixmap picture = face->grab();
    fade->setEnabled(faded);
    return picture;
}

QTransform FlipCard::faceTransform(const QSizeF& size, double degrees)
{
    const double radians = degrees * std::numbers::pi / 180;
    const double distance = kEyeDistance * std::max(size.width(), size.height());
    const double cx = size.width() / 2;
    const double cy = size.height() / 2;
    // x' = x cos θ / w, y' = y / w with w = 1 + x sin θ / d, around the centre.
    const QTransform projection(std::cos(radians), 0, std::sin(radians) / distance, 0, 1, 0, 0, 0, 1);
    return QTransform::fromTranslate(-cx, -cy) * projection * QTransform::fromTranslate(cx, cy);
}

QTransform FlipCard::fittedFaceTransform(const QSizeF& size, double degrees, const QMarginsF& shadowRoom)
{
    const QTransform turned = faceTransform(size, degrees);
    const QRectF box(QPointF(0, 0), size);
    const QRectF shown = turned.mapRect(box.marginsRemoved(shadowRoom));
    const QPointF centre = box.center();
    // How far each side of the box is from the centre, against how far the turned face reaches.
    const auto room = [](double space, double reach) { return reach > space && reach > 0 ? space / reach : 1.0; };
    const double fit = std::min({room(centre.y() - box.top(), centre.y() - shown.top()),
        room(box.bottom() - centre.y(), shown.bottom() - centre.y()),
        room(centre.x() - box.left(), centre.x() - shown.left()),
        room(box.right() - centre.x(), shown.right() - centre.x())});
    if (fit >= 1)
        return turned;
    return turned * QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(fit, fit)
        * QTransform::fromTranslate(centre.x(), centre.y());
}

void FlipCard::paintEvent(QPaintEvent*)
{
    if (!isTurning())
        return;
    const double degrees = angle();
    const bool back = degrees > 90;
    const QPixmap& picture = back ? m_backPicture : m_frontPicture;
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(fittedFaceTransform(size(), back ? degrees - 180 : degrees, m_shadowRoom));
    painter.drawPixmap(QPointF(0, 0), picture);
}

void FlipCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_front->setGeometry(rect());
    m_back->setGeometry(rect());
}

} // namespace vimo
