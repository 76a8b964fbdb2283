#include "platform/core/error.h"
#include "platform/notifications/freedesktop_notification_center.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace vimo {
namespace {

const QString kServer = QStringLiteral("org.freedesktop.Notifications");

FreedesktopNotificationCenter::BusConnector connectorTo(const test::PrivateBus& bus)
{
    return [&bus](const QString& name) { return bus.connectionNamed(name); };
}

NotificationRequest request(const QString& identifier, const QString& title = QStringLiteral("Desk Phone — 7%"))
{
    NotificationRequest r;
    r.identifier = identifier;
    r.content.title = title;
    r.content.body = QStringLiteral("Time to charge · updated now");
    r.content.categoryIdentifier = QStringLiteral("LOW");
    r.content.userInfo.insert(QStringLiteral("deviceID"), identifier);
    return r;
}

class FreedesktopNotificationsTest : public testing::Test {
protected:
    test::PrivateBus bus;
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    std::unique_ptr<FreedesktopNotificationCenter> center;
    QTemporaryDir home;

    QString attachmentFolder() const { return home.filePath(QStringLiteral("notifications")); }

    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
        center = std::make_unique<FreedesktopNotificationCenter>(connectorTo(bus), timers, attachmentFolder());
        center->setCategories(
            {{QStringLiteral("LOW"), {{QStringLiteral("LATER"), QStringLiteral("Remind in an hour")}}}});
    }

    bool startServer(const QString& capabilities = QStringLiteral("actions,body-markup"),
        const QString& mode = QStringLiteral("normal"))
    {
        const QString script
            = QDir(QStringLiteral(VIMO_TEST_SOURCE_DIR)).filePath(QStringLiteral("fake_notifications.py"));
        return bus.startService(QStringLiteral("/usr/bin/python3"), {script, kServer, capabilities, mode}, kServer);
    }

    QDBusMessage control(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kServer, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.vimolink.FakeNotifications"), method);
        call.setArguments(arguments);
        return bus.connection().call(call);
    }

    QJsonArray calls()
    {
        const QDBusMessage reply = control(QStringLiteral("Calls"));
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    }

