#pragma once

#include "ui_kit/vimo_theme.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace vimo {

// A button's label: a symbol, then the title.
struct VimoLabel {
    QString title;
    std::optional<QString> symbol;
    QFont font;

    QSizeF size() const;
    void paint(QPainter& painter, const QRectF& rect, const QBrush& brush) const;
};

// The look of the secondary buttons of the settings pages: the label in the tint on a faint
// capsule of it. Pressing fades and shrinks the button a little, animated over kPressMilliseconds
// with an ease-out curve; pressProgress runs from 0 (released) to 1 (pressed).
struct VimoSoftButtonStyle {
    static constexpr qreal kHorizontalPadding = 12;
    static constexpr qreal kVerticalPadding = 6;
    static constexpr int kPressMilliseconds = 120;

    DynamicColor tint;

    static double opacity(bool enabled, double pressProgress);
    static double scale(double pressProgress);
    // The button around a label of this size; all of it is the capsule, which takes the clicks.
    static QSizeF size(const QSizeF& labelSize);

    void paint(QPainter& painter, const QRectF& rect, const VimoLabel& label, ColorScheme scheme, bool enabled,
        double pressProgress) const;
};

} // namespace vimo
