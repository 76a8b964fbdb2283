#pragma once

#include "tests/support/child_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace vimo::test {

// A PulseAudio daemon of the test's own with one null sink "vimo_test", in a fresh private folder
// with a short path (socket paths stop at 108 bytes), so parallel test programs never meet. It
// never quits when idle, and ends with the test process. Header-only: the benchmarks use it too.
class PulseServer {
public:
    PulseServer() : m_dir(QStringLiteral("/tmp/vimo-pa-XXXXXX"))
    {
        if (!m_dir.isValid()
            || !QFile::setPermissions(
                m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return;
        start();
    }

    ~PulseServer() { stop(); }

    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool isRunning() const { return m_running; }
    QByteArray address() const { return QByteArrayLiteral("unix:") + socketPath().toLocal8Bit(); }

    // Starts the daemon (again, after stop()) at the same address; true once it takes connections.
    bool start()
    {
        // A daemon that was killed leaves its socket behind, which would look like a live one.
        QFile::remove(socketPath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
            environment.insert(QString::fromLatin1(name), m_dir.path());
        environment.remove(QStringLiteral("PULSE_SERVER"));
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.setStandardErrorFile(m_dir.filePath(QStringLiteral("daemon.log")));
        // SIGKILL: a daemon that pause() stopped would hold on to any other signal.
        endWithThisProcess(m_daemon, SIGKILL);
        // The sink loads before the socket appears, so a connection always finds it.
        m_daemon.start(QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=vimo_test"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix socket=") + socketPath()
                    + QStringLiteral(" auth-anonymous=1")});
        if (!m_daemon.waitForStarted(5'000))
            return false;
        // Waiting on the daemon itself, so one that exits (or cannot start) is given up at once.
        const QDeadlineTimer deadline(5'000);
        while (!deadline.hasExpired()) {
            if (QFileInfo(socketPath()).exists()) {
                m_running = true;
                return true;
            }
            if (m_daemon.waitForFinished(10))
                return false;
        }
        return false;
    }

    // Kills the daemon, as a crash would; its clients' connections are closed once this returns.
    void stop()
    {
        resume();
        m_daemon.kill();
        m_daemon.waitForFinished(3'000);
        m_running = false;
    }

    // Runs pactl against this daemon; true when it succeeded.
    bool pactl(const QStringList& arguments, QByteArray* output = nullptr) const
    {
        QProcess run;
        run.start(
            QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), QString::fromLocal8Bit(address())} + arguments);
        if (!run.waitForFinished(10'000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            return false;
        if (output)
            *output = run.readAllStandardOutput();
        return true;
    }

    // A hung server: the daemon stops answering until resume().
    void pause() { signal(SIGSTOP); }
    void resume() { signal(SIGCONT); }

private:
    void signal(int number)
    {
        if (m_daemon.processId() > 0) // never 0: that would reach the whole process group
            ::kill(pid_t(m_daemon.processId()), number);
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("native")); }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace vimo::test
