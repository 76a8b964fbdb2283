#include "platform/core/build_settings.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/support/private_bus.h"
#include "tests/support/private_desktop.h"
#include "tests/support/process_stat.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace vimo {
namespace {

constexpr char kOlderID[] = "5A1B0C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One installation in private folders and on a private bus, its session and system bus: the
// application sees these as the user's stores and the machine's services, and never meets the
// developer's own devices, keys or network.
class Installation {
public:
    bool busIsRunning() const { return m_bus.isRunning(); }

    // A Bluetooth service without devices on the private bus; true once it owns its name.
    bool startBluetoothService()
    {
        return m_bus.startService(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VIMO_FAKE_BLUEZ), QStringLiteral("org.bluez"), QStringLiteral("{}")},
            QStringLiteral("org.bluez"));
    }
    // How often the application asked the private bus's Bluetooth service for its devices.
    int bluetoothQueries() const
    {
        const QDBusMessage reply = m_bus.connection().call(QDBusMessage::createMethodCall(QStringLiteral("org.bluez"),
            QStringLiteral("/"), QStringLiteral("org.vimolink.FakeBluez"), QStringLiteral("ManagedObjectsCalls")));
        return reply.arguments().value(0).toInt();
    }

    QString standardFile() const { return domainFile(QString::fromLatin1(build::bundleId)); }
    QString appGroupFile() const { return domainFile(QString::fromLatin1(build::appGroupId)); }
    QString reloadStamp() const
    {
        return QDir(configHome()).filePath(QString::fromLatin1(build::appGroupId) + u'/'
                                           + QString::fromLatin1(StampFileWidgetCenter::kStampFileName));
    }

    // Starts the application and returns once it waits in its event loop with the identifier
    // stored and `done` holds; it is then stopped. Its main thread asleep does not mean its
    // workers are: what they write is waited for through `done`.
    ::testing::AssertionResult runUntilIdle(
        const QStringList& arguments, const std::function<bool()>& done = [] { return true; }) const
    {
        QProcess application;
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        application.setProcessEnvironment(environment);
        application.start(QStringLiteral(VIMO_APPLICATION), arguments);
        if (!application.waitForStarted(30'000))
            return ::testing::AssertionFailure() << "did not start: " << application.errorString().toStdString();

        const auto settled = [&] {
            JsonFileUserDefaults standard(QFileInfo(standardFile()).path());
            if (!standard.string(QStringLiteral("vimo_link_device_id")) || !done())
                return false;
            // Seen sleeping twice in a row: it has left main() for its event loop.
            if (test::processState(application.processId()) != 'S')
                return false;
            QTest::qWait(50);
            return test::processState(application.processId()) == 'S';
        };
        const bool idle = QTest::qWaitFor(settled, 60'000);
        application.terminate();
        application.waitForFinished(30'000);
        if (!idle)
            return ::testing::AssertionFailure() << "never settled; it printed: "
                                                 << application.readAllStandardOutput().toStdString();
        return ::testing::AssertionSuccess();
    }

private:
    QString configHome() const { return m_environment.value(QStringLiteral("XDG_CONFIG_HOME")); }
    QString domainFile(const QString& domain) const
    {
        return QDir(configHome()).filePath(domain + u'/' + QString::fromLatin1(JsonFileUserDefaults::kFileName));
    }

    QTemporaryDir m_home;
    test::PrivateBus m_bus;
    QProcessEnvironment m_environment = test::privateSessionEnvironment(m_bus, m_home.path());
};

TEST(ApplicationLaunch, ScreenshotModeKeepsTheOlderIdentifierAndWritesNoWidgetCache)
{
    Installation installation;
    VIMO_REQUIRE_SERVICE(installation.busIsRunning(), "dbus-daemon");
    ASSERT_TRUE(writeFile(installation.standardFile(),
                          QByteArray(R"({"vimo_link_mac_device_id": {"string": ")") + kOlderID + "\"}}"));
    const QByteArray sharedBefore = R"({"vimo_link_widget_devices": {"data": "W10="}})";
    ASSERT_TRUE(writeFile(installation.appGroupFile(), sharedBefore));

    ASSERT_TRUE(installation.runUntilIdle({QStringLiteral("-VimoScreenshots")}));

    JsonFileUserDefaults standard(QFileInfo(installation.standardFile()).path());
    EXPECT_EQ(standard.string(QStringLiteral("vimo_link_device_id")), QString::fromLatin1(kOlderID));
    EXPECT_EQ(standard.value(QStringLiteral("vimo_link_devices")), std::nullopt);
    EXPECT_EQ(contents(installation.appGroupFile()), sharedBefore) << "the widget would show demo devices";
    EXPECT_FALSE(QFile::exists(installation.reloadStamp()));
}

// The same start without the flag does write the cache, with this computer's first reading: the
// Bluetooth service it asks is the private bus's, which knows no device.
TEST(ApplicationLaunch, ANormalStartCopiesTheOlderIdentifierAndWritesTheWidgetCache)
{
    Installation installation;
    VIMO_REQUIRE_SERVICE(installation.busIsRunning(), "dbus-daemon");
    ASSERT_TRUE(writeFile(installation.standardFile(),
                          QByteArray(R"({"vimo_link_mac_device_id": {"string": ")") + kOlderID + "\"}}"));
    const auto cached = [&] {
        JsonFileUserDefaults shared(QFileInfo(installation.appGroupFile()).path());
        return QJsonDocument::fromJson(shared.data(QStringLiteral("vimo_link_widget_devices")).value_or("")).array();
    };

    ASSERT_TRUE(installation.startBluetoothService());

    // The stamp follows the cache.
    ASSERT_TRUE(installation.runUntilIdle({}, [&] {
        return !cached().isEmpty() && QFile::exists(installation.reloadStamp()) && installation.bluetoothQueries() > 0;
    }));

    JsonFileUserDefaults standard(QFileInfo(installation.standardFile()).path());
    EXPECT_EQ(standard.string(QStringLiteral("vimo_link_device_id")), QString::fromLatin1(kOlderID));
    ASSERT_EQ(cached().size(), 1);
    EXPECT_EQ(cached().first()[QLatin1String("id")].toString(), QString::fromLatin1(kOlderID));
}

} // namespace
} // namespace vimo
