#pragma once

#include "ui_kit/vimo_theme.h"

#include <QFont>
#include <QWidget>

namespace vimo {

class Appearance;

// A paragraph of plain text wrapped to the label's width, at word boundaries where it can and
// anywhere where a word is wider than a line. Line breaks and hidden controls are shaped for
// display as in one-line texts; a paragraph that fits on one line is centred.
class TextBlockLabel final : public QWidget {
    Q_OBJECT
public:
    TextBlockLabel(QFont font, DynamicColor color, Appearance& appearance, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    DynamicColor m_color;
    Appearance& m_appearance;
};

} // namespace vimo
