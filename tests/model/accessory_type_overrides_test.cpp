#include "model/accessory_type_overrides.h"
#include "tests/fakes/in_memory_user_defaults.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

const QString kKey = QString::fromLatin1(AccessoryTypeOverrides::kKey);

class AccessoryTypeOverridesTest : public ::testing::Test {
protected:
    void store(const QString& text) { domains.appGroupDomain.setValue(kKey, text); }
    std::optional<QString> stored() const { return domains.appGroupDomain.string(kKey); }

    test::FakeUserDefaultsDomains domains;
    AccessoryTypeOverrides overrides{domains};
};

TEST_F(AccessoryTypeOverridesTest, ReadsWellFormedPiecesAndRewritesThemSorted)
{
    store(QStringLiteral("B2=car;A1=speaker;;A1=band;x;C3=;=car;D4=car=x;"));
    const AccessoryTypeOverrideMap expected{{QStringLiteral("A1"), QStringLiteral("band")},
        {QStringLiteral("B2"), QStringLiteral("car")}, {QStringLiteral("D4"), QStringLiteral("car=x")}};
    EXPECT_EQ(overrides.loadAccessoryTypeOverrides(), expected);
    EXPECT_EQ(overrides.accessoryTypeOverride(QStringLiteral("A1")), AccessoryType::band);
    EXPECT_EQ(overrides.accessoryTypeOverride(QStringLiteral("D4")), std::nullopt);
    EXPECT_EQ(overrides.accessoryTypeOverride(QStringLiteral("C3")), std::nullopt);

    overrides.setAccessoryTypeOverride(AccessoryType::mouse, QStringLiteral("C3"));
    EXPECT_EQ(stored(), QStringLiteral("A1=band;B2=car;C3=mouse;D4=car=x"));
}

TEST_F(AccessoryTypeOverridesTest, EveryTypeRoundTripsAndRemovingTheLastLeavesTheEmptyText)
{
    EXPECT_TRUE(overrides.loadAccessoryTypeOverrides().empty());
    for (AccessoryType type : allCases<AccessoryType>()) {
        const QString id = QStringLiteral("dev-") + toString(type);
        overrides.setAccessoryTypeOverride(type, id);
        EXPECT_EQ(overrides.accessoryTypeOverride(id), type);
    }
    EXPECT_EQ(overrides.loadAccessoryTypeOverrides().size(), allCases<AccessoryType>().size());

    for (AccessoryType type : allCases<AccessoryType>())
        overrides.setAccessoryTypeOverride(std::nullopt, QStringLiteral("dev-") + toString(type));
    EXPECT_TRUE(domains.appGroupDomain.contains(kKey));
    EXPECT_EQ(stored(), QString());
}

TEST_F(AccessoryTypeOverridesTest, AValueThatNamesNoTypeIsNoChoiceButSurvivesRewrites)
{
    store(QStringLiteral("A1=truck"));
    EXPECT_EQ(overrides.accessoryTypeOverride(QStringLiteral("A1")), std::nullopt);
    overrides.setAccessoryTypeOverride(AccessoryType::car, QStringLiteral("B2"));
    overrides.setAccessoryTypeOverride(std::nullopt, QStringLiteral("C3"));
    EXPECT_EQ(stored(), QStringLiteral("A1=truck;B2=car"));
    // Stored strings are exact: another case spelling is no type either.
    store(QStringLiteral("A1=Car"));
    EXPECT_EQ(overrides.accessoryTypeOverride(QStringLiteral("A1")), std::nullopt);
}

TEST_F(AccessoryTypeOverridesTest, IdsAreWrittenInCodePointOrderOfTheirCanonicalForm)
{
    const QString emoji = QStringLiteral("\U0001F3A7");    // beyond U+FFFF: a surrogate pair
    const QString fullWidthA = QStringLiteral("\uFF21");   // U+FF21, below the emoji's code point
    const QString composed = QStringLiteral("\u00E9a");    // é a
    const QString decomposed = QStringLiteral("e\u0301x"); // e + combining acute, x: canonically éx
    const QString plain = QStringLiteral("f");
    for (const QString& id : {emoji, decomposed, fullWidthA, plain, composed})
        overrides.setAccessoryTypeOverride(AccessoryType::car, id);
    const QStringList expected{plain, composed, decomposed, fullWidthA, emoji};
    EXPECT_EQ(stored(), expected.join(QStringLiteral("=car;")) + QStringLiteral("=car"));
    EXPECT_EQ(overrides.accessoryTypeOverride(decomposed), AccessoryType::car);
}

TEST_F(AccessoryTypeOverridesTest, RefusesIdsTheTextCannotHold)
{
    store(QStringLiteral("A1=car"));
    const int writes = domains.appGroupDomain.writeCount;
    for (const QString& id : {QStringLiteral("a;b"), QStringLiteral("a=b"), QStringLiteral("a,b"), QString()}) {
        overrides.setAccessoryTypeOverride(AccessoryType::speaker, id);
        overrides.setAccessoryTypeOverride(std::nullopt, id);
    }
    EXPECT_EQ(domains.appGroupDomain.writeCount, writes);
    EXPECT_EQ(stored(), QStringLiteral("A1=car"));
}

TEST_F(AccessoryTypeOverridesTest, AnUnavailableAppGroupReadsEmptyAndSwallowsWrites)
{
    store(QStringLiteral("A1=car"));
    domains.appGroupAvailable = false;
    const int writes = domains.appGroupDomain.writeCount;
    EXPECT_TRUE(overrides.loadAccessoryTypeOverrides().empty());
    EXPECT_EQ(overrides.accessoryTypeOverride(QStringLiteral("A1")), std::nullopt);
    overrides.setAccessoryTypeOverride(AccessoryType::band, QStringLiteral("B2"));
    EXPECT_EQ(domains.appGroupDomain.writeCount, writes);

    domains.appGroupAvailable = true;
    EXPECT_EQ(stored(), QStringLiteral("A1=car"));
}

TEST_F(AccessoryTypeOverridesTest, AValueOfAnotherKindReadsAsAnEmptyStore)
{
    domains.appGroupDomain.setValue(kKey, QByteArray("A1=car"));
    EXPECT_TRUE(overrides.loadAccessoryTypeOverrides().empty());
    overrides.setAccessoryTypeOverride(AccessoryType::band, QStringLiteral("B2"));
    EXPECT_EQ(stored(), QStringLiteral("B2=band"));
}

} // namespace
} // namespace vimo
