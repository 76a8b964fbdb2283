#include "platform/notifications/freedesktop_notification_center.h"
#include "tests/fakes/fake_timers.h"
#include "tests/store/alerts_fixture.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vimo {
namespace {

const QString kServer = QStringLiteral("org.freedesktop.Notifications");

// The alerts with the desktop's notification server (a fake one on a private bus) and fake timers.
class RemindLaterOnBusTest : public testing::Test {
protected:
    test::ScopedTemporaryFolder temporary;
    test::PrivateBus bus;
    test::FakeClock clock{test::kNow};
    test::FakeTimers timers{clock};
    std::unique_ptr<FreedesktopNotificationCenter> center;
    test::FakeUserDefaultsDomains defaults;
    test::FakeAppearance appearance;
    std::unique_ptr<LowBatteryAlerts> alerts;

    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
        const QString script
            = QDir(QStringLiteral(VIMO_TEST_SOURCE_DIR)).filePath(QStringLiteral("../platform/fake_notifications.py"));
        ASSERT_TRUE(bus.startService(
            QStringLiteral("/usr/bin/python3"), {script, kServer, QStringLiteral("actions")}, kServer));
        center = std::make_unique<FreedesktopNotificationCenter>(
            [this](const QString& name) { return bus.connectionNamed(name); }, timers,
            temporary.path() + QStringLiteral("/badges"));
        alerts = std::make_unique<LowBatteryAlerts>(LowBatteryAlerts::Services{
            std::make_shared<test::FakeCloudDatabase>(), *center, defaults, appearance, clock});
        alerts->configure();
    }

    QJsonArray calls()
    {
        const QDBusMessage reply = bus.connection().call(
            QDBusMessage::createMethodCall(kServer, QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.vimolink.FakeNotifications"), QStringLiteral("Calls")));
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    }

    bool waitForCalls(qsizetype count)
    {
        const QDeadlineTimer deadline(5'000);
        while (calls().size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return calls().size() == count;
    }

    void invoke(uint id, const QString& action)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kServer, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.vimolink.FakeNotifications"), QStringLiteral("Invoke"));
        call << id << action;
        ASSERT_EQ(bus.connection().call(call).type(), QDBusMessage::ReplyMessage);
    }
};

TEST_F(RemindLaterOnBusTest, TheServersRemindLaterAnswerPostsACopyAnHourLater)
{
    test::runTask(alerts->postNotification(
        test::device(QStringLiteral("X"), test::kNow, 7, DeviceType::iPad, QStringLiteral("Tab"))));
    ASSERT_TRUE(waitForCalls(1));
    const QJsonObject shown = calls()[0].toObject();
    EXPECT_EQ(shown[u"actions"].toArray(),
        (QJsonArray{QStringLiteral("VIMO_REMIND_LATER"), QStringLiteral("Remind in an hour")}));
    EXPECT_TRUE(shown[u"hints"].toObject().contains(u"image-path"));

    const int waits = timers.pendingCount(); // the center's own check of the bus
    invoke(1, QStringLiteral("default"));
    invoke(1, QStringLiteral("VIMO_REMIND_LATER"));
    const QDeadlineTimer deadline(5'000);
    while (timers.pendingCount() == waits && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(timers.pendingCount(), waits + 1) << "one reminder, for the one action that asks for it";

    timers.advance(3'599);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls().size(), 1);
    timers.advance(1);
    ASSERT_TRUE(waitForCalls(2));
    const QJsonObject reminder = calls()[1].toObject();
    EXPECT_EQ(reminder[u"summary"], shown[u"summary"]);
    EXPECT_EQ(reminder[u"body"], shown[u"body"]);
    EXPECT_EQ(reminder[u"actions"], shown[u"actions"]) << "offered again";
    EXPECT_TRUE(reminder[u"hints"].toObject().isEmpty()) << "no image";
    EXPECT_EQ(reminder[u"replaces_id"].toInt(), 0);
}

} // namespace
} // namespace vimo
