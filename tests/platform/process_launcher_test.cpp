#include "platform/process/bounded_process_launcher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

namespace vimo {
namespace {

// A bound short enough for tests; the launcher's own is two seconds.
constexpr int kTestTimeoutMs = 300;

class ProcessLauncherTest : public testing::Test {
protected:
    QTemporaryDir dir;

    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + '\n');
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The pid a script wrote before it was given up on.
    pid_t writtenPid() const
    {
        QFile file(dir.filePath(QStringLiteral("pid")));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }
};

TEST_F(ProcessLauncherTest, ReturnsStandardOutputWhateverTheExitCode)
{
    BoundedProcessLauncher launcher(kTestTimeoutMs * 10);
    const struct {
        const char* body;
        QByteArray output;
    } cases[] = {
        {"printf ' -AirPods (id=1)\\t50%%; charging\\n'; exit 3", QByteArray(" -AirPods (id=1)\t50%; charging\n")},
        // More than a pipe holds, on both streams: only a drained pipe lets the child finish.
        {"head -c 300000 /dev/zero | tr '\\0' e; head -c 300000 /dev/zero >&2", QByteArray(300'000, 'e')},
        {"head -c 1000000 /dev/zero >&2; echo done", QByteArray("done\n")},
        {":", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(launcher.run(script(QStringLiteral("child"), c.body), {}), c.output);
    }
}

TEST_F(ProcessLauncherTest, ArgumentsReachTheProgramAsTheyAre)
{
    BoundedProcessLauncher launcher(kTestTimeoutMs * 10);
    const QString echo = script(QStringLiteral("echo-args"), "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    EXPECT_EQ(launcher.run(echo, {QStringLiteral("-g"), QStringLiteral("a b; rm -rf x"), QStringLiteral("$(id)")}),
        QByteArray("[-g][a b; rm -rf x][$(id)]"));
}

TEST_F(ProcessLauncherTest, AMissingProgramIsNoOutput)
{
    BoundedProcessLauncher launcher(kTestTimeoutMs);
    EXPECT_EQ(launcher.run(dir.filePath(QStringLiteral("no-such-program")), {}), std::nullopt);
}

TEST_F(ProcessLauncherTest, AChildThatRunsOnOrFloodsIsKilledAndGivenUpOn)
{
    const char* bodies[] = {
        "echo $$ > pid; echo partial; exec sleep 60", // never ends
        "echo $$ > pid; exec >&-; exec sleep 60",     // closes its output, then never ends
        "echo $$ > pid; exec yes flood",              // never stops writing
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        QFile::remove(dir.filePath(QStringLiteral("pid")));
        BoundedProcessLauncher launcher(kTestTimeoutMs);
        const QString child = script(QStringLiteral("child"), "cd \"$(dirname \"$0\")\"; " + QByteArray(body));
        EXPECT_EQ(launcher.run(child, {}), std::nullopt);
        const pid_t pid = writtenPid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, 0), -1); // gone and reaped, not left running
        EXPECT_EQ(errno, ESRCH);
    }
}

} // namespace
} // namespace vimo
