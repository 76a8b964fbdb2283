#include "tests/fakes/in_memory_user_defaults.h"
#include "ui_kit/look_settings.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(LookSettings, CasesKeepTheirOrderAndStoredNames)
{
    QStringList palettes;
    for (const VimoPalette palette : allCases<VimoPalette>())
        palettes << toString(palette);
    EXPECT_EQ(palettes.join(u','), QStringLiteral("vimo,sunset,ocean,neon,pastel,graphite"));

    QStringList cards;
    for (const CardStyle style : allCases<CardStyle>())
        cards << toString(style);
    EXPECT_EQ(cards.join(u','), QStringLiteral("glass,soft,outline"));

    QStringList indicators;
    for (const IndicatorStyle style : allCases<IndicatorStyle>())
        indicators << toString(style);
    EXPECT_EQ(indicators.join(u','), QStringLiteral("ring,square,battery,bar"));

    QStringList layouts;
    for (const HomeLayout layout : allCases<HomeLayout>())
        layouts << toString(layout);
    EXPECT_EQ(layouts.join(u','), QStringLiteral("list,tiles,mini"));
}

TEST(LookSettings, ParsingIsExactAndCaseSensitive)
{
    EXPECT_EQ(enumFromString<VimoPalette>(u"graphite"), VimoPalette::graphite);
    EXPECT_EQ(enumFromString<CardStyle>(u"outline"), CardStyle::outline);
    EXPECT_EQ(enumFromString<IndicatorStyle>(u"battery"), IndicatorStyle::battery);
    for (const char16_t* text : {u"Vimo", u"", u" vimo", u"vimo ", u"SUNSET", u"ringg", u"Glass"}) {
        EXPECT_FALSE(enumFromString<VimoPalette>(text)) << QString::fromUtf16(text).toStdString();
        EXPECT_FALSE(enumFromString<CardStyle>(text)) << QString::fromUtf16(text).toStdString();
        EXPECT_FALSE(enumFromString<IndicatorStyle>(text)) << QString::fromUtf16(text).toStdString();
    }
}

TEST(LookSettings, LightFactorsOfThePalettes)
{
    const struct {
        VimoPalette palette;
        std::optional<double> factor;
    } cases[] = {{VimoPalette::vimo, std::nullopt}, {VimoPalette::sunset, 0.8}, {VimoPalette::ocean, 0.74},
        {VimoPalette::neon, 0.72}, {VimoPalette::pastel, 0.62}, {VimoPalette::graphite, 0.45}};
    for (const auto& c : cases)
        EXPECT_EQ(lightFactor(c.palette), c.factor) << toString(c.palette).toStdString();
}

// The readers forgive anything stored, and reading never writes.
TEST(LookSettings, StoredLookReadsForgivinglyAndIsNeverRewritten)
{
    const struct {
        const char* what;
        std::optional<DefaultsValue> stored;
        VimoPalette palette;
        IndicatorStyle indicator;
        CardStyle card;
    } cases[] = {
        {"nothing stored", std::nullopt, VimoPalette::vimo, IndicatorStyle::ring, CardStyle::glass},
        {"capitalised", QStringLiteral("Sunset"), VimoPalette::vimo, IndicatorStyle::ring, CardStyle::glass},
        {"empty", QString(), VimoPalette::vimo, IndicatorStyle::ring, CardStyle::glass},
        {"a letter too many", QStringLiteral("ringg"), VimoPalette::vimo, IndicatorStyle::ring, CardStyle::glass},
        {"not a text", DefaultsValue{qint64(2)}, VimoPalette::vimo, IndicatorStyle::ring, CardStyle::glass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeUserDefaultsDomains domains;
        for (const char* key : {kPaletteKey, kIndicatorKey, kCardStyleKey}) {
            if (c.stored)
                domains.standardDomain.setValue(QString::fromLatin1(key), *c.stored);
        }
        domains.appGroupDomain.setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("neon"));
        const int writes = domains.standardDomain.writeCount;

        EXPECT_EQ(currentPalette(domains), c.palette);
        EXPECT_EQ(currentIndicatorStyle(domains), c.indicator);
        EXPECT_EQ(storedCardStyle(domains), c.card);
        EXPECT_EQ(domains.standardDomain.writeCount, writes);
        EXPECT_EQ(domains.standardDomain.value(QString::fromLatin1(kPaletteKey)), c.stored);
        EXPECT_EQ(domains.appGroupOpenCount, 0) << "the kit reads only the standard domain";
    }
}

TEST(LookSettings, StoredLookIsReadAfreshOnEveryCall)
{
    test::FakeUserDefaultsDomains domains;
    const QString key = QString::fromLatin1(kPaletteKey);
    domains.standardDomain.setValue(key, QStringLiteral("ocean"));
    EXPECT_EQ(currentPalette(domains), VimoPalette::ocean);
    domains.standardDomain.setValue(key, QStringLiteral("pastel"));
    EXPECT_EQ(currentPalette(domains), VimoPalette::pastel);
    domains.standardDomain.setValue(QString::fromLatin1(kIndicatorKey), QStringLiteral("bar"));
    domains.standardDomain.setValue(QString::fromLatin1(kCardStyleKey), QStringLiteral("soft"));
    EXPECT_EQ(currentIndicatorStyle(domains), IndicatorStyle::bar);
    EXPECT_EQ(storedCardStyle(domains), CardStyle::soft);
}

} // namespace
} // namespace vimo
