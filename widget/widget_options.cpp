#include "widget/widget_options.h"

#include "platform/text/localized.h"

namespace vimo {
namespace {

template <typename Option> Option optionValue(const WidgetOptions& options, const char* key)
{
    const auto it = options.constFind(QString::fromLatin1(key));
    return it == options.cend() ? Option::app : enumFromString<Option>(*it).value_or(Option::app);
}

// One parameter; displayNames follow the option's case order.
template <typename Option>
WidgetParameter parameter(
    const char* key, QStringView title, QStringView typeName, std::initializer_list<QStringView> displayNames)
{
    WidgetParameter result{QString::fromLatin1(key), localized(title), localized(typeName), toString(Option::app), {}};
    const auto cases = allCases<Option>();
    Q_ASSERT(displayNames.size() == cases.size());
    auto name = displayNames.begin();
    for (const Option option : cases)
        result.cases.push_back({toString(option), localized(*name++)});
    return result;
}

} // namespace

VimoWidgetIntent VimoWidgetIntent::fromOptions(const WidgetOptions& options)
{
    return {optionValue<WidgetIndicatorOption>(options, kIndicatorKey),
        optionValue<WidgetCardStyleOption>(options, kCardStyleKey),
        optionValue<WidgetPaletteOption>(options, kPaletteKey)};
}

QString VimoWidgetIntent::title()
{
    return localized(u"Vimo Link");
}

const std::vector<WidgetParameter>& VimoWidgetIntent::parameters()
{
    static const std::vector<WidgetParameter> all{
        parameter<WidgetIndicatorOption>(kIndicatorKey, u"Battery indicator", u"Battery indicator",
            {u"Same as in the app", u"Ring", u"Square", u"Battery", u"Bar"}),
        parameter<WidgetCardStyleOption>(
            kCardStyleKey, u"Card style", u"Card style", {u"Same as in the app", u"Glass", u"Soft", u"Outline"}),
        parameter<WidgetPaletteOption>(kPaletteKey, u"Palette", u"Palette",
            {u"Same as in the app", u"Vimo", u"Sunset", u"Ocean", u"Neon", u"Pastel", u"Graphite"}),
    };
    return all;
}

} // namespace vimo
