#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/launch/launch_arguments.h"
#include "tests/store/store_fixture.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <QTest>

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

} // namespace
} // namespace vimo
