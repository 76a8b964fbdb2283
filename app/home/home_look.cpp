#include "app/home/home_look.h"

#include "app/home/home_derivations.h"
#include "model/look_keys.h"
#include "platform/defaults/user_defaults.h"
#include "ui_kit/vimo_theme.h"

namespace vimo {

HomeLook HomeLook::read(UserDefaultsDomains& domains, const Appearance& appearance, TimePoint now)
{
    HomeLook look;
    look.layout = homeLayout(domains.standard().string(QString::fromLatin1(kHomeLayoutKey)).value_or(QString()));
    look.cards.indicator = currentIndicatorStyle(domains);
    look.cards.cardStyle = storedCardStyle(domains);
    look.cards.palette = currentPalette(domains);
    look.scheme = appearance.colorScheme();
    look.accessoryTypes = AccessoryTypeOverrides(domains).loadAccessoryTypeOverrides();
    look.now = now;
    return look;
}

std::optional<AccessoryType> HomeLook::userChoice(const QString& deviceID) const
{
    return accessoryTypeOverride(accessoryTypes, deviceID);
}

QColor HomeLook::accent() const
{
    return VimoTheme::accent(cards.palette).base.resolved(scheme);
}

} // namespace vimo
