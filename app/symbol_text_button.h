#pragma once

#include "app/symbol_line.h"
#include "ui_kit/vimo_theme.h"

#include <QAbstractButton>
#include <QFont>

namespace vimo {

class Appearance;

// Buttons drawn plainly: only their own face, no bezel, hover highlight or focus ring. The whole
// rectangle takes the click.

// A symbol and a text, centred, with room above and below.
class SymbolTextButton final : public QAbstractButton {
    Q_OBJECT
public:
    SymbolTextButton(QString symbol, const QString& text, QFont font, DynamicColor color, qreal verticalPadding,
        Appearance& appearance, QWidget* parent = nullptr);

    const DynamicColor& color() const { return m_color; }
    void setColor(const DynamicColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolLine label(const QColor& color) const;

    QString m_symbol;
    QFont m_font;
    DynamicColor m_color;
    qreal m_verticalPadding;
    Appearance& m_appearance;
};

} // namespace vimo
