#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vimo {
namespace {

constexpr char kFolderVariable[] = "VIMO_TEST_INSTANCE_FOLDER";
constexpr char kKeyVariable[] = "VIMO_TEST_INSTANCE_KEY";

// A second launch is another process: the test program runs this test alone, in a child.
TEST(SingleInstanceChild, ClaimsAndExitsWithTheOutcome)
{
    if (!qEnvironmentVariableIsSet(kFolderVariable))
        GTEST_SKIP() << "runs only as the second launch of another test";
    SingleInstance instance(qEnvironmentVariable(kFolderVariable), qEnvironmentVariable(kKeyVariable));
    std::exit(int(instance.claim(std::chrono::milliseconds(2000))));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;

    // Starts a second launch and serves the event loop until it ends.
    int secondLaunch(const QString& key)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFolderVariable), runtime.path());
        environment.insert(QString::fromLatin1(kKeyVariable), key);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SingleInstanceChild.*")});
        EXPECT_TRUE(child.waitForStarted(10'000));
        while (child.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }
};

TEST_F(SingleInstanceTest, ASecondLaunchWithTheSameKeyIsHandedOverAndShowsTheFirst)
{
    SingleInstance first(runtime.path(), QStringLiteral("/home/a/.config/app"));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QSignalSpy shown(&first, &SingleInstance::activationRequested);

    EXPECT_EQ(secondLaunch(QStringLiteral("/home/a/.config/app")), int(SingleInstance::Claim::handedOver));
    EXPECT_TRUE(shown.count() == 1 || shown.wait(2000));
    EXPECT_EQ(shown.count(), 1);

    // Another preferences folder is another instance.
    EXPECT_EQ(secondLaunch(QStringLiteral("/home/b/.config/app")), int(SingleInstance::Claim::primary));
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(SingleInstanceTest, AnInstanceThatDoesNotAnswerMakesTheSecondLaunchFail)
{
    SingleInstance first(runtime.path(), QStringLiteral("key"));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    // The first instance is hung: its socket is gone, the lock stays.
    QFile::remove(first.socketPath());
    EXPECT_EQ(secondLaunch(QStringLiteral("key")), int(SingleInstance::Claim::failed));
}

TEST_F(SingleInstanceTest, AStaleSocketFromAKilledInstanceIsReplaced)
{
    SingleInstance instance(runtime.path(), QStringLiteral("key"));
    {
        // What a killed process leaves behind: a socket file that nobody listens on. (Its lock is
        // stale once the process is gone, which the lock file itself detects.)
        QFile leftover(instance.socketPath());
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::primary);
    EXPECT_TRUE(instance.errorText().isEmpty()) << instance.errorText().toStdString();
    QSignalSpy shown(&instance, &SingleInstance::activationRequested);
    EXPECT_EQ(secondLaunch(QStringLiteral("key")), int(SingleInstance::Claim::handedOver));
    EXPECT_TRUE(shown.count() == 1 || shown.wait(2000));
}

// Another process of the same user may connect and send anything: only a short line in a short
// time is read, the rest drops the client.
TEST_F(SingleInstanceTest, AClientPastTheLineOrTimeLimitIsDroppedUnanswered)
{
    const struct {
        const char* name;
        QByteArray sent;
        bool shown;
    } cases[] = {
        {"the request", "show\n", true},
        {"an endless line", QByteArray(1 << 20, 'x'), false},
        {"a line longer than a request may be", QByteArray(SingleInstance::kRequestLimit, 'x') + '\n', false},
        {"nothing at all", QByteArray(), false},
        {"half a request", "sho", false},
    };
    SingleInstance instance(runtime.path(), QStringLiteral("key"), nullptr, std::chrono::milliseconds(200));
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::primary);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy shown(&instance, &SingleInstance::activationRequested);
        QLocalSocket client;
        QSignalSpy dropped(&client, &QLocalSocket::disconnected);
        client.connectToServer(instance.socketPath());
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(c.sent);
        EXPECT_TRUE(dropped.wait(5000)) << "still connected";
        EXPECT_EQ(shown.count(), c.shown ? 1 : 0);
        EXPECT_EQ(client.readAll() == "shown\n", c.shown);
    }
}

} // namespace
} // namespace vimo
