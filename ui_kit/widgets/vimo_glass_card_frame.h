#pragma once

#include "ui_kit/vimo_glass_card.h"

#include <QWidget>

namespace vimo {

class Appearance;
class UserDefaultsDomains;

// A container that wears a glass card: the card's fills behind the children and its border and
// strip over them, never taking a click. Its contents margins are the room the shadows need
// around the card, so pad the children with the layout's own margins. It follows the stored card
// style when the card names none, and repaints when the appearance or a stored look changes.
class VimoGlassCardFrame final : public QWidget {
    Q_OBJECT
public:
    VimoGlassCardFrame(
        VimoGlassCard card, UserDefaultsDomains& domains, Appearance& appearance, QWidget* parent = nullptr);
    ~VimoGlassCardFrame() override;

    // The room kept around the card for its shadows, in whole pixels: the contents margins.
    static QMargins room();

    const VimoGlassCard& card() const { return m_card; }
    void setCard(VimoGlassCard card);

    // Where the card itself is drawn.
    QRectF cardRect() const;
    CardStyle resolvedStyle() const;
    ColorScheme colorScheme() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;
    void repaintAll();

    VimoGlassCard m_card;
    UserDefaultsDomains& m_domains;
    Appearance& m_appearance;
    Overlay* m_overlay = nullptr; // a child, owned by Qt's parent chain
};

} // namespace vimo
