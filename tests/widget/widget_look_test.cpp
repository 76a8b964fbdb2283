#include "model/widget_cache_service.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "widget/widget_look.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::FakeUserDefaultsDomains;

struct LookCase {
    const char* name;
    VimoWidgetIntent intent;
    std::map<const char*, const char*> appGroup; // look key -> stored text
    WidgetLook expected;
    int expectedOpens;
};

class WidgetLookResolution : public ::testing::TestWithParam<LookCase> { };

TEST_P(WidgetLookResolution, ResolvesEachOptionAndOpensTheStoreOncePerAppOption)
{
    const LookCase& c = GetParam();
    FakeUserDefaultsDomains domains;
    for (const auto& [key, text] : c.appGroup)
        domains.appGroupDomain.setValue(QString::fromLatin1(key), QString::fromUtf8(text));
    const WidgetCacheService cache(domains);

    EXPECT_EQ(WidgetLook::resolve(c.intent, cache), c.expected);
    EXPECT_EQ(domains.appGroupOpenCount, c.expectedOpens);
}

using I = WidgetIndicatorOption;
using C = WidgetCardStyleOption;
using P = WidgetPaletteOption;

INSTANTIATE_TEST_SUITE_P(Table, WidgetLookResolution,
    ::testing::Values(
        LookCase{"newWidgetEmptyStore", {}, {}, {IndicatorStyle::ring, CardStyle::glass, VimoPalette::vimo}, 3},
        LookCase{"appIndicatorBar", {}, {{"vimo_indicator", "bar"}},
            {IndicatorStyle::bar, CardStyle::glass, VimoPalette::vimo}, 3},
        LookCase{"concreteSquareIgnoresStore", {I::square, C::app, P::app}, {{"vimo_indicator", "bar"}},
            {IndicatorStyle::square, CardStyle::glass, VimoPalette::vimo}, 2},
        LookCase{"capitalSunsetIsNoPalette", {}, {{"vimo_palette", "Sunset"}}, {}, 3},
        LookCase{"capitalNeonIsNoPalette", {}, {{"vimo_palette", "Neon"}}, {}, 3},
        LookCase{"emptyAndNumberTexts", {}, {{"vimo_palette", ""}, {"vimo_card_style", "2"}}, {}, 3},
        LookCase{"mixedOptions", {I::app, C::app, P::ocean}, {{"vimo_card_style", "outline"}},
            {IndicatorStyle::ring, CardStyle::outline, VimoPalette::ocean}, 2},
        LookCase{"allConcreteReadsNothing", {I::battery, C::soft, P::graphite},
            {{"vimo_indicator", "bar"}, {"vimo_card_style", "outline"}, {"vimo_palette", "ocean"}},
            {IndicatorStyle::battery, CardStyle::soft, VimoPalette::graphite}, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WidgetLookResolution, AStoreThatCannotBeOpenedGivesTheFallbacksSilently)
{
    FakeUserDefaultsDomains domains;
    domains.appGroupDomain.setValue(QStringLiteral("vimo_indicator"), QStringLiteral("bar"));
    domains.appGroupAvailable = false;
    const WidgetCacheService cache(domains);

    EXPECT_EQ(WidgetLook::resolve({}, cache), WidgetLook{});
    EXPECT_EQ(WidgetLook::resolve({I::app, C::outline, P::neon}, cache),
        (WidgetLook{IndicatorStyle::ring, CardStyle::outline, VimoPalette::neon}));
}

TEST(WidgetLookResolution, TextOfAnotherKindIsNoSetting)
{
    FakeUserDefaultsDomains domains;
    domains.appGroupDomain.setValue(QStringLiteral("vimo_card_style"), qint64(2));
    domains.appGroupDomain.setValue(QStringLiteral("vimo_palette"), QByteArray("ocean"));
    const WidgetCacheService cache(domains);
    EXPECT_EQ(appCardStyle(cache), CardStyle::glass);
    EXPECT_EQ(appPalette(cache), VimoPalette::vimo);
}

TEST(WidgetIntent, StoredValuesThatNameNoCaseAreApp)
{
    const WidgetOptions options{{QStringLiteral("indicator"), QStringLiteral("bar")},
        {QStringLiteral("cardStyle"), QStringLiteral("Glass")}, {QStringLiteral("palette"), QString()}};
    EXPECT_EQ(VimoWidgetIntent::fromOptions(options), (VimoWidgetIntent{I::bar, C::app, P::app}));
    EXPECT_EQ(VimoWidgetIntent::fromOptions({}), VimoWidgetIntent{});
}

TEST(WidgetIntent, OffersEveryCaseInOrderWithAppFirstAndDefault)
{
    const auto& parameters = VimoWidgetIntent::parameters();
    ASSERT_EQ(parameters.size(), 3u);
    const std::vector<std::pair<QString, QStringList>> expected{
        {QStringLiteral("indicator"), {"Same as in the app", "Ring", "Square", "Battery", "Bar"}},
        {QStringLiteral("cardStyle"), {"Same as in the app", "Glass", "Soft", "Outline"}},
        {QStringLiteral("palette"), {"Same as in the app", "Vimo", "Sunset", "Ocean", "Neon", "Pastel", "Graphite"}},
    };
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i].key, expected[i].first);
        EXPECT_EQ(parameters[i].defaultValue, u"app");
        QStringList names;
        for (const WidgetParameterCase& option : parameters[i].cases)
            names.append(option.displayName);
        EXPECT_EQ(names, expected[i].second);
        EXPECT_EQ(parameters[i].cases.front().rawValue, u"app");
    }
    EXPECT_EQ(parameters[0].title, u"Battery indicator");
    EXPECT_EQ(parameters[1].typeDisplayName, u"Card style");
    EXPECT_EQ(parameters[2].cases[3].rawValue, u"ocean");
    EXPECT_EQ(VimoWidgetIntent::title(), u"Vimo Link");
}

} // namespace
} // namespace vimo
