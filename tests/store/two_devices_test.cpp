#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/launch/launch_arguments.h"
#include "tests/fakes/console_capture.h"
#include "tests/store/store_fixture.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace vimo {
namespace {

// Two of the user's computers, each with a store of its own, sharing one cloud file.
TEST(TwoDevicesTest, AnUploadByOneReachesTheOthersListByPush)
{
    overrideScreenshotModeForTesting(false);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud.sqlite"));
    const auto receivingCloud = std::make_shared<SqliteCloudDatabase>(path);
    test::StoreRig receiving(receivingCloud);
    test::StoreRig sending(std::make_shared<SqliteCloudDatabase>(path));
    sending.defaults.standard().setValue(QString::fromLatin1(DeviceIdentity::kKey), QStringLiteral("MAC-2"));
    sending.host.name = QStringLiteral("Laptop");
    sending.setBattery(42);

    MacDeviceStore& receiver = receiving.makeStore();
    receiver.start(); // asks for the subscription
    test::runTask(receivingCloud->registerForPushes());
    QObject::connect(receivingCloud.get(), &CloudDatabase::pushReceived, &receiver, &MacDeviceStore::handlePush);
    const auto subscribed = [&] {
        try {
            test::runTask(receivingCloud->fetchSubscription(QString::fromLatin1(DeviceRepository::kSubscriptionID)));
            return true;
        } catch (const CloudError&) {
            return false;
        }
    };
    ASSERT_TRUE(QTest::qWaitFor(subscribed, 10'000));

    MacDeviceStore& sender = sending.makeStore();
    sender.sync(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sender.isSyncing(); }, 10'000));
    EXPECT_EQ(sender.statusText(), QString::fromUtf8("Synced • 1 devices"));

    // One look at the change counter, as the adapter's poll makes every second.
    test::runTask(receivingCloud->checkForChanges());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.devices().isEmpty(); }, 10'000));
    const DeviceSnapshot received = receiver.devices().first();
    EXPECT_EQ(received.id, QStringLiteral("MAC-2"));
    EXPECT_EQ(received.name, QStringLiteral("Laptop"));
    EXPECT_EQ(received.batteryLevel, 42);
    EXPECT_EQ(receiving.savedList(), receiver.devices());
    // The push path leaves the receiver's sync status alone.
    EXPECT_EQ(receiver.statusText(), QStringLiteral("Preparing"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiving.alerts.isEvaluating(); }, 10'000));
    overrideScreenshotModeForTesting(std::nullopt);
}

DeviceSnapshot entry(const DeviceList& devices, const QString& id)
{
    for (const DeviceSnapshot& device : devices) {
        if (device.id == id)
            return device;
    }
    ADD_FAILURE() << "no device " << id.toStdString();
    return {};
}

// One computer's clock runs a day ahead of the other's. Both see the same earbuds: the one with the
// true clock keeps its own, newer reading of them rather than the one dated tomorrow, and neither
// loses the other computer.
TEST(TwoDevicesTest, ClocksADayApartKeepBothComputersAndTheNewestReadingOfEach)
{
    overrideScreenshotModeForTesting(false);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud.sqlite"));
    test::StoreRig here(std::make_shared<SqliteCloudDatabase>(path));
    test::StoreRig ahead(std::make_shared<SqliteCloudDatabase>(path));
    ahead.clock.advance(86'400);
    ahead.defaults.standard().setValue(QString::fromLatin1(DeviceIdentity::kKey), QStringLiteral("MAC-AHEAD"));
    ahead.host.name = QStringLiteral("Desk");
    ahead.setBattery(50);
    ahead.setAccessories({{QStringLiteral("AirPods Pro"), 64}});
    here.host.name = QStringLiteral("Laptop");
    here.setAccessories({{QStringLiteral("AirPods Pro"), 30}});
    const QString earbuds = test::StoreRig::accessoryID(1);

    MacDeviceStore& first = ahead.makeStore();
    MacDeviceStore& second = here.makeStore();
    const auto syncAndWait = [](MacDeviceStore& store) {
        store.sync(true);
        return QTest::qWaitFor([&] { return !store.isSyncing(); }, 10'000);
    };
    ASSERT_TRUE(syncAndWait(second));
    ASSERT_TRUE(syncAndWait(first)); // the earbuds' record now says 64 %, dated tomorrow
    const auto fetchByPush = [](MacDeviceStore& store, test::StoreRig& rig) {
        QSignalSpy applied(&store, &MacDeviceStore::devicesChanged);
        store.handlePush();
        return QTest::qWaitFor([&] { return !applied.isEmpty() && !rig.alerts.isEvaluating(); }, 10'000);
    };

    // The computer with the true clock fetches the other one's readings.
    ASSERT_TRUE(fetchByPush(second, here));
    ASSERT_EQ(second.devices().size(), 3);
    EXPECT_EQ(entry(second.devices(), earbuds).batteryLevel, 30);
    EXPECT_EQ(entry(second.devices(), QStringLiteral("MAC-AHEAD")).batteryLevel, 50);
    EXPECT_EQ(entry(second.devices(), QStringLiteral("MAC-AHEAD")).updatedAt, ahead.clock.now()); // shown as received
    EXPECT_EQ(entry(second.devices(), test::kThisComputer).batteryLevel, 87);

    // And the other way round: the computer a day ahead keeps both computers too.
    ASSERT_TRUE(syncAndWait(second));
    ASSERT_TRUE(fetchByPush(first, ahead));
    ASSERT_EQ(first.devices().size(), 3);
    EXPECT_EQ(entry(first.devices(), test::kThisComputer).batteryLevel, 87);
    EXPECT_EQ(entry(first.devices(), earbuds).batteryLevel, 64); // by its clock, its own reading is the newer

    // Nothing was deleted from the shared file.
    const auto directory = test::runTask(here.cloud->fetchRecord(QStringLiteral("main")));
    QStringList listed = DeviceRepository::deviceRecordNames(directory);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("MAC-1"), QStringLiteral("MAC-AHEAD"), earbuds}));
    overrideScreenshotModeForTesting(std::nullopt);
}

// The cloud file cannot be opened when the receiving computer starts (a file sits where its folder
// belongs). Once it can, the first sync that reaches it registers for pushes, and another
// computer's upload arrives by push.
TEST(TwoDevicesTest, ACloudFileThatOpensOnlyLaterStillDeliversPushes)
{
    overrideScreenshotModeForTesting(false);
    const QTemporaryDir folder;
    const QString blocker = folder.filePath(QStringLiteral("VimoLink"));
    QFile blocking(blocker);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    const QString path = blocker + QStringLiteral("/cloud.sqlite");
    const auto receivingCloud = std::make_shared<SqliteCloudDatabase>(path);
    test::StoreRig receiving(receivingCloud);
    MacDeviceStore& receiver = receiving.makeStore();
    QObject::connect(receivingCloud.get(), &CloudDatabase::pushReceived, &receiver, &MacDeviceStore::handlePush);
    const test::ConsoleCapture console;
    receiver.start(); // the subscription cannot be made either
    receiver.registerForPushes();
    const auto said = [&](QStringView start) {
        return std::any_of(console.lines().begin(), console.lines().end(),
            [&](const QString& line) { return line.startsWith(start); });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(u"🟡 [SYNC] Remote notifications unavailable: "); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(u"🟡 [SYNC] CloudKit push subscription failed: "); }, 10'000));

    ASSERT_TRUE(QFile::remove(blocker));
    receiving.timers.advance(30); // the next heartbeat's sync reaches the file
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.isSyncing(); }, 10'000));
    EXPECT_EQ(receiver.statusText(), QString::fromUtf8("Synced • 1 devices"));

    test::StoreRig sending(std::make_shared<SqliteCloudDatabase>(path));
    sending.defaults.standard().setValue(QString::fromLatin1(DeviceIdentity::kKey), QStringLiteral("MAC-2"));
    sending.host.name = QStringLiteral("Laptop");
    MacDeviceStore& sender = sending.makeStore();
    sender.sync(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sender.isSyncing(); }, 10'000));

    // The adapter looks at the file every second once registered; no sync of the receiver runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.devices().size() == 2; }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiving.alerts.isEvaluating(); }, 10'000));
    overrideScreenshotModeForTesting(std::nullopt);
}

} // namespace
} // namespace vimo
