#include "app/card_layout_item.h"

#include "ui_kit/widgets/vimo_glass_card_frame.h"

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

CardLayoutItem::CardLayoutItem(QWidget* widget, QMargins room) : QWidgetItem(widget), m_room(room) {}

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
    QWidgetItem::setGeometry(rect.marginsAdded(m_room));
}

} // namespace vimo
