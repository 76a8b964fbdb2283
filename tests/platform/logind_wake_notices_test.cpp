#include "platform/wake/logind_wake_notices.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace vimo {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kImpostor = QStringLiteral("org.vimolink.Impostor");

class LogindWakeNoticesTest : public testing::Test {
protected:
    void SetUp() override { VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon"); }
    test::PrivateBus bus;
    test::ConsoleCapture console;

    bool startFakeLogind(const QString& busName)
    {
        const QString script = QDir(QStringLiteral(VIMO_TEST_SOURCE_DIR)).filePath(QStringLiteral("fake_logind.py"));
        return bus.startService(QStringLiteral("/usr/bin/python3"), {script, busName}, busName);
    }

    // Has the fake owning busName send PrepareForSleep(sleeping); returns once it was sent.
    void announce(const QString& busName, bool sleeping)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(busName, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.vimolink.FakeLogind"), QStringLiteral("Announce"));
        call << sleeping;
        ASSERT_EQ(bus.connection().call(call, QDBus::Block, 5'000).type(), QDBusMessage::ReplyMessage);
    }
};

TEST_F(LogindWakeNoticesTest, OnlyAResumeAnnouncedByTheLoginManagerCounts)
{
    ASSERT_TRUE(startFakeLogind(kLogind));
    ASSERT_TRUE(startFakeLogind(kImpostor));
    LogindWakeNotices notices(bus.connection());
    int wakes = 0;
    auto registration = notices.registerForWakes([&] { ++wakes; });
    ASSERT_NE(registration, nullptr);

    // Going to sleep, and a resume sent by another client, are no wakes; the last one is.
    announce(kLogind, true);
    announce(kImpostor, false);
    announce(kLogind, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wakes > 0; }, 5'000));
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(console.lines().isEmpty());

    // A dropped registration hears nothing more.
    int laterWakes = 0;
    auto later = notices.registerForWakes([&] { ++laterWakes; });
    registration.reset();
    announce(kLogind, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterWakes > 0; }, 5'000));
    EXPECT_EQ(wakes, 1);
}

TEST_F(LogindWakeNoticesTest, WithoutBusOrManagerOneWarningLine)
{
    LogindWakeNotices noBus(QDBusConnection(QStringLiteral("vimo-test-never-connected")));
    EXPECT_EQ(noBus.registerForWakes([] {}), nullptr);
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("🟡 [SYNC] Wake notices unavailable: no system bus")});

    console.clear();
    LogindWakeNotices noManager(bus.connection());
    const auto registration = noManager.registerForWakes([] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console.lines().isEmpty(); }, 5'000));
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("🟡 [SYNC] Wake notices unavailable: no login manager")});
}

} // namespace
} // namespace vimo