    // Signals come through the event loop: waits for the count, then a little while for any extra one.
    static bool settle(QSignalSpy& spy, int count)
    {
        const QDeadlineTimer arrival(10'000);
        while (spy.count() < count && !arrival.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QDeadlineTimer extra(300);
        while (spy.count() <= count && !extra.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return spy.count() == count;
    }
};

TEST_F(FreedesktopNotificationsTest, NotifyCarriesTheContentTheActionsAndTheImage)
{
    ASSERT_TRUE(startServer());
    NotificationRequest first = request(QStringLiteral("vimo-low-A"), QStringLiteral("<b>Kitchen</b> & iPad — 12%"));
    first.content.body = QStringLiteral("Time to charge · <i>now</i> & then");
    first.content.attachments.append(
        {QStringLiteral("badge"), QUrl::fromLocalFile(QStringLiteral("/tmp/vimo low.png"))});
    test::runTask(center->add(first));

    const QJsonArray recorded = calls();
    ASSERT_EQ(recorded.size(), 1);
    const QJsonObject call = recorded[0].toObject();
    EXPECT_EQ(call[u"app_name"].toString(), QStringLiteral("VimoLink"));
    EXPECT_EQ(call[u"replaces_id"].toInt(), 0);
    EXPECT_EQ(call[u"summary"].toString(), first.content.title) << "the summary is plain text";
    EXPECT_EQ(call[u"body"].toString(), QStringLiteral("Time to charge · &lt;i&gt;now&lt;/i&gt; &amp; then"));
    EXPECT_EQ(call[u"actions"].toArray(), (QJsonArray{QStringLiteral("LATER"), QStringLiteral("Remind in an hour")}));
    EXPECT_EQ(call[u"hints"].toObject(),
        (QJsonObject{{QStringLiteral("image-path"), QStringLiteral("file:///tmp/vimo%20low.png")}}));
    EXPECT_EQ(call[u"expire_timeout"].toInt(), -1);
}

TEST_F(FreedesktopNotificationsTest, AShownIdentifierIsReplacedAndAServerWithoutActionsGetsNone)
{
    ASSERT_TRUE(startServer());
    test::runTask(center->add(request(QStringLiteral("vimo-low-A"))));
    test::runTask(center->add(request(QStringLiteral("vimo-low-B"))));
    ASSERT_EQ(control(QStringLiteral("SetCapabilities"), {QStringList()}).type(), QDBusMessage::ReplyMessage);
    NotificationRequest again = request(QStringLiteral("vimo-low-A"));
    again.content.body = QStringLiteral("<kept> as is");
    test::runTask(center->add(again));

    const QJsonArray recorded = calls();
    ASSERT_EQ(recorded.size(), 3);
    EXPECT_EQ(recorded[1].toObject()[u"replaces_id"].toInt(), 0);
    const QJsonObject replacing = recorded[2].toObject();
    EXPECT_EQ(replacing[u"replaces_id"].toInt(), 1);
    EXPECT_TRUE(replacing[u"actions"].toArray().isEmpty());
    EXPECT_EQ(replacing[u"body"].toString(), QStringLiteral("<kept> as is"));
}

TEST_F(FreedesktopNotificationsTest, OnlyTheOwnersAnswersForOurOwnNotificationsCount)
{
    ASSERT_TRUE(startServer());
    QSignalSpy responses(center.get(), &NotificationCenter::responseReceived);
    const NotificationRequest posted = request(QStringLiteral("vimo-low-A"));
    test::runTask(center->add(posted));

    control(QStringLiteral("ImpostorInvoke"), {1u, QStringLiteral("LATER")});
    control(QStringLiteral("Invoke"), {77u, QStringLiteral("LATER")});
    EXPECT_TRUE(settle(responses, 0)) << "an impostor, or a notification of somebody else";

    control(QStringLiteral("Invoke"), {1u, QStringLiteral("LATER")});
    ASSERT_TRUE(settle(responses, 1));
    EXPECT_EQ(responses[0][0].value<NotificationResponse>(), (NotificationResponse{QStringLiteral("LATER"), posted}));

    control(QStringLiteral("Close"), {1u});
    control(QStringLiteral("Invoke"), {1u, QStringLiteral("default")});
    EXPECT_TRUE(settle(responses, 1)) << "a closed notification is forgotten";
}

TEST_F(FreedesktopNotificationsTest, ANewServerForgetsTheNotificationsOfTheOldOne)
{
    ASSERT_TRUE(startServer());
    QSignalSpy responses(center.get(), &NotificationCenter::responseReceived);
    test::runTask(center->add(request(QStringLiteral("vimo-low-A"))));
    bus.stopServices();
    ASSERT_TRUE(startServer());
    control(QStringLiteral("Invoke"), {1u, QStringLiteral("LATER")});
    EXPECT_TRUE(settle(responses, 0));
    test::runTask(center->add(request(QStringLiteral("vimo-low-A"))));
    EXPECT_EQ(calls()[0].toObject()[u"replaces_id"].toInt(), 0);
}

TEST_F(FreedesktopNotificationsTest, DelayedRequestsWaitInThisProcessAndAreReplacedByIdentifier)
{
    ASSERT_TRUE(startServer());
    NotificationRequest later = request(QStringLiteral("vimo-low-A-later"), QStringLiteral("first"));
    later.delaySeconds = 3'600;
    test::runTask(center->add(later));
    timers.advance(1'800);
    later.content.title = QStringLiteral("second");
    test::runTask(center->add(later)); // waits its own full hour
    timers.advance(3'599);
    EXPECT_EQ(calls().size(), 0);
    timers.advance(1);
    const QDeadlineTimer deadline(5'000);
    while (calls().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QJsonArray recorded = calls();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].toObject()[u"summary"].toString(), QStringLiteral("second"));
}

TEST_F(FreedesktopNotificationsTest, WithoutAServerNothingIsAllowedAndAddsFail)
{
    EXPECT_EQ(test::runTask(center->authorizationStatus()), NotificationAuthorizationStatus::denied);
    EXPECT_FALSE(test::runTask(center->requestAuthorization()));
    EXPECT_THROW(test::runTask(center->add(request(QStringLiteral("vimo-low-A")))), Error);

    ASSERT_TRUE(startServer());
    EXPECT_EQ(test::runTask(center->authorizationStatus()), NotificationAuthorizationStatus::authorized);
}

// A badge tells another user of this computer what runs low: its file lives only as long as its
// notification does.
TEST_F(FreedesktopNotificationsTest, AttachmentFilesGoWhenTheirNotificationIsClosedReplacedOrNeverShown)
{
    ASSERT_TRUE(startServer());
    const auto withBadge = [&](const char* identifier) {
        NotificationRequest r = request(QString::fromLatin1(identifier));
        const std::optional<QUrl> file
            = center->makeAttachmentFile("png", QStringLiteral("vimo-low-"), QStringLiteral(".png"));
        EXPECT_TRUE(file);
        r.content.attachments.append({QStringLiteral("badge"), file.value_or(QUrl())});
        return r;
    };
    const auto exists = [](const NotificationRequest& r) {
        return QFileInfo::exists(r.content.attachments.value(0).url.toLocalFile());
    };
    const NotificationRequest first = withBadge("vimo-low-A");
    const NotificationRequest other = withBadge("vimo-low-B");
    test::runTask(center->add(first));
    test::runTask(center->add(other));
    EXPECT_TRUE(exists(first) && exists(other));
    EXPECT_TRUE(QFileInfo(first.content.attachments[0].url.toLocalFile()).absolutePath() == attachmentFolder());

    const NotificationRequest replacing = withBadge("vimo-low-A");
    test::runTask(center->add(replacing));
    EXPECT_FALSE(exists(first)) << "replaced";
    EXPECT_TRUE(exists(replacing));

    const uint otherID = 2;
    ASSERT_EQ(control(QStringLiteral("Close"), {otherID}).type(), QDBusMessage::ReplyMessage);
    const QDeadlineTimer deadline(5'000);
    while (exists(other) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(exists(other)) << "closed";
    EXPECT_TRUE(exists(replacing));

    // A server that goes takes its notifications along.
    bus.stopServices();
    while (exists(replacing) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(exists(replacing)) << "server gone";
    const NotificationRequest refused = withBadge("vimo-low-C");
    EXPECT_THROW(test::runTask(center->add(refused)), Error);
    EXPECT_FALSE(exists(refused)) << "never shown";

    // Whatever a run leaves behind goes when the next one starts.
    const NotificationRequest leftOver = withBadge("vimo-low-D");
    const FreedesktopNotificationCenter next(connectorTo(bus), timers, attachmentFolder());
    EXPECT_FALSE(exists(leftOver));
}

// The session bus ends and a new one starts at the same address while the application runs.
TEST_F(FreedesktopNotificationsTest, ABusThatComesBackIsConnectedAgainAndGetsWhatFellDueMeanwhile)
{
    ASSERT_TRUE(startServer());
    test::ConsoleCapture console;
    QSignalSpy changes(center.get(), &NotificationCenter::canPostChanged);
    NotificationRequest later = request(QStringLiteral("vimo-low-A-later"), QStringLiteral("reminder"));
    later.delaySeconds = 60;
    test::runTask(center->add(later));
    test::runTask(center->add(request(QStringLiteral("vimo-low-B"))));
    ASSERT_EQ(calls().size(), 1);

    bus.kill();
    const auto runUntil = [&](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(10'000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            timers.advance(1);
        }
        return done();
    };
    ASSERT_TRUE(runUntil([&] { return !center->canPost(); })) << "the loss is noticed";
    EXPECT_EQ(console.lines(),
        QStringList{QStringLiteral("🟡 [NOTIFICATIONS] The session bus cannot be reached: no notification can be "
                                   "posted until it is back. Connecting again")});
    EXPECT_EQ(test::runTask(center->authorizationStatus()), NotificationAuthorizationStatus::denied);
    EXPECT_THROW(test::runTask(center->add(request(QStringLiteral("vimo-low-C")))), Error);
    timers.advance(60); // the reminder falls due while the bus is away, and connecting fails

    ASSERT_TRUE(bus.startAgain());
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(runUntil([&] { return center->canPost(); })) << "connected again";
    ASSERT_TRUE(runUntil([&] { return calls().size() == 1; }));
    EXPECT_EQ(calls()[0].toObject()[u"summary"].toString(), QStringLiteral("reminder"));
    EXPECT_EQ(test::runTask(center->authorizationStatus()), NotificationAuthorizationStatus::authorized);
    test::runTask(center->add(request(QStringLiteral("vimo-low-B"))));
    const QJsonArray recorded = calls();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[1].toObject()[u"replaces_id"].toInt(), 0) << "the old server's notification went with it";
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(console.lines().size(), 1) << "said once";
}

TEST(FreedesktopNotificationsAddress, TheSessionAddressLosesTheGuidOfTheBusThatMayGoAway)
{
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {{"unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        {"unix:path=/tmp/dbus-x,guid=78e1830cce3e30441651eb226b245e9e", "unix:path=/tmp/dbus-x"},
        {"unix:abstract=/tmp/dbus-y,guid=ab;unix:path=/tmp/z,guid=cd", "unix:abstract=/tmp/dbus-y;unix:path=/tmp/z"},
        {"tcp:host=localhost,guid=ab,port=4000", "tcp:host=localhost,port=4000"}};
    for (const auto& c : cases)
        EXPECT_EQ(
            FreedesktopNotificationCenter::withoutGuid(QString::fromLatin1(c.address)), QString::fromLatin1(c.expected))
            << c.address;
}

TEST_F(FreedesktopNotificationsTest, AHungServerFailsTheAddWithinItsBound)
{
    ASSERT_TRUE(startServer(QStringLiteral("actions"), QStringLiteral("hang")));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(test::runTask(center->add(request(QStringLiteral("vimo-low-A")))), Error);
    EXPECT_LT(elapsed.elapsed(), 2 * FreedesktopNotificationCenter::kCallTimeoutMs);
    EXPECT_EQ(calls().size(), 0);
}

TEST(FreedesktopNotificationsActivation, AServerTheBusCanStartCountsAsAllowed)
{
    QTemporaryDir services;
    QFile description(services.filePath(QStringLiteral("org.freedesktop.Notifications.service")));
    ASSERT_TRUE(description.open(QIODevice::WriteOnly));
    description.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
    description.close();

    test::PrivateBus bus(services.path());
    VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
    test::FakeClock clock;
    test::FakeTimers timers(clock);
    const QTemporaryDir home;
    FreedesktopNotificationCenter center(connectorTo(bus), timers, home.filePath(QStringLiteral("notifications")));
    EXPECT_EQ(test::runTask(center.authorizationStatus()), NotificationAuthorizationStatus::authorized);
    EXPECT_TRUE(test::runTask(center.requestAuthorization()));
}

} // namespace
} // namespace vimo
