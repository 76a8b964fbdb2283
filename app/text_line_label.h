#pragma once

#include "app/symbol_line.h"
#include "ui_kit/vimo_theme.h"

#include <QWidget>

namespace vimo {

class Appearance;

// One line of plain text, after an optional symbol in the same colour, that shrinks down to its
// minimum scale and is then cut: never wider than the layout makes it, never wrapped, never rich
// text, whatever the text holds. Placed at the leading edge or centred, always centred vertically.
class TextLineLabel final : public QWidget {
    Q_OBJECT
public:
    TextLineLabel(QFont font, DynamicColor color, Appearance& appearance, QWidget* parent = nullptr);

    QString text() const { return m_line.text; }
    void setText(const QString& text);
    void setSymbol(const QString& symbol, qreal size, qreal spacing);
    void setColor(const DynamicColor& color);
    // 1 by default: cut at full size.
    void setMinimumScale(qreal scale);
    void setCentred(bool centred);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolLine m_line;
    DynamicColor m_color;
    Appearance& m_appearance;
    bool m_centred = false;
};

} // namespace vimo
