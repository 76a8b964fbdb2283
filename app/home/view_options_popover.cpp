#include "app/home/view_options_popover.h"

#include "app/home/home_painting.h"
#include "platform/appearance/appearance.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vimo {

PopoverPlacement placePopover(const QRect& anchor, QSize size, const QRect& available, int arrowInset)
{
    // Kept on the area where it fits; a wider popover starts at the area's left edge.
    const auto keptIn = [](int start, int length, int areaStart, int areaLength) {
        return std::clamp(start, areaStart, std::max(areaStart, areaStart + areaLength - length));
    };
    PopoverPlacement placement;
    const int tipX = anchor.left() + anchor.width() / 2;
    const int left = keptIn(tipX - size.width() / 2, size.width(), available.left(), available.width());
    const int below = anchor.top() + anchor.height();
    const int above = anchor.top() - size.height();
    const int areaBottom = available.top() + available.height(); // one past the last row
    int top = below;
    if (below >= available.top() && below + size.height() <= areaBottom) {
        placement.arrow = PopoverPlacement::Arrow::top;
    } else if (above >= available.top() && anchor.top() <= areaBottom) {
        placement.arrow = PopoverPlacement::Arrow::bottom;
        top = above;
    } else {
        placement.arrow = PopoverPlacement::Arrow::none;
        top = keptIn(below, size.height(), available.top(), available.height());
    }
    placement.frame = QRect(QPoint(left, top), size);
    placement.arrowX = std::clamp(tipX - left, arrowInset, std::max(arrowInset, size.width() - arrowInset));
    return placement;
}

ViewOptionsPopover::ViewOptionsPopover(
    QWidget* content, Appearance& appearance, std::function<void()> onHide, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_appearance(appearance), m_onHide(std::move(onHide))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kArrowHeight + kPadding, kPadding, kPadding);
    layout->addWidget(content);
    setFixedWidth(kWidth);
    m_placement.arrowX = kWidth / 2;
    connect(&appearance, &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    // A popup takes every key while it is open, the window's own shortcuts included.
    auto* closeWindow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    closeWindow->setContext(Qt::WindowShortcut);
    connect(closeWindow, &QShortcut::activated, this, [this] {
        QWidget* const owner = parentWidget() ? parentWidget()->window() : nullptr;
        close();
        if (owner)
            owner->close();
    });
}

void ViewOptionsPopover::placeFor(const QRect& anchor)
{
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), size());
    m_placement = placePopover(anchor, size(), available, kRadius + kArrowHalfWidth);
    // The arrow's room is on the side that points at the pill.
    const bool arrowBelow = m_placement.arrow == PopoverPlacement::Arrow::bottom;
    layout()->setContentsMargins(kPadding, arrowBelow ? kPadding : kArrowHeight + kPadding, kPadding,
        arrowBelow ? kArrowHeight + kPadding : kPadding);
    move(m_placement.frame.topLeft());
    updateMask();
}

QPainterPath ViewOptionsPopover::outline() const
{
    const bool arrowBelow = m_placement.arrow == PopoverPlacement::Arrow::bottom;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, arrowBelow ? 0 : kArrowHeight, width(), height() - kArrowHeight), kRadius, kRadius);
    if (m_placement.arrow == PopoverPlacement::Arrow::none)
        return path;
    const qreal tip = arrowBelow ? height() : 0;
    const qreal base = arrowBelow ? height() - kArrowHeight - 1 : kArrowHeight + 1;
    QPainterPath arrow;
    arrow.moveTo(m_placement.arrowX - kArrowHalfWidth, base);
    arrow.lineTo(m_placement.arrowX, tip);
    arrow.lineTo(m_placement.arrowX + kArrowHalfWidth, base);
    arrow.closeSubpath();
    return path.united(arrow);
}

void ViewOptionsPopover::updateMask()
{
    // A window without a compositor is opaque: the mask cuts out the rounded corners and the room
    // beside the arrow.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    update();
}

void ViewOptionsPopover::resizeEvent(QResizeEvent*)
{
    updateMask();
}

void ViewOptionsPopover::paintEvent(QPaintEvent*)
{
    // The mask shapes it: a softened edge would show the black of an uncomposited screen.
    QPainter painter(this);
    paintWindowGradient(painter, QRectF(rect()), m_appearance.colorScheme());
}

void ViewOptionsPopover::hideEvent(QHideEvent*)
{
    if (m_onHide)
        std::exchange(m_onHide, nullptr)();
}

} // namespace vimo
