#include "ui_kit/look_settings.h"

#include "platform/defaults/user_defaults.h"

namespace vimo {
namespace {

template <typename E> E storedLook(UserDefaultsDomains& domains, const char* key, E fallback)
{
    const std::optional<QString> text = domains.standard().string(QString::fromLatin1(key));
    return text ? enumFromString<E>(*text).value_or(fallback) : fallback;
}

} // namespace

std::optional<double> lightFactor(VimoPalette palette)
{
    switch (palette) {
    case VimoPalette::vimo: return std::nullopt;
    case VimoPalette::sunset: return 0.8;
    case VimoPalette::ocean: return 0.74;
    case VimoPalette::neon: return 0.72;
    case VimoPalette::pastel: return 0.62;
    case VimoPalette::graphite: return 0.45;
    }
    return std::nullopt;
}

VimoPalette currentPalette(UserDefaultsDomains& domains)
{
    return storedLook(domains, kPaletteKey, VimoPalette::vimo);
}

IndicatorStyle currentIndicatorStyle(UserDefaultsDomains& domains)
{
    return storedLook(domains, kIndicatorKey, IndicatorStyle::ring);
}

CardStyle storedCardStyle(UserDefaultsDomains& domains)
{
    return storedLook(domains, kCardStyleKey, CardStyle::glass);
}

} // namespace vimo
