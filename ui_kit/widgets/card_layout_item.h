#pragma once

#include <QWidgetItem>

namespace vimo {

class VimoGlassCardFrame;

// Lays out a widget that wears a glass card by the card's rectangle rather than its own: the
// frame keeps room for the shadows in its margins, but spacing and padding are meant between
// cards. The widget is the frame itself or a widget that holds it edge to edge, and is already a
// child of the layout's widget (adding an item does not adopt it).
class CardLayoutItem final : public QWidgetItem {
public:
    CardLayoutItem(QWidget* widget, const VimoGlassCardFrame& frame);
    // A widget that keeps the room itself (VimoGlassCardFrame::room() around cards it paints, a
    // lamp dot's room for its glow).
    CardLayoutItem(QWidget* widget, QMargins room);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    int heightForWidth(int width) const override;
    QRect geometry() const override;
    void setGeometry(const QRect& rect) override;

private:
    QMargins m_room;
};

} // namespace vimo
