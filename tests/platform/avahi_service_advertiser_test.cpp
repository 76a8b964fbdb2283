#include "platform/net/avahi_service_advertiser.h"

#include "tests/fakes/console_capture.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace vimo {
namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");

struct AvahiTest : ::testing::Test {
    void SetUp() override { VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon"); }
    test::PrivateBus bus;
    test::ConsoleCapture console;

    bool startAvahi()
    {
        const QString script = QDir(QStringLiteral(VIMO_TEST_SOURCE_DIR)).filePath(QStringLiteral("fake_avahi.py"));
        return bus.startService(QStringLiteral("/usr/bin/python3"), {script}, kAvahi);
    }

    QDBusMessage control(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kAvahi, QStringLiteral("/"), QStringLiteral("org.vimolink.AvahiTest"), method);
        call.setArguments(arguments);
        return bus.connection().call(call, QDBus::Block, 5'000);
    }
    QStringList entries() { return control(QStringLiteral("Entries")).arguments().value(0).toStringList(); }

    // Runs the loop until the daemon lists exactly these entries.
    bool published(const QStringList& expected)
    {
        const QDeadlineTimer deadline(5'000);
        while (entries() != expected) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(10);
        }
        return true;
    }
};

const ServiceDescription kService{QStringLiteral("Studio"), QStringLiteral("_vimolink._tcp"), 50'123,
    {QByteArrayLiteral("id=HOST"), QByteArrayLiteral("v=1")}};

TEST_F(AvahiTest, PublishesTheServiceAndFreesItWithTheAdvertisement)
{
    ASSERT_TRUE(startAvahi());
    AvahiServiceAdvertiser advertiser(bus.connection());
    auto advertisement = advertiser.advertise(kService);
    EXPECT_TRUE(published({QStringLiteral("Studio|_vimolink._tcp|50123|id=HOST,v=1")}));
    advertisement.reset();
    EXPECT_TRUE(published({}));
    EXPECT_EQ(control(QStringLiteral("FreedCount")).arguments().value(0).toInt(), 1);
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(AvahiTest, ACollisionTakesTheAlternativeNameAndForgedSignalsAreIgnored)
{
    ASSERT_TRUE(startAvahi());
    AvahiServiceAdvertiser advertiser(bus.connection());
    auto advertisement = advertiser.advertise(kService);
    ASSERT_TRUE(published({QStringLiteral("Studio|_vimolink._tcp|50123|id=HOST,v=1")}));

    // A forged collision, then the daemon's own one and its failure: when the failure's line is
    // in, every signal before it was seen, and only the daemon's collision renamed the service.
    control(QStringLiteral("ForgeState"), {3});
    control(QStringLiteral("ReportState"), {3});
    control(QStringLiteral("ReportState"), {4});
    const QDeadlineTimer deadline(5'000);
    while (console.lines().isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    EXPECT_EQ(console.lines(),
        QStringList{QStringLiteral("🟡 [SYNC] Avahi could not announce the remote control: state 4")});
    EXPECT_TRUE(published({QStringLiteral("Studio #2|_vimolink._tcp|50123|id=HOST,v=1")}));
}

TEST_F(AvahiTest, PublishesAgainWhenTheDaemonComesBack)
{
    AvahiServiceAdvertiser advertiser(bus.connection());
    auto advertisement = advertiser.advertise(kService);
    const QDeadlineTimer deadline(5'000);
    while (console.lines().isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    EXPECT_EQ(console.lines(),
        QStringList{
            QStringLiteral("🟡 [SYNC] Avahi is not available: the remote control is not announced on the network")});
    ASSERT_TRUE(startAvahi());
    EXPECT_TRUE(published({QStringLiteral("Studio|_vimolink._tcp|50123|id=HOST,v=1")}));
    bus.stopServices();
    ASSERT_TRUE(startAvahi());
    EXPECT_TRUE(published({QStringLiteral("Studio|_vimolink._tcp|50123|id=HOST,v=1")}));
    EXPECT_EQ(console.lines().size(), 1);
}

TEST(AvahiNameTest, LongNamesAreCutOnACharacterBoundary)
{
    EXPECT_EQ(AvahiServiceAdvertiser::fittedName(QStringLiteral("Studio")), QStringLiteral("Studio"));
    EXPECT_EQ(AvahiServiceAdvertiser::fittedName(QString(63, u'a')), QString(63, u'a'));
    // 31 two-byte letters (62 bytes), then one that would need bytes 63 and 64.
    const QString accented = QString(32, u'é');
    EXPECT_EQ(AvahiServiceAdvertiser::fittedName(accented), QString(31, u'é'));
    // A four-byte character (a surrogate pair) is kept whole or dropped whole.
    const QString emoji = QString(60, u'a') + QString::fromUtf8("\xF0\x9F\x93\xB1");
    EXPECT_EQ(AvahiServiceAdvertiser::fittedName(emoji), QString(60, u'a'));
}

} // namespace
} // namespace vimo
