// Two of the user's computers, each a process of its own with its own folder and host name, share
// their readings through one PostgreSQL server.
#include "platform/cloud/postgres_cloud_database.h"
#include "store/low_battery_alerts.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

namespace vimo {
namespace {

// Generous: a sanitizer build on a busy machine.
constexpr int kPatience = 30'000;

// One computer (tests/two_computers/computer_main.cpp) driven through its standard input.
class Computer {
public:
    Computer(const QString& uri, const QString& folder, const QString& id, const QString& hostName, bool inUse)
        : m_id(id)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(QStringLiteral(VIMO_COMPUTER),
            {uri, folder, id, hostName, inUse ? QStringLiteral("1") : QStringLiteral("0")});
    }

    ~Computer()
    {
        if (::testing::Test::HasFailure())
            std::cout << m_id.toStdString() << " said:\n" << m_lines.join(u'\n').toStdString() << std::endl;
        send(QStringLiteral("quit"));
        if (!m_process.waitForFinished(kPatience))
            m_process.kill();
        m_process.waitForFinished(kPatience);
    }

    // What it said before is passed over by the next waits.
    void send(const QString& command)
    {
        m_taken = m_lines.size();
        m_process.write((command + u'\n').toUtf8());
    }

    // Waits for a line that says exactly this, after the ones already taken.
    bool waitFor(const QString& line)
    {
        const bool seen = QTest::qWaitFor(
            [&] {
                for (; m_taken < m_lines.size(); ++m_taken) {
                    if (m_lines.at(m_taken) == line) {
                        ++m_taken;
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            kPatience);
        if (!seen || m_process.state() == QProcess::NotRunning)
            std::cout << m_id.toStdString() << " never said \"" << line.toStdString() << "\"; it said:\n"
                      << m_lines.join(u'\n').toStdString() << std::endl;
        return seen && m_process.state() != QProcess::NotRunning;
    }

    const QStringList& lines() const { return m_lines; }

private:
    QString m_id;
    QProcess m_process;
    QStringList m_lines;
    qsizetype m_taken = 0;
};

TEST(TwoComputersTest, EachShowsTheOthersBatteryAndTheOneInUseWarnsAboutTheOther)
{
    test::PostgresServer server;
    VIMO_REQUIRE_SERVICE(server.isRunning(), "PostgreSQL: " << server.problem().toStdString());
    const QString uri = server.uri(server.createDatabase());
    QTemporaryDir folders;
    Computer study(
        uri, folders.filePath(QStringLiteral("study")), QStringLiteral("MAC-STUDY"), QStringLiteral("Study"), true);
    Computer kitchen(uri, folders.filePath(QStringLiteral("kitchen")), QStringLiteral("MAC-KITCHEN"),
        QStringLiteral("Kitchen"), false);
    ASSERT_TRUE(study.waitFor(QStringLiteral("ready")));
    ASSERT_TRUE(kitchen.waitFor(QStringLiteral("ready")));

    study.send(QStringLiteral("battery 80"));
    ASSERT_TRUE(study.waitFor(QStringLiteral("synced")));
    kitchen.send(QStringLiteral("battery 90"));
    // Neither computer's timers run by themselves: only the push brings the other's reading.
    ASSERT_TRUE(kitchen.waitFor(QStringLiteral("devices MAC-KITCHEN=90 MAC-STUDY=80")));
    ASSERT_TRUE(study.waitFor(QStringLiteral("devices MAC-KITCHEN=90 MAC-STUDY=80")));

    for (Computer* computer : {&study, &kitchen})
        computer->send(QStringLiteral("advance 6")); // past the pause between two push fetches
    QElapsedTimer change;
    change.start();
    study.send(QStringLiteral("battery 42"));
    ASSERT_TRUE(kitchen.waitFor(QStringLiteral("devices MAC-KITCHEN=90 MAC-STUDY=42")));
    std::cout << "the change reached the other computer after " << change.elapsed() << " ms" << std::endl;
    ASSERT_TRUE(study.waitFor(QStringLiteral("synced")));

    // The study is in use: it marks itself in the shared record, so it is the one that warns.
    study.send(QStringLiteral("ping"));
    PostgresCloudDatabase cloud(uri);
    const auto activeDevice = [&] {
        try {
            const CloudRecord state
                = test::runTask(cloud.fetchRecord(QString::fromLatin1(LowBatteryAlerts::kRecordName)));
            const auto* active = state.valueAs<QString>(QString::fromLatin1(LowBatteryAlerts::kActiveDeviceField));
            return active ? *active : QString();
        } catch (const CloudError&) {
            return QString();
        }
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeDevice() == u"MAC-STUDY"; }, kPatience));

    // Both run low; each sync ends with an evaluation, at most one a minute.
    for (Computer* computer : {&study, &kitchen})
        computer->send(QStringLiteral("advance 61"));
    study.send(QStringLiteral("battery 15"));
    ASSERT_TRUE(study.waitFor(QStringLiteral("synced")));
    study.send(QStringLiteral("advance 61"));
    kitchen.send(QStringLiteral("battery 10"));
    ASSERT_TRUE(kitchen.waitFor(QStringLiteral("synced")));
    ASSERT_TRUE(study.waitFor(QStringLiteral("notified MAC-KITCHEN")));
    EXPECT_FALSE(kitchen.lines().join(u'\n').contains(QStringLiteral("notified")))
        << kitchen.lines().join(u'\n').toStdString();

    // Recorded in the shared record once posted, so that no computer warns about it again.
    const auto alerted = [&] {
        return LowBatteryAlerts::decodeAlerted(
            test::runTask(cloud.fetchRecord(QString::fromLatin1(LowBatteryAlerts::kRecordName))));
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return alerted() == AlertedLevels{{QStringLiteral("MAC-KITCHEN"), 10}};
        },
        kPatience));
}

} // namespace
} // namespace vimo
