#include "platform/core/build_settings.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/support/process_stat.h"

#include <gtest/gtest.h>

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

// One installation in private folders: the application sees these as the user's stores.
class Installation {
public:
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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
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
    QString configHome() const { return m_home.filePath(QStringLiteral("config")); }
    QString domainFile(const QString& domain) const
    {
        return QDir(configHome()).filePath(domain + u'/' + QString::fromLatin1(JsonFileUserDefaults::kFileName));
    }

    QTemporaryDir m_home;
};

TEST(ApplicationLaunch, ScreenshotModeKeepsTheOlderIdentifierAndWritesNoWidgetCache)
{
    Installation installation;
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

// The same start without the flag does write the cache, with this computer's first reading.
TEST(ApplicationLaunch, ANormalStartCopiesTheOlderIdentifierAndWritesTheWidgetCache)
{
    Installation installation;
    ASSERT_TRUE(writeFile(installation.standardFile(),
                          QByteArray(R"({"vimo_link_mac_device_id": {"string": ")") + kOlderID + "\"}}"));
    const auto cached = [&] {
        JsonFileUserDefaults shared(QFileInfo(installation.appGroupFile()).path());
        return QJsonDocument::fromJson(shared.data(QStringLiteral("vimo_link_widget_devices")).value_or("")).array();
    };

    // The stamp follows the cache.
    ASSERT_TRUE(installation.runUntilIdle(
        {}, [&] { return !cached().isEmpty() && QFile::exists(installation.reloadStamp()); }));

    JsonFileUserDefaults standard(QFileInfo(installation.standardFile()).path());
    EXPECT_EQ(standard.string(QStringLiteral("vimo_link_device_id")), QString::fromLatin1(kOlderID));
    ASSERT_EQ(cached().size(), 1);
    EXPECT_EQ(cached().first()[QLatin1String("id")].toString(), QString::fromLatin1(kOlderID));
}

} // namespace
} // namespace vimo
