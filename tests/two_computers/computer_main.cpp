// One of the user's computers for the two-computer test: the real device store, alerts and cloud
// database in a process of its own, with its own folder, identifier and host name. Only what a
// test must set is faked: this computer's battery, whether somebody uses it, the notification
// service, the clock (the test moves it with "advance") and the timers, which never fire: the store
// syncs when told and fetches when a push comes, and at no other time.
//
//   vimo_computer <cloud URI> <folder> <device id> <host name> <in use: 0|1>
//
// Commands on standard input, one per line: "battery <level>" (a new reading and a forced sync),
// "advance <seconds>", "ping" (marks the computer in use when it is), "quit". Lines on standard
// output: "ready", "devices <id>=<level> ...", "synced", "notified <device id>".
#include "model/device_identity.h"
#include "platform/clock/clock.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "store/low_battery_alerts.h"
#include "store/mac_device_store.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_bluetooth.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_idle_time.h"
#include "tests/fakes/fake_input_device_registry.h"
#include "tests/fakes/fake_notification_center.h"
#include "tests/fakes/fake_power_sources.h"
#include "tests/fakes/fake_process_launcher.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/fake_wake_notices.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace vimo {
namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

class Computer {
public:
    Computer(const QStringList& arguments)
        : m_defaults(QDir(arguments.at(1)).filePath(QStringLiteral("standard")),
            QDir(arguments.at(1)).filePath(QStringLiteral("group"))),
          m_widgets(QDir(arguments.at(1)).filePath(QStringLiteral("group"))),
          m_cloud(std::make_shared<PostgresCloudDatabase>(arguments.at(0)))
    {
        m_defaults.standard().setValue(QString::fromLatin1(DeviceIdentity::kKey), arguments.at(2));
        m_host.name = arguments.at(3);
        if (arguments.at(4) != u"1")
            m_idle.idleSeconds.reset();
        setBattery(50);
        m_store = std::make_unique<MacDeviceStore>(
            MacDeviceStore::Services{m_defaults, m_widgets, m_cloud, QStringLiteral("iCloud.test.vimolink"), m_identity,
                {m_power, m_host, m_idle, m_identity, m_clock, m_alerts},
                {m_registry, m_bluetooth, m_accessoryPower, m_launcher, m_host, m_clock}, m_connects, m_wakes,
                m_notifications, m_alerts, m_timers, m_clock});
        QObject::connect(m_store.get(), &MacDeviceStore::devicesChanged, [this] { reportDevices(); });
        QObject::connect(m_cloud.get(), &CloudDatabase::pushReceived, m_store.get(), &MacDeviceStore::handlePush);
        m_settled.setInterval(10);
        QObject::connect(&m_settled, &QTimer::timeout, [this] { reportWhenSettled(); });
        // The alerts post a while after the list changed.
        m_notificationWatch.start(20);
        QObject::connect(&m_notificationWatch, &QTimer::timeout, [this] { reportNotifications(); });
    }

    QCoro::Task<void> start()
    {
        m_store->start();
        co_await m_cloud->registerForPushes();
        say(QStringLiteral("ready"));
    }

    void command(const QString& line)
    {
        const QStringList words = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.value(0) == u"battery") {
            setBattery(words.value(1).toInt());
            m_store->sync(true);
            m_settled.start();
        } else if (words.value(0) == u"advance") {
            m_clock.advance(words.value(1).toDouble()); // the timers stay still: nothing happens unasked
        } else if (words.value(0) == u"ping") {
            m_store->activityPing();
        } else if (words.value(0) == u"quit") {
            QCoreApplication::quit();
        }
    }

private:
    void setBattery(int level)
    {
        m_power.sources = {{{QStringLiteral("Current Capacity"), level}, {QStringLiteral("Max Capacity"), 100},
            {QStringLiteral("Is Charging"), false},
            {QStringLiteral("Power Source State"), QStringLiteral("Battery Power")}}};
    }

    void reportDevices()
    {
        QStringList entries;
        for (const DeviceSnapshot& device : m_store->devices())
            entries.append(QStringLiteral("%1=%2").arg(device.id).arg(device.batteryLevel));
        entries.sort();
        say(QStringLiteral("devices ") + entries.join(u' '));
    }

    void reportNotifications()
    {
        for (; m_notified < m_notifications.added.size(); ++m_notified) {
            const QString identifier = m_notifications.added.at(m_notified).identifier;
            say(QStringLiteral("notified ") + identifier.mid(identifier.indexOf(u'-', 5) + 1));
        }
    }

    // The forced sync, and the alerts' evaluation after it, have ended.
    void reportWhenSettled()
    {
        if (m_store->isSyncing() || m_alerts.isEvaluating())
            return;
        m_settled.stop();
        reportNotifications();
        say(QStringLiteral("synced"));
    }
    // Both computers start from the real time, so that their readings compare as they would.
    test::FakeClock m_clock{double(QDateTime::currentSecsSinceEpoch()) - kReferenceDateUnixSeconds};
    test::FakeTimers m_timers{m_clock};
    FileUserDefaultsDomains m_defaults;
    StampFileWidgetCenter m_widgets;
    std::shared_ptr<PostgresCloudDatabase> m_cloud;
    DeviceIdentity m_identity{m_defaults.standard()};
    test::FakePowerSources m_power;
    test::FakeHostInfo m_host;
    test::FakeIdleTime m_idle;
    test::FakeNotificationCenter m_notifications;
    test::FakeAppearance m_appearance;
    LowBatteryAlerts m_alerts{{m_cloud, m_notifications, m_defaults, m_appearance, m_clock}};
    test::FakeInputDeviceRegistry m_registry;
    test::FakeBluetoothDevices m_bluetooth;
    test::FakePowerSources m_accessoryPower;
    test::FakeProcessLauncher m_launcher;
    test::FakeBluetoothConnectNotifications m_connects;
    test::FakeWakeNotices m_wakes;
    std::unique_ptr<MacDeviceStore> m_store;
    QTimer m_settled;
    QTimer m_notificationWatch;
    qsizetype m_notified = 0;
};

} // namespace
} // namespace vimo

int main(int argc, char* argv[])
{
    // The alerts draw a badge for each notification.
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 5) {
        std::fputs("usage: vimo_computer <cloud URI> <folder> <device id> <host name> <in use: 0|1>\n", stderr);
        return 2;
    }
    vimo::Computer computer(arguments);
    computer.start();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            computer.command(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
    });
    return application.exec();
}
