#include "ui_kit/widgets/keyboard_access.h"

#include "ui_kit/shapes.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vimo {
namespace {

constexpr qreal kMarkWidth = 2.5;
constexpr qreal kMarkInset = kMarkWidth / 2 + 0.5;

bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The keys that scroll a page: Up, Down, Page Up, Page Down, Home and End.
bool isScrollKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
        || key == Qt::Key_Home || key == Qt::Key_End;
}

// The kit's focus mark along path.
void paintFocusMark(QPainter& painter, const QPainterPath& path)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusMarkColor(), kMarkWidth));
    painter.drawPath(path);
    painter.restore();
}

// Scrolls its area with the keys that scroll, however they reach it.
class KeyScroller final : public QObject {
public:
    explicit KeyScroller(QAbstractScrollArea& area) : QObject(&area), m_area(area) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.modifiers() & ~Qt::KeypadModifier || !isScrollKey(key.key()))
            return false;
        m_area.verticalScrollBar()->triggerAction(action(key.key()));
        return true;
    }

private:
    static QAbstractSlider::SliderAction action(int key)
    {
        switch (key) {
        case Qt::Key_Up: return QAbstractSlider::SliderSingleStepSub;
        case Qt::Key_Down: return QAbstractSlider::SliderSingleStepAdd;
        case Qt::Key_PageUp: return QAbstractSlider::SliderPageStepSub;
        case Qt::Key_PageDown: return QAbstractSlider::SliderPageStepAdd;
        case Qt::Key_Home: return QAbstractSlider::SliderToMinimum;
        default: return QAbstractSlider::SliderToMaximum;
        }
    }

    QAbstractScrollArea& m_area;
};

} // namespace

// Drawn over the control, its whole rectangle, taking no clicks.
class FocusMark::Overlay final : public QWidget {
public:
    Overlay(QWidget& control, const FocusMark& mark) : QWidget(&control), m_mark(mark)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control.rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintFocusMark(painter, m_mark.m_shape(QRectF(rect())));
    }

private:
    const FocusMark& m_mark;
};

FocusMark::Shape FocusMark::capsule()
{
    return [](const QRectF& rect) {
        const QRectF ring = rect.adjusted(kMarkInset, kMarkInset, -kMarkInset, -kMarkInset);
        return roundedRectPath(ring, std::min(ring.width(), ring.height()) / 2);
    };
}

FocusMark::Shape FocusMark::circle()
{
    return [](const QRectF& rect) {
        const qreal side = std::min(rect.width(), rect.height()) - 2 * kMarkInset;
        QPainterPath path;
        path.addEllipse(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
        return path;
    };
}

FocusMark::Shape FocusMark::roundedRect(qreal radius)
{
    return [radius](const QRectF& rect) {
        return roundedRectPath(
            rect.adjusted(kMarkInset, kMarkInset, -kMarkInset, -kMarkInset), std::max<qreal>(0, radius - kMarkInset));
    };
}

FocusMark::FocusMark(QWidget& control, Shape shape, std::function<void()> press)
    : QObject(&control), m_control(control), m_shape(std::move(shape)), m_press(std::move(press))
{
    control.setFocusPolicy(Qt::TabFocus);
    control.installEventFilter(this);
}

FocusMark& FocusMark::install(QWidget& control, Shape shape, std::function<void()> press)
{
    if (FocusMark* mark = of(control)) {
        mark->m_shape = std::move(shape);
        mark->m_press = std::move(press);
        return *mark;
    }
    return *new FocusMark(control, std::move(shape), std::move(press));
}

FocusMark* FocusMark::of(const QWidget& control)
{
    return control.findChild<FocusMark*>(QString(), Qt::FindDirectChildrenOnly);
}

void FocusMark::update()
{
    if (m_overlay)
        m_overlay->update();
}

void FocusMark::setShown(bool shown)
{
    if (shown && !m_overlay)
        m_overlay = new Overlay(m_control, *this);
    if (m_overlay) {
        m_overlay->setVisible(shown);
        if (shown)
            m_overlay->raise();
    }
    m_shown = shown;
}

void FocusMark::press()
{
    if (m_press)
        m_press();
    else if (auto* button = qobject_cast<QAbstractButton*>(&m_control))
        button->click();
}

bool FocusMark::handleActivation(const QKeyEvent& event)
{
    if (!m_shown)
        return true;
    // A button presses on Space itself, down and up as with the mouse.
    const bool buttonSpace = event.key() == Qt::Key_Space && !m_press && qobject_cast<QAbstractButton*>(&m_control);
    if (buttonSpace)
        return false;
    if (event.type() == QEvent::KeyPress && !event.isAutoRepeat())
        press();
    return true;
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_control)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool back = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        setShown(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || (back && m_shownBeforeLeaving));
        m_shownBeforeLeaving = false;
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The focus also leaves by Tab into a popup that opened over the window: the popup's first
        // Tab takes it from the control that the popup only covered, and it comes back there when
        // the popup closes.
        const QWidget* next = QApplication::focusWidget();
        const bool leaving = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
            || (next && next->window() != m_control.window());
        m_shownBeforeLeaving = leaving && (m_shown || m_shownBeforeLeaving);
        setShown(false);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_shownBeforeLeaving = false;
        setShown(false);
        break;
    case QEvent::Resize:
        if (m_overlay)
            m_overlay->setGeometry(m_control.rect());
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Focus that the window or a click left here unmarked: Tab first shows where it is.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !m_shown && m_control.hasFocus()
            && !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            if (event->type() == QEvent::KeyPress)
                setShown(true);
            return true;
        }
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (isActivationKey(key->key()))
            return handleActivation(*key);
        if (event->type() == QEvent::KeyPress && isScrollKey(key->key())) {
            if (QWidget* parent = m_control.parentWidget())
                QCoreApplication::sendEvent(parent, event);
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

KeyboardItems::KeyboardItems(QWidget& control, Items items) : m_control(control), m_items(std::move(items))
{
    FocusMark::install(
        control, [this](const QRectF&) { return m_items.outline(m_current); }, [this] { m_items.press(m_current); });
}

void KeyboardItems::follow()
{
    m_current = std::clamp(m_current, 0, std::max(0, m_items.count() - 1));
    if (FocusMark* mark = FocusMark::of(m_control))
        mark->update();
}

void KeyboardItems::focusIn(const QFocusEvent& event)
{
    if (event.reason() == Qt::TabFocusReason)
        m_current = 0;
    else if (event.reason() == Qt::BacktabFocusReason)
        m_current = m_items.count() - 1;
    follow();
}

bool KeyboardItems::step(bool next)
{
    const int item = m_current + (next ? 1 : -1);
    if (!m_control.hasFocus() || item < 0 || item >= m_items.count())
        return false;
    m_current = item;
    follow();
    return true;
}

QColor focusMarkColor()
{
    return {0x2F, 0x80, 0xFF};
}

void scrollWithKeys(QAbstractScrollArea& area)
{
    area.setFocusPolicy(Qt::ClickFocus);
    area.installEventFilter(new KeyScroller(area));
}

void focusScrollAreaOf(QWidget& screen)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(&screen);
    if (!area)
        area = screen.findChild<QAbstractScrollArea*>();
    if (area)
        area->setFocus(Qt::OtherFocusReason);
}

} // namespace vimo
