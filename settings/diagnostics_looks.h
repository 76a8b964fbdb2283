#pragma once

#include "settings/update_rules.h"
#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QList>
#include <QString>

#include <utility>

namespace vimo {

// What a press of the update button does.
enum class UpdateAction { none, check, openDownloadPage };

// The update button in one state: its title, symbol, two gradient colours and action.
struct UpdateButtonLook {
    QString title;
    QString symbol;
    std::pair<DynamicColor, DynamicColor> colours;
    UpdateAction action = UpdateAction::check;
    bool turning = false; // the symbol turns once a second

    bool enabled() const { return action != UpdateAction::none; }
};

// The page's gradient pair: the palette's accent base and bright, each at 0.9.
std::pair<DynamicColor, DynamicColor> accentPair(VimoPalette palette);
UpdateButtonLook updateButtonLook(const UpdateState& state, VimoPalette palette);

// The accent of the settings page's cards, top to bottom.
DynamicColor homeScreenCardAccent(VimoPalette palette);

// Whether pills of these natural widths fit side by side, spacing apart, in available.
bool pillsFitInRow(const QList<qreal>& widths, qreal spacing, qreal available);

// The colour legend under the lamp list: colour and text, in order.
QList<std::pair<DynamicColor, QString>> lampLegend(VimoPalette palette);

} // namespace vimo
