#include "store/low_battery_badge.h"
#include "tests/store/alerts_fixture.h"
#include "tests/support/painted_pixels.h"
#include "tests/support/printers.h"
#include "ui_kit/device_styles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace vimo {
namespace {

using test::AlertsTest;
using test::device;
using test::kNow;

TEST(NotificationTexts, RelativeTimeInWords)
{
    const struct {
        double age;
        const char* text;
    } cases[] = {
        {0, "now"},
        {59.9, "now"},
        {-3'600, "now"},
        {60, "1 minute ago"},
        {119, "1 minute ago"},
        {120, "2 minutes ago"},
        {3'599, "59 minutes ago"},
        {3'600, "1 hour ago"},
        {7'200, "2 hours ago"},
        {86'399, "23 hours ago"},
        {86'400, "yesterday"},
        {3 * 86'400, "3 days ago"},
        {7 * 86'400, "last week"},
        {15 * 86'400, "2 weeks ago"},
        {45 * 86'400, "last month"},
        {100 * 86'400, "3 months ago"},
        {400 * 86'400, "last year"},
        {800 * 86'400, "2 years ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(relativeTimeText(kNow - c.age, kNow), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(relativeTimeText(std::nan(""), kNow), QStringLiteral("now"));
}

TEST_F(AlertsTest, TheNotificationNamesTheDeviceItsLevelAndTheAgeOfTheReading)
{
    const DeviceSnapshot deskPhone
        = device(QStringLiteral("D-1"), kNow - 30, 7, DeviceType::iPhone, QStringLiteral("Desk Phone"));
    test::runTask(alerts.postNotification(deskPhone));
    DeviceSnapshot older = deskPhone;
    older.updatedAt = kNow - 7'200;
    test::runTask(alerts.postNotification(older));

    ASSERT_EQ(notifications.added.size(), 2);
    const NotificationRequest& first = notifications.added[0];
    EXPECT_EQ(first.identifier, QStringLiteral("vimo-low-D-1"));
    EXPECT_EQ(notifications.added[1].identifier, first.identifier) << "the later one replaces the earlier";
    EXPECT_FALSE(first.delaySeconds);
    EXPECT_EQ(first.content.title, QStringLiteral("Desk Phone — 7%"));
    EXPECT_EQ(first.content.body, QStringLiteral("Time to charge · updated now"));
    EXPECT_EQ(notifications.added[1].content.body, QStringLiteral("Time to charge · updated 2 hours ago"));
    EXPECT_EQ(first.content.categoryIdentifier, QStringLiteral("VIMO_LOW_BATTERY"));
    EXPECT_EQ(first.content.threadIdentifier, QStringLiteral("vimo-low-battery"));
    EXPECT_EQ(first.content.userInfo, (QVariantMap{{QStringLiteral("deviceID"), QStringLiteral("D-1")}}));

    ASSERT_EQ(first.content.attachments.size(), 1);
    const NotificationAttachment& badge = first.content.attachments[0];
    EXPECT_EQ(badge.identifier, QStringLiteral("badge"));
    ASSERT_TRUE(badge.url.isLocalFile());
    const QFileInfo file(badge.url.toLocalFile());
    // In the center's private folder, for the user alone.
    EXPECT_EQ(file.absolutePath(), badgeFolder());
    EXPECT_EQ(file.permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^vimo-low-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"))
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
    EXPECT_EQ(QImage(file.filePath()).size(), QSize(420, 420));
    EXPECT_NE(notifications.added[1].content.attachments.value(0).url, badge.url) << "a new file for each";
}

TEST_F(AlertsTest, ANotificationGoesOutWithoutItsBadgeWhenTheFileCannotBeWritten)
{
    notifications.attachments.reset(); // the center cannot make the file
    test::runTask(alerts.postNotification(device(QStringLiteral("D-1"), kNow, 7, DeviceType::iPhone)));
    ASSERT_EQ(notifications.added.size(), 1);
    EXPECT_TRUE(notifications.added[0].content.attachments.isEmpty());
}

// The title is plain text that the desktop shows and logs: a name from the cloud arrives there
// without control characters or bidirectional controls, and capped.
TEST_F(AlertsTest, ANameFromOutsideReachesTheTitleCleanedAndCapped)
{
    const struct {
        const char16_t* name;
        const char16_t* title;
    } cases[] = {
        {u"Kitchen\x1b[31mRED\u202Eevil", u"Kitchen[31mREDevil — 5%"},
        {u"Tab\r\nlet\u2066\u2069\u200F\t", u"Tablet — 5%"},
        {u"Désk 📱", u"Désk 📱 — 5%"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        notifications.added.clear();
        test::runTask(alerts.postNotification(device(QStringLiteral("D-1"), kNow, 5, DeviceType::iPhone, name)));
        ASSERT_EQ(notifications.added.size(), 1);
        EXPECT_EQ(notifications.added[0].content.title, QString::fromUtf16(c.title));
        EXPECT_FALSE(notifications.added[0].content.body.contains(name));
    }
    notifications.added.clear();
    test::runTask(
        alerts.postNotification(device(QStringLiteral("D-1"), kNow, 5, DeviceType::iPhone, QString(200, u'n'))));
    EXPECT_EQ(notifications.added.value(0).content.title, QString(64, u'n') + QStringLiteral(" — 5%"));
}

TEST_F(AlertsTest, RemindInAnHourPostsACopyWithoutTheImageAnHourLater)
{
    alerts.configure();
    alerts.configure(); // a second call answers each response once still
    const NotificationAction remind{QStringLiteral("VIMO_REMIND_LATER"), QStringLiteral("Remind in an hour")};
    ASSERT_EQ(notifications.categoryCalls.size(), 2);
    EXPECT_EQ(
        notifications.categoryCalls[0], (QList<NotificationCategory>{{QStringLiteral("VIMO_LOW_BATTERY"), {remind}}}));

    test::runTask(
        alerts.postNotification(device(QStringLiteral("X"), kNow, 7, DeviceType::iPad, QStringLiteral("Tab"))));
    const NotificationRequest original = notifications.added.takeFirst();
    ASSERT_EQ(original.content.attachments.size(), 1);

    for (const char* action : {"default", "dismiss", ""})
        notifications.respond({QString::fromLatin1(action), original});
    EXPECT_TRUE(notifications.added.isEmpty());

    notifications.respond({QStringLiteral("VIMO_REMIND_LATER"), original});
    ASSERT_EQ(notifications.added.size(), 1);
    const NotificationRequest reminder = notifications.added[0];
    NotificationContent withoutImage = original.content;
    withoutImage.attachments.clear();
    EXPECT_EQ(reminder, (NotificationRequest{QStringLiteral("vimo-low-X-later"), withoutImage, 3'600.0}));

    notifications.failAdds = true; // refused: nothing to report
    notifications.respond({QStringLiteral("VIMO_REMIND_LATER"), reminder});
    ASSERT_EQ(notifications.added.size(), 2);
    EXPECT_EQ(notifications.added[1].identifier, QStringLiteral("vimo-low-X-later-later"));
}

TEST_F(AlertsTest, TheBadgeSchemeFollowsTheSettingElseTheDesktop)
{
    const struct {
        std::optional<DefaultsValue> stored;
        ColorScheme desktop;
        ColorScheme expected;
    } cases[] = {
        {qint64(1), ColorScheme::dark, ColorScheme::light},
        {qint64(2), ColorScheme::light, ColorScheme::dark},
        {qint64(3), ColorScheme::light, ColorScheme::light},
        {qint64(3), ColorScheme::dark, ColorScheme::dark},
        {std::nullopt, ColorScheme::dark, ColorScheme::dark},
        {QStringLiteral("2"), ColorScheme::light, ColorScheme::light},
    };
    for (const auto& c : cases) {
        if (c.stored)
            defaults.standardDomain.setValue(QStringLiteral("vimo_appearance"), *c.stored);
        else
            defaults.standardDomain.removeValue(QStringLiteral("vimo_appearance"));
        appearance.set(c.desktop);
        EXPECT_EQ(alerts.badgeColorScheme(), c.expected);
    }
}

// A point on the ring's centre line, degrees clockwise from the top, in image pixels.
QPoint onRing(double degrees)
{
    const double radians = degrees * M_PI / 180;
    const double radius = 52; // (140 − 2 × 18) / 2
    return QPoint(int(std::lround((70 + radius * std::sin(radians)) * 3)),
        int(std::lround((70 - radius * std::cos(radians)) * 3)));
}

class BadgeTest : public testing::Test {
protected:
    static QImage render(qint64 level, ColorScheme scheme = ColorScheme::light, DeviceType type = DeviceType::iPhone)
    {
        return LowBatteryBadge{device(QStringLiteral("B"), kNow, level, type), VimoPalette::vimo}.render(
            scheme, kNow, std::nullopt);
    }
    static QColor lowBase(ColorScheme scheme) { return VimoTheme::lowBatteryStyle().base.resolved(scheme); }
    static QColor lowBright(ColorScheme scheme) { return VimoTheme::lowBatteryStyle().bright.resolved(scheme); }
};

TEST_F(BadgeTest, IsA420PixelSquareWithTransparentCorners)
{
    const QImage image = render(12);
    EXPECT_EQ(image.size(), QSize(420, 420));
    EXPECT_EQ(image.devicePixelRatio(), 3);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(419, 419).alpha(), 0);
    EXPECT_EQ(image.pixelColor(210, 4).alpha(), 255);
}

TEST_F(BadgeTest, TheArcStartsAtTheTopAndCoversAtLeastFourPercent)
{
    for (const qint64 level : {0, 2, 4}) {
        SCOPED_TRACE(level);
        const QImage image = render(level);
        EXPECT_TRUE(test::pixelNear(image, onRing(0), lowBase(ColorScheme::light), 12));
        EXPECT_TRUE(test::pixelNear(image, onRing(12), lowBase(ColorScheme::light), 12)) << "4 % is 14.4°";
        EXPECT_FALSE(test::pixelNear(image, onRing(40), lowBase(ColorScheme::light), 40)) << "only the track there";
    }
    const QImage ten = render(10);
    EXPECT_TRUE(test::pixelNear(ten, onRing(30), lowBase(ColorScheme::light), 12));
    EXPECT_FALSE(test::pixelNear(ten, onRing(60), lowBase(ColorScheme::light), 40));
}

TEST_F(BadgeTest, TheGradientSpansTheWholeCircleAndAFullBatteryClosesIt)
{
    // A full reading is drawn in its own (charging-free) look: take the colours from the same rule.
    const DeviceSnapshot full = device(QStringLiteral("B"), kNow, 100, DeviceType::iPhone);
    const VimoTheme::StatusStyle style = VimoTheme::statusStyle(full, VimoPalette::vimo, kNow, std::nullopt);
    const QImage image = render(100);
    EXPECT_TRUE(test::pixelNear(image, onRing(60), style.base.resolved(ColorScheme::light), 12));
    EXPECT_TRUE(test::pixelNear(image, onRing(240), style.bright.resolved(ColorScheme::light), 12));
    EXPECT_TRUE(test::pixelNear(image, onRing(355), style.base.resolved(ColorScheme::light), 12));

    // At 30 % the arc ends well before the bright stop, so all of it is close to base.
    const QImage low = render(30);
    EXPECT_TRUE(test::pixelNear(low, onRing(90),
        VimoTheme::statusStyle(
            device(QStringLiteral("B"), kNow, 30, DeviceType::iPhone), VimoPalette::vimo, kNow, std::nullopt)
            .base.resolved(ColorScheme::light),
        14));
    EXPECT_FALSE(test::pixelNear(low, onRing(240), style.bright.resolved(ColorScheme::light), 12));
}

TEST_F(BadgeTest, DrawsInTheSchemeItIsGiven)
{
    const QPoint background(210, 12);
    const QImage dark = render(12, ColorScheme::dark);
    const QImage light = render(12, ColorScheme::light);
    EXPECT_TRUE(test::pixelNear(dark, background, VimoTheme::backgroundTop().resolved(ColorScheme::dark), 8));
    EXPECT_TRUE(test::pixelNear(light, background, VimoTheme::backgroundTop().resolved(ColorScheme::light), 8));
    EXPECT_TRUE(test::pixelNear(dark, onRing(0), lowBase(ColorScheme::dark), 12));
}

TEST_F(AlertsTest, AppearanceTwoDrawsTheBadgeDarkOnALightDesktop)
{
    appearance.set(ColorScheme::light);
    defaults.standardDomain.setValue(QStringLiteral("vimo_appearance"), qint64(2));
    const auto attachment = alerts.makeBadgeAttachment(device(QStringLiteral("D"), kNow, 12, DeviceType::iPhone));
    ASSERT_TRUE(attachment);
    const QImage image(attachment->url.toLocalFile());
    EXPECT_TRUE(test::pixelNear(image, QPoint(210, 12), VimoTheme::backgroundTop().resolved(ColorScheme::dark), 8));
}

TEST(BadgeSymbol, EveryAccessoryShowsEarbudsAndTheFractionIsHeldToFourPercent)
{
    const struct {
        DeviceType type;
        const char* name;
        const char* symbol;
    } cases[] = {
        {DeviceType::iPhone, "Phone", "iphone"},
        {DeviceType::iPad, "Tab", "ipad"},
        {DeviceType::mac, "Studio", "macbook"},
        {DeviceType::appleWatch, "Watch", "applewatch"},
        {DeviceType::airPods, "Tesla Model 3", "airpods"},
        {DeviceType::airPods, "AirPods Max", "airpods"},
        {DeviceType::airPods, "Boom Speaker", "airpods"},
        {DeviceType::unknown, "Thing", "questionmark.circle"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(badgeSymbolName(device(QStringLiteral("S"), kNow, 5, c.type, QString::fromLatin1(c.name))),
            QString::fromLatin1(c.symbol));

    EXPECT_EQ(badgeFraction(-1), 0.04);
    EXPECT_EQ(badgeFraction(2), 0.04);
    EXPECT_EQ(badgeFraction(57), 0.57);
    EXPECT_EQ(badgeFraction(150), 1.0);
}

} // namespace
} // namespace vimo
