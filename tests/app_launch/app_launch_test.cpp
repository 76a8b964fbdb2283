#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/core/build_settings.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/support/private_bus.h"
#include "tests/support/private_desktop.h"
#include "tests/support/process_stat.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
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
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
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
    // Where the application keeps the cloud of this installation.
    QString cloudFile() const
    {
        return QDir(m_environment.value(QStringLiteral("XDG_DATA_HOME")))
            .filePath(QStringLiteral("VimoLink/cloud.sqlite"));
    }
    QString reloadStamp() const
    {
        return QDir(configHome())
            .filePath(QString::fromLatin1(build::appGroupId) + u'/'
                + QString::fromLatin1(StampFileWidgetCenter::kStampFileName));
    }

    // Starts the application and returns once it waits in its event loop with the identifier
    // stored and `done` holds; it is then stopped. Its main thread asleep does not mean its
    // workers are: what they write is waited for through `done`.
    ::testing::AssertionResult runUntilIdle(
        const QStringList& arguments, const std::function<bool()>& done = [] { return true; }) const
    {
        QProcess application;
        start(application, arguments);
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
            return ::testing::AssertionFailure()
                << "never settled; it printed: " << application.readAllStandardOutput().toStdString();
        return ::testing::AssertionSuccess();
    }

    void start(QProcess& application, const QStringList& arguments = {}) const
    {
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        application.setProcessEnvironment(environment);
        application.start(QStringLiteral(VIMO_APPLICATION), arguments);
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
    ASSERT_TRUE(writeFile(
        installation.standardFile(), QByteArray(R"({"vimo_link_mac_device_id": {"string": ")") + kOlderID + "\"}}"));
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
    ASSERT_TRUE(writeFile(
        installation.standardFile(), QByteArray(R"({"vimo_link_mac_device_id": {"string": ")") + kOlderID + "\"}}"));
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

// What a place on disk holds, to tell whether anything changed it: each entry's name, kind, mode
// and bytes, a folder's entries included.
QStringList footprint(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QString line = QStringLiteral("%1 %2").arg(info.fileName()).arg(int(info.permissions()), 0, 16);
    if (!info.isDir()) {
        QFile file(path);
        return {line + u' '
            + (file.open(QIODevice::ReadOnly)
                    ? QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                    : QStringLiteral("unreadable"))};
    }
    QStringList lines{line + QStringLiteral(" folder")};
    for (const QFileInfo& entry :
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        lines += footprint(entry.filePath());
    return lines;
}

// Starts the application on preferences that cannot be read and expects it to open all the same:
// it answers a second launch, which hands over to it and ends with 0 (a main thread that never
// reaches its event loop answers nobody); it makes no id, so the preferences stay exactly as
// they were; and it ends on SIGTERM, cleanly.
// `before` is the footprint of the preferences' folder as it was made, `unlock` undoes a mode that
// keeps them from being looked at.
void expectItOpensKeepsThePreferencesAndEndsOnSigterm(
    const Installation& installation, const QStringList& before, const std::function<void()>& unlock = {})
{
    const QString folder = QFileInfo(installation.standardFile()).path();
    QProcess application;
    application.setProcessChannelMode(QProcess::MergedChannels);
    installation.start(application);
    ASSERT_TRUE(application.waitForStarted(30'000)) << application.errorString().toStdString();
    QByteArray printed;
    // Said once it holds the instance and has made its store.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            printed += application.readAll();
            return printed.contains("[IDENTITY]") || application.state() == QProcess::NotRunning;
        },
        60'000))
        << printed.toStdString();
    ASSERT_EQ(application.state(), QProcess::Running) << printed.toStdString();

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    installation.start(second);
    ASSERT_TRUE(second.waitForFinished(60'000));
    EXPECT_EQ(second.exitCode(), 0) << "the first one did not answer: " << second.readAll().toStdString();

    ::kill(pid_t(application.processId()), SIGTERM);
    EXPECT_TRUE(application.waitForFinished(30'000)) << "still running after SIGTERM";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
    printed += application.readAll();

    if (unlock)
        unlock();
    QStringList after = footprint(folder);
    // A write it refused may have left the lock file beside the preferences: nothing is in it.
    after.removeIf(
        [](const QString& line) { return line.startsWith(QLatin1String(JsonFileUserDefaults::kLockFileName)); });
    EXPECT_EQ(after.join(u'\n').toStdString(), before.join(u'\n').toStdString()) << printed.toStdString();
    EXPECT_FALSE(printed.contains("moved to")) << printed.toStdString();

    // Nor did a new id reach the cloud: the directory of the user's devices lists nobody.
    SqliteCloudDatabase cloud(installation.cloudFile());
    const QList<CloudFetchResult> directory = test::runTask(cloud.fetchRecords({QStringLiteral("main")}));
    ASSERT_EQ(directory.size(), 1);
    EXPECT_FALSE(std::holds_alternative<CloudRecord>(directory.first().outcome)) << "this computer was uploaded";
}

TEST(ApplicationLaunch, PreferencesThatCannotBeReadKeepNeitherTheWindowShutNorTheEnd)
{
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        {"a file of more than 16 MiB",
            [](const QString& path) {
                QFile big(path);
                return QDir().mkpath(QFileInfo(path).path()) && big.open(QIODevice::WriteOnly)
                    && big.write(
                        R"({"vimo_link_device_id": {"string": "7D3F0C2E-0000-4000-8000-00000000ABCD"}, "pad": {"string": ")")
                    && big.resize(JsonFileUserDefaults::kMaxFileBytes + 1);
            }},
        {"a folder", [](const QString& path) { return QDir().mkpath(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation installation;
        VIMO_REQUIRE_SERVICE(installation.busIsRunning(), "dbus-daemon");
        ASSERT_TRUE(c.make(installation.standardFile()));
        expectItOpensKeepsThePreferencesAndEndsOnSigterm(
            installation, footprint(QFileInfo(installation.standardFile()).path()));
    }
}

// The same where a mode forbids the user to read the file, or to look into its folder.
TEST(ApplicationLaunch, PreferencesTheUserMayNotReadKeepNeitherTheWindowShutNorTheEnd)
{
    if (test::ranAsUnprivilegedChild())
        return;
    for (const bool folderMode : {false, true}) {
        SCOPED_TRACE(folderMode ? "a folder of mode 000" : "a file of mode 000");
        Installation installation;
        VIMO_REQUIRE_SERVICE(installation.busIsRunning(), "dbus-daemon");
        ASSERT_TRUE(writeFile(
            installation.standardFile(), QByteArray(R"({"vimo_link_device_id": {"string": ")") + kOlderID + "\"}}"));
        const QString locked = folderMode ? QFileInfo(installation.standardFile()).path() : installation.standardFile();
        const QFileDevice::Permissions mode = QFileInfo(locked).permissions();
        const QStringList before = footprint(QFileInfo(installation.standardFile()).path());
        ASSERT_TRUE(QFile::setPermissions(locked, {}));
        expectItOpensKeepsThePreferencesAndEndsOnSigterm(
            installation, before, [&] { QFile::setPermissions(locked, mode); });
    }
}

} // namespace
} // namespace vimo
