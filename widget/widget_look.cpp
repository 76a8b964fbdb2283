#include "widget/widget_look.h"

#include "model/widget_cache_service.h"

namespace vimo {
namespace {

template <typename Look> Look appLook(const WidgetCacheService& cache, const char* key, Look fallback)
{
    const std::optional<QString> text = cache.lookText(QString::fromLatin1(key));
    return text ? enumFromString<Look>(*text).value_or(fallback) : fallback;
}

// A concrete option parses as the look of the same name; app names none and asks the application.
template <typename Look, typename Option, typename AppReader>
Look resolved(Option option, const WidgetCacheService& cache, AppReader appReader)
{
    const std::optional<Look> chosen = enumFromString<Look>(toString(option));
    return chosen ? *chosen : appReader(cache);
}

} // namespace

IndicatorStyle appIndicator(const WidgetCacheService& cache)
{
    return appLook(cache, kIndicatorKey, IndicatorStyle::ring);
}

CardStyle appCardStyle(const WidgetCacheService& cache)
{
    return appLook(cache, kCardStyleKey, CardStyle::glass);
}

VimoPalette appPalette(const WidgetCacheService& cache)
{
    return appLook(cache, kPaletteKey, VimoPalette::vimo);
}

WidgetLook WidgetLook::resolve(const VimoWidgetIntent& intent, const WidgetCacheService& cache)
{
    return {resolved<IndicatorStyle>(intent.indicator, cache, appIndicator),
        resolved<CardStyle>(intent.cardStyle, cache, appCardStyle),
        resolved<VimoPalette>(intent.palette, cache, appPalette)};
}

} // namespace vimo
