#include "ui_kit/widgets/back_button.h"

#include "platform/appearance/appearance.h"
#include "platform/text/localized.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_theme.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QPainter>

namespace vimo {

namespace {

constexpr int kBackButtonSize = 34;

} // namespace

BackButton::BackButton(Appearance& appearance, QWidget* parent) : QAbstractButton(parent), m_appearance(appearance)
{
    setText(localized(u"Back"));
    setFixedSize(sizeHint());
    FocusMark::install(*this, FocusMark::circle());
}

QSize BackButton::sizeHint() const
{
    return {kBackButtonSize, kBackButtonSize};
}

void BackButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const QRectF circle(0, 0, kBackButtonSize, kBackButtonSize);
    const DynamicColor& strong = VimoTheme::foregroundStrong();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(circle, kBackButtonSize / 2.0), strong.withOpacity(0.1).resolved(scheme));
    strokeInside(painter, circle, kBackButtonSize / 2.0, 0.8, strong.withOpacity(0.18).resolved(scheme));
    drawSymbol(painter, circle, u"chevron.left", 14, VimoTheme::foreground().resolved(scheme));
}

} // namespace vimo
