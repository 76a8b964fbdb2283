#include "ui_kit/widgets/card_layout_item.h"

#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace vimo {

namespace {

QSize shrunk(QSize size, const QMargins& room)
{
    return size.shrunkBy(room).expandedTo(QSize(0, 0));
}

} // namespace

CardLayoutItem::CardLayoutItem(QWidget* widget, const VimoGlassCardFrame& frame)
    : CardLayoutItem(widget, frame.contentsMargins())
{
}

CardLayoutItem::CardLayoutItem(QWidget* widget, QMargins room) : QWidgetItem(widget), m_room(room)
{
}

QSize CardLayoutItem::sizeHint() const
{
    return shrunk(QWidgetItem::sizeHint(), m_room);
}

QSize CardLayoutItem::minimumSize() const
{
    return shrunk(QWidgetItem::minimumSize(), m_room);
}

QSize CardLayoutItem::maximumSize() const
{
    return shrunk(QWidgetItem::maximumSize(), m_room).boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

int CardLayoutItem::heightForWidth(int width) const
{
    const int height = QWidgetItem::heightForWidth(width + m_room.left() + m_room.right());
    return height < 0 ? height : std::max(0, height - m_room.top() - m_room.bottom());
}

QRect CardLayoutItem::geometry() const
{
    return QWidgetItem::geometry().marginsRemoved(m_room);
}

void CardLayoutItem::setGeometry(const QRect& rect)
{
    // Placed here rather than by QWidgetItem, which would bound the grown rectangle by this item's
    // maximum size, the room left out: a widget of fixed size would lose its room.
    if (isEmpty())
        return;
    const Qt::Alignment itemAlignment = alignment();
    QSize size = rect.size().boundedTo(maximumSize());
    if (itemAlignment & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) {
        const QSize preferred
            = hasHeightForWidth() ? QSize(sizeHint().width(), heightForWidth(size.width())) : sizeHint();
        if (itemAlignment & Qt::AlignHorizontal_Mask)
            size.setWidth(std::min(size.width(), preferred.width()));
        if (itemAlignment & Qt::AlignVertical_Mask)
            size.setHeight(std::min(size.height(), preferred.height()));
    }
    const QRect placed = QStyle::alignedRect(widget()->layoutDirection(), itemAlignment, size, rect);
    widget()->setGeometry(placed.marginsAdded(m_room));
}

} // namespace vimo
