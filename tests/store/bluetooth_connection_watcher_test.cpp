#include "store/bluetooth_connection_watcher.h"
#include "tests/fakes/fake_bluetooth.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(BluetoothConnectionWatcher, RegistersOnceAndCallsOnlyTheNewestHandler)
{
    test::FakeBluetoothConnectNotifications notifications;
    BluetoothConnectionWatcher watcher(notifications);
    int first = 0;
    int second = 0;
    watcher.start([&] { ++first; });
    watcher.start([&] { ++second; });
    EXPECT_EQ(notifications.registrationRequests, 1);

    notifications.connectDevice();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(BluetoothConnectionWatcher, ARefusedRegistrationIsTriedAgainOnTheNextStart)
{
    test::FakeBluetoothConnectNotifications notifications;
    notifications.refuse = true;
    BluetoothConnectionWatcher watcher(notifications);
    int calls = 0;
    watcher.start([&] { ++calls; });
    notifications.refuse = false;
    watcher.start([&] { ++calls; });
    watcher.start([&] { ++calls; });
    EXPECT_EQ(notifications.registrationRequests, 2);

    notifications.connectDevice();
    EXPECT_EQ(calls, 1);
}

TEST(BluetoothConnectionWatcher, AHandlerMayRestartTheWatcherAndTheRegistrationEndsWithIt)
{
    test::FakeBluetoothConnectNotifications notifications;
    int calls = 0;
    {
        BluetoothConnectionWatcher watcher(notifications);
        std::function<void()> handler = [&] {
            ++calls;
            watcher.start(handler); // as the store does when its window shows again
        };
        watcher.start(handler);
        notifications.connectDevice();
        notifications.connectDevice();
        EXPECT_EQ(notifications.liveRegistrations(), 1);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(notifications.liveRegistrations(), 0);
    notifications.connectDevice(); // nothing left to call
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace vimo
