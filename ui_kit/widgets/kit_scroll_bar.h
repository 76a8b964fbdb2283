#pragma once

#include <QScrollBar>

#include <memory>

class QScrollArea;
class QStyle;

namespace vimo {

class Appearance;

// A thin scroll bar drawn in the window's colours: a rounded thumb, a little wider while the
// pointer is on it or drags it, on no track and without arrow buttons. It follows the appearance.
class KitScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kExtent = 10;

    KitScrollBar(Qt::Orientation orientation, Appearance& appearance, QWidget* parent = nullptr);
    ~KitScrollBar() override;

    // The thumb's colour in the current appearance.
    QColor thumbColor() const;

protected:
    bool event(QEvent* event) override;

private:
    class Style;

    void applyColors();

    Appearance& m_appearance;
    std::unique_ptr<Style> m_style;
};

// A page of the window that scrolls up and down: no frame, content as wide as the page, the kit's
// bar, the window's background showing through, and the keys that scroll.
void useKitScrolling(QScrollArea& area, Appearance& appearance);

} // namespace vimo
