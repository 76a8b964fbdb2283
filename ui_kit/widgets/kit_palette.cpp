#include "ui_kit/widgets/kit_palette.h"

#include "ui_kit/vimo_theme.h"

#include <QWidget>

namespace vimo {

namespace {

// over with color laid on it at its opacity.
QColor blended(const QColor& over, const QColor& color)
{
    const qreal a = color.alphaF();
    return QColor::fromRgbF(float(over.redF() * (1 - a) + color.redF() * a),
        float(over.greenF() * (1 - a) + color.greenF() * a), float(over.blueF() * (1 - a) + color.blueF() * a));
}

} // namespace

QPalette kitPalette(ColorScheme scheme)
{
    const QColor window = VimoTheme::backgroundMiddle().resolved(scheme);
    const QColor text = VimoTheme::foreground().resolved(scheme);
    const QColor strong = VimoTheme::foregroundStrong().resolved(scheme);
    const QColor button = blended(window, withOpacity(strong, 0.08));
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, blended(window, withOpacity(strong, 0.04)));
        palette.setColor(group, QPalette::AlternateBase, button);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::Light, blended(window, withOpacity(strong, 0.16)));
        palette.setColor(group, QPalette::Midlight, blended(window, withOpacity(strong, 0.12)));
        palette.setColor(group, QPalette::Mid, blended(window, withOpacity(strong, 0.24)));
        palette.setColor(group, QPalette::Dark, blended(window, withOpacity(strong, 0.32)));
        palette.setColor(group, QPalette::Shadow, blended(window, withOpacity(strong, 0.45)));
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                 QPalette::BrightText, QPalette::ToolTipText, QPalette::PlaceholderText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::Highlight, VimoTheme::blue().resolved(scheme));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, window);
    }
    const QColor tertiary = VimoTheme::foregroundTertiary().resolved(scheme);
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Button, button);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, tertiary);
    return palette;
}

void followAppearance(QWidget& widget, Appearance& appearance)
{
    widget.setPalette(kitPalette(appearance.colorScheme()));
    QObject::connect(&appearance, &Appearance::colorSchemeChanged, &widget,
        [&widget, &appearance] { widget.setPalette(kitPalette(appearance.colorScheme())); });
}

} // namespace vimo
