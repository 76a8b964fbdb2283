#include "settings/update_rules.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace vimo {
namespace {

using Kind = UpdateState::Kind;

TEST(UpdateRules, VersionComparison)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
        int order;
    } cases[] = {
        {u"1.10", u"1.9", 1}, {u"1.5", u"1.4", 1}, {u"1.4", u"1.4", 0}, {u"1.4", u"1.4.0", -1}, // a prefix is older
        {u"1.05", u"1.5", 0}, // digit runs compare by value
        {u"1.005.1", u"1.5.2", -1}, {u"2", u"10", -1},
        {u"99999999999999999999999999", u"99999999999999999999999998", 1}, // beyond 64 bits
        {u"1.0b", u"1.0a", 1}, {u"1.0", u"1.0a", -1}, {u"1.a", u"1.1", 1}, // 'a' (0x61) after '1' (0x31)
        {u"", u"", 0}, {u"", u"0", -1}, {u"Z", u"a", -1},                  // by code unit, no locale
    };
    for (const auto& c : cases) {
        const QStringView a(c.a);
        const QStringView b(c.b);
        EXPECT_EQ(compareVersions(a, b), c.order) << a.toString().toStdString() << " vs " << b.toString().toStdString();
        EXPECT_EQ(compareVersions(b, a), -c.order);
    }
}

// Bounded random strings from a small alphabet, so runs of digits and prefixes meet often.
QString randomVersion(QRandomGenerator& random)
{
    static const QString alphabet = QStringLiteral("0012.9a");
    QString text;
    const int length = random.bounded(7);
    for (int i = 0; i < length; ++i)
        text.append(alphabet[random.bounded(alphabet.size())]);
    return text;
}

TEST(UpdateRules, VersionComparisonIsAntisymmetricAndTransitive)
{
    QRandomGenerator random(20261216);
    for (int round = 0; round < 20'000; ++round) {
        const QString a = randomVersion(random);
        const QString b = randomVersion(random);
        const QString c = randomVersion(random);
        const int ab = compareVersions(a, b);
        ASSERT_EQ(ab, -compareVersions(b, a)) << a.toStdString() << " " << b.toStdString();
        const int bc = compareVersions(b, c);
        const int ac = compareVersions(a, c);
        if (ab <= 0 && bc <= 0) {
            ASSERT_LE(ac, 0) << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
        }
        if (ab == 0 && bc == 0) {
            ASSERT_EQ(ac, 0) << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
        }
    }
}

TEST(UpdateRules, ManifestReading)
{
    const struct {
        QByteArray body;
        std::optional<UpdateManifest> manifest;
    } cases[] = {
        {R"({"version":"1.5"})", UpdateManifest{"1.5", std::nullopt}},
        {R"({"version":"1.5","build":null})", UpdateManifest{"1.5", std::nullopt}},
        {R"({"version":"1.4","build":21,"notes":[1,2]})", UpdateManifest{"1.4", 21}},
        {R"({"version":"1.4","build":21.0})", UpdateManifest{"1.4", 21}},
        {R"({"version":"1.4","build":-3})", UpdateManifest{"1.4", -3}},
        {R"({"version":"1.4","build":21.5})", std::nullopt},
        {R"({"version":"1.4","build":"21"})", std::nullopt},
        {R"({"version":"1.4","build":1e30})", std::nullopt},
        {R"({"version":1.4})", std::nullopt},
        {R"({"build":3})", std::nullopt},
        {R"(["1.4"])", std::nullopt},
        {R"("1.4")", std::nullopt},
        {"", std::nullopt},
        {"\x1f\x8b\x08garbage", std::nullopt},
        {R"({"version":"1.4")", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readUpdateManifest(c.body), c.manifest) << c.body.toStdString();
}

TEST(UpdateRules, OutcomeAgainstTheRunningVersion)
{
    const struct {
        const char* current;
        qint64 build;
        UpdateManifest manifest;
        UpdateState expected;
    } cases[] = {
        {"1.4", 20, {"1.5", std::nullopt}, UpdateState::available("1.5")},
        {"1.4", 20, {"1.4", 21}, UpdateState::available("1.4")},
        {"1.4", 20, {"1.4", 20}, UpdateState::of(Kind::upToDate)},
        {"1.4", 20, {"1.4", 19}, UpdateState::of(Kind::upToDate)},
        {"1.4", 20, {"1.4", std::nullopt}, UpdateState::of(Kind::upToDate)},
        {"1.10", 20, {"1.9", 999}, UpdateState::of(Kind::upToDate)},
        {"1.4", 0, {"1.4", 1}, UpdateState::available("1.4")},
        {"1.5", 20, {"1.05", 21}, UpdateState::available("1.05")}, // the same version by value
    };
    for (const auto& c : cases)
        EXPECT_EQ(updateOutcome(c.current, c.build, c.manifest), c.expected) << c.current << " " << c.build;
}

TEST(UpdateRules, BuildNumberSetting)
{
    const struct {
        const char16_t* text;
        qint64 build;
    } cases[] = {
        {u"20", 20}, {u"+20", 20}, {u"-7", -7}, {u"0042", 42}, {u"", 0}, {u"+", 0}, {u"-", 0}, {u"20a", 0}, {u" 20", 0},
        {u"2.0", 0}, {u"9223372036854775807", 9223372036854775807}, {u"9223372036854775808", 0},
        {u"٣", 0}, // Arabic-Indic digit: not ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseBuildNumber(QStringView(c.text)), c.build) << QStringView(c.text).toString().toStdString();
}

TEST(UpdateRules, PageLanguageAndAddresses)
{
    EXPECT_EQ(pageLanguage({"ru-RU", "en-US"}), "ru");
    EXPECT_EQ(pageLanguage({"ru"}), "ru");
    EXPECT_EQ(pageLanguage({"uk-UA", "ru-RU"}), "en");
    EXPECT_EQ(pageLanguage({}), "en");

    const UpdateSite site("https://vimolink.example/");
    ASSERT_TRUE(site.isValid());
    EXPECT_EQ(site.manifestURL().toString(), "https://vimolink.example/downloads/mac-version.json");
    EXPECT_EQ(site.manifestURL().path(), "/downloads/mac-version.json");
    EXPECT_EQ(site.aboutURL("ru").toString(), "https://vimolink.example/ru/apps/vimo-link/about.html");
    EXPECT_EQ(site.downloadURL("en").toString(), "https://vimolink.example/en/apps/vimo-link/download.html");
    EXPECT_EQ(site.supportURL("en").toString(), "https://vimolink.example/en/support.html");
    EXPECT_TRUE(UpdateSite("https://127.0.0.1:8443/").isValid());

    for (const char* base : {"http://vimolink.example/", "https://vimolink.example", "https://vimolink.example/x/",
             "https://user@vimolink.example/", "https://vimolink.example/?q=1", "ftp://h/", "", "/", "https:///"}) {
        const UpdateSite refused{QString::fromUtf8(base)};
        EXPECT_FALSE(refused.isValid()) << base;
        EXPECT_TRUE(refused.manifestURL().isEmpty()) << base;
        EXPECT_TRUE(refused.supportURL("en").isEmpty()) << base;
    }
}

} // namespace
} // namespace vimo
