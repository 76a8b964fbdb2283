#include "store/accessory_names.h"
#include "store/accessory_sources.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {

void PrintTo(const AccessorySource& source, std::ostream* out)
{
    *out << source.level << '%' << (source.charging ? " charging" : "");
}

namespace {

PowerSourceDescription source(QVariantMap values)
{
    return values;
}

TEST(AccessoryNames, AudioNamesNeedAnAudioWordAndNoInputWord)
{
    const struct {
        const char16_t* name;
        bool audio;
    } cases[] = {
        {u"AirPods Max", true},
        {u"Beats Studio Buds", true},
        {u"AIRPODS PRO", true},
        {u"Sony WH-1000XM4 Headphones", true},
        {u"Galaxy Buds2", true},
        {u"Maxine's speaker", true}, // "max" anywhere in the name
        {u"Magic Keyboard with Touch ID", false},
        {u"Apple Pencil", false},
        {u"Wireless Controller pods", false}, // an input word wins over an audio word
        {u"MOUSE buds", false},
        {u"Living Room", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(isAudioName(name), c.audio);
    }
}

TEST(AccessoryNames, AnAddressInAnyPunctuationGivesOneIDAndTheNameStandsInOnlyWithoutOne)
{
    const struct {
        std::optional<QString> address;
        const char16_t* name;
        const char16_t* id;
    } cases[] = {
        {QStringLiteral("AA:BB:CC:DD:EE:FF"), u"AirPods Pro", u"audio-aabbccddeeff"},
        {QStringLiteral("aa-bb-cc-dd-ee-ff"), u"", u"audio-aabbccddeeff"},
        {std::nullopt, u"AirPods Pro", u"audio-ad"},
        {QString(), u"AirPods Pro", u"audio-ad"}, // an empty address is none
        {std::nullopt, u"0123456789abcdef0123", u"audio-0123456789ab"},
        {std::nullopt, u"Living Room", u"audio-living room"},
        // no stored id list could hold these characters
        {QString(), u"Sony, Up; Tom=Jim", u"audio-sony up tomjim"},
        {std::nullopt, u"", u"audio-"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(c.address.value_or(QStringLiteral("(none)")).toStdString() + " / " + name.toStdString());
        EXPECT_EQ(audioDeviceID(c.address, name), QString::fromUtf16(c.id));
    }
}

TEST(AccessorySources, CapacityBecomesAClampedPercentRoundedHalfAwayFromZero)
{
    constexpr qint64 huge = std::numeric_limits<qint64>::max();
    const struct {
        qint64 current, maximum, level;
    } cases[] = {
        {87, 100, 87},
        {1, 8, 13},
        {3, 8, 38},
        {29, 200, 15}, // 14.5 exactly, not 14.4999…
        {1, 3, 33},
        {2, 3, 67},
        {150, 100, 100},
        {-10, 100, 0},
        {130, 0, 100},
        {55, 0, 55},
        {-5, -1, 0},
        {huge, huge, 100},
        {huge / 2, huge, 50},
        {huge, 1, 100},
        {1, huge, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " / " << c.maximum);
        EXPECT_EQ(levelFromCapacity(c.current, c.maximum), c.level);
    }
}

TEST(AccessorySources, DescriptionsOfTheWrongTypeOrThisComputersBatteryAreSkipped)
{
    const QList<PowerSourceDescription> descriptions{
        source({{"Name", "InternalBattery-0"}, {"Type", "InternalBattery"}, {"Current Capacity", 50}}),
        source({{"Name", "Untyped"}, {"Current Capacity", 87}}), // no maximum: out of 100
        source(
            {{"Name", "Odd type"}, {"Type", 7}, {"Current Capacity", 10}, {"Max Capacity", 20}, {"Is Charging", true}}),
        source({{"Name", "Text capacity"}, {"Current Capacity", "50"}}),
        source({{"Name", "Fraction"}, {"Current Capacity", 50.0}}),
        source({{"Name", 12}, {"Current Capacity", 50}}),
        source({{"Name", "Big"}, {"Current Capacity", 130}, {"Max Capacity", 0}, {"Is Charging", 1}}),
        source({{"Name", "Twice"}, {"Current Capacity", 10}}),
        source({{"Name", "Twice"}, {"Current Capacity", 20}, {"Max Capacity", "x"}, {"Is Charging", true}}),
    };
    const AccessorySourceTable expected{
        {QStringLiteral("Untyped"), {87, false}}, {QStringLiteral("Odd type"), {50, true}},
        {QStringLiteral("Big"), {100, false}}, // a non-boolean charging flag is false
        {QStringLiteral("Twice"), {20, true}}, // the later source of a name wins
    };
    EXPECT_EQ(sourcesFromDescriptions(descriptions), expected);
}

TEST(AccessorySources, PmsetListingKeepsAccessoryLinesOnly)
{
    const QByteArray listing = "Now drawing from 'AC Power'\n"
                               " -InternalBattery-0 (id=1234567)\t100%; charged; 0:00 remaining present: true\n"
                               " -AirPods Pro (id=42)\t85%; discharging; (no estimate) present: true\n"
                               " -Magic Mouse (id=7)   150%; charging; present: true\n"
                               " -Beats Solo (id=8)\t60%; charged\n"
                               "-Old Name (id=9)\t10%; charging\n"
                               "  -Old Name (id=10)\t20%; discharging\n"
                               " -Overflow (id=11)\t99999999999999999999%; charging\n"
                               " -No id\t50%; charging\n"
                               " -Adapter (id=13) 40%;AC attached\n"
                               " -No status (id=12)\t50%;\n";
    const AccessorySourceTable expected{
        {QStringLiteral("AirPods Pro"), {85, false}},
        {QStringLiteral("Magic Mouse"), {100, true}},
        {QStringLiteral("Beats Solo"), {60, false}},
        {QStringLiteral("Old Name"), {20, false}},
        {QStringLiteral("Adapter"), {40, false}},
    };
    EXPECT_EQ(parsePmsetOutput(listing), expected);
}

TEST(AccessorySources, PmsetOutputThatIsNotUtf8ReadsAsNothing)
{
    EXPECT_TRUE(parsePmsetOutput(QByteArray(" -AirPods (id=1)\t50%; charging\n\xff\xfe")).empty());
    EXPECT_TRUE(parsePmsetOutput(QByteArray()).empty());
}

TEST(AccessorySources, DescribeListsEachSourceInTableOrder)
{
    const AccessorySourceTable sources{{QStringLiteral("Beats"), {100, true}}, {QStringLiteral("AirPods"), {5, false}}};
    EXPECT_EQ(describe(sources), (QStringList{QStringLiteral("AirPods=5%"), QStringLiteral("Beats=100%")}));
}

TEST(AccessorySources, MatchSourceByNormalisedNameThenByTheLoneSource)
{
    const auto table = [](std::initializer_list<const char16_t*> names) {
        AccessorySourceTable sources;
        qint64 level = 10;
        for (const char16_t* name : names)
            sources.emplace(QString::fromUtf16(name), AccessorySource{level++, false});
        return sources;
    };
    const struct {
        const char16_t* device;
        AccessorySourceTable sources;
        const char16_t* match; // nullptr: no match
    } cases[] = {
        {u"AirPods", table({u"AirPods", u"AirPods Pro"}), u"AirPods Pro"}, // both candidates, the longer wins
        {u"AirPods Pro", table({u"AirPods"}), u"AirPods"},                 // the source begins the device name
        {u"  airpods \t PRO ", table({u"AirPods Pro"}), u"AirPods Pro"},
        {u"Living Room", table({u"AirPods Pro"}), u"AirPods Pro"}, // the lone source sounds like earbuds
        {u"Living Room", table({u"Headset"}), u"Headset"},
        {u"Living Room", table({u"Kitchen Speaker"}), nullptr},
        {u"Living Room", table({u"AirPods Pro", u"Beats"}), nullptr},               // the fallback needs a lone source
        {u"Buds", table({u"Buds A", u"Buds B"}), u"Buds A"},                        // equal lengths: the first in order
        {u"Pods", table({u"Pods abc", u"Pods \U0001F3A7\U0001F3A7"}), u"Pods abc"}, // counted in characters
        {u"   ", table({u"AirPods"}), nullptr},
        {u"Headset", table({u"  ", u"Other"}), nullptr}, // an unnamed source begins every name; never a candidate
        {u"AirPods", {}, nullptr},
    };
    for (const auto& c : cases) {
        const QString device = QString::fromUtf16(c.device);
        SCOPED_TRACE(device.toStdString());
        const std::optional<SourceMatch> match = matchSource(device, c.sources);
        if (!c.match) {
            EXPECT_FALSE(match.has_value()) << match->name.toStdString();
            continue;
        }
        ASSERT_TRUE(match.has_value());
        const QString name = QString::fromUtf16(c.match);
        EXPECT_EQ(*match, (SourceMatch{name, c.sources.at(name)}));
    }
}

} // namespace
} // namespace vimo
