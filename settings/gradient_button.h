#pragma once

#include "ui_kit/vimo_theme.h"

#include <QAbstractButton>

#include <utility>

namespace vimo {

class Appearance;

// The settings page's white-on-gradient button: a symbol and a title on a rounded rectangle
// filled from top-leading to bottom-trailing, with a soft shadow of the first colour. The symbol
// can be turned (the update check's spinner).
class GradientButton final : public QAbstractButton {
    Q_OBJECT
public:
    GradientButton(QString symbol, QString title, Qt::Alignment alignment, qreal verticalPadding,
        Appearance& appearance, QWidget* parent = nullptr);

    void setLook(QString symbol, QString title, std::pair<DynamicColor, DynamicColor> colours);
    void setSymbolTurn(double degrees);
    const QString& symbol() const { return m_symbol; }
    const QString& title() const { return m_title; }
    double symbolTurn() const { return m_turn; }

    QSize sizeHint() const override;
    // Narrower than its natural width is allowed: the title then shrinks or is cut.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_title;
    std::pair<DynamicColor, DynamicColor> m_colours;
    Qt::Alignment m_alignment;
    qreal m_verticalPadding;
    double m_turn = 0;
    Appearance& m_appearance;
};

} // namespace vimo
