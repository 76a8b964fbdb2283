#include "settings/diagnostics_looks.h"

#include "platform/text/localized.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/tints.h"

namespace vimo {

std::pair<DynamicColor, DynamicColor> accentPair(VimoPalette palette)
{
    const VimoTheme::StatusStyle accent = VimoTheme::accent(palette);
    return {accent.base.withOpacity(0.9), accent.bright.withOpacity(0.9)};
}

UpdateButtonLook updateButtonLook(const UpdateState& state, VimoPalette palette)
{
    const QString circlepath = QStringLiteral("arrow.triangle.2.circlepath");
    switch (state.kind) {
    case UpdateState::Kind::checking:
        return {localized(u"Checking…"), circlepath, accentPair(palette), UpdateAction::none, true};
    case UpdateState::Kind::upToDate:
        return {localized(u"Up to date"), QStringLiteral("checkmark.circle.fill"),
            {VimoTheme::chargingGreen(), VimoTheme::chargingGreen().withOpacity(0.7)}, UpdateAction::check, false};
    case UpdateState::Kind::available:
        return {localized(u"Download new version"), QStringLiteral("arrow.down.circle.fill"),
            {purpleTint(palette), purpleTint(palette).withOpacity(0.7)}, UpdateAction::openDownloadPage, false};
    case UpdateState::Kind::idle:
    case UpdateState::Kind::failed: break;
    }
    return {localized(u"Check for updates"), circlepath, accentPair(palette), UpdateAction::check, false};
}

DynamicColor homeScreenCardAccent(VimoPalette palette)
{
    return VimoTheme::paletteStyle(DeviceType::iPad, palette)
        .value_or(VimoTheme::defaultStyle(DeviceType::iPad, palette))
        .base;
}

bool pillsFitInRow(const QList<qreal>& widths, qreal spacing, qreal available)
{
    qreal total = 0;
    for (qreal width : widths)
        total += width;
    total += spacing * qreal(std::max<qsizetype>(widths.size() - 1, 0));
    return total <= available;
}

QList<std::pair<DynamicColor, QString>> lampLegend(VimoPalette palette)
{
    return {
        {VimoTheme::chargingGreen(), localized(u"Green — all good")},
        {VimoTheme::orange(), localized(u"Orange — needs your action")},
        {VimoTheme::lowRed(), localized(u"Red — something is not working")},
        {purpleTint(palette), localized(u"Purple — paired, waiting for the device")},
        {VimoTheme::foregroundTertiary(), localized(u"Gray — not set up yet")},
    };
}

} // namespace vimo
