#pragma once

#include <QScrollArea>

namespace vimo {

class Appearance;
class KitScrollBar;

// The home content's vertical scroll view. Its scroll bar lies over the content's right padding
// instead of beside it, shown only while there is something to scroll: the content keeps its
// width, so cards never regroup because the content grew past the window's height.
class HomeScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit HomeScrollArea(Appearance& appearance, QWidget* parent = nullptr);

    KitScrollBar& indicator() const { return *m_indicator; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeIndicator();

    KitScrollBar* m_indicator = nullptr; // a child, owned by Qt's parent chain
};

} // namespace vimo
