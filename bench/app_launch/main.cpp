// The built application measured from outside, as a person would see it, on a private X server:
// the time from exec to its window's first painted frame, in fresh folders (cold) and in folders
// it has used before (warm), goal under 400 ms; and the CPU time it uses in a minute with its
// window open and in a minute with the window closed, goal about none (heartbeats only).
#include "tests/support/private_desktop.h"
#include "tests/support/process_stat.h"
#include "tests/support/x_display_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace vimo::bench {
namespace {

constexpr int kPatienceMs = 30'000;
constexpr double kLaunchGoalMs = 400;

struct Session {
    test::PrivateDesktop desktop;
    test::XDisplayClient x{desktop.displayName()};
};

// A run of the application in the folders below home, its output dropped.
class Run {
public:
    Run(Session& session, const QString& home) : m_session(session)
    {
        m_process.setProcessEnvironment(session.desktop.environment(home));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Run() { quit(); }

    // Starts the application and returns the milliseconds from exec to its window's first frame
    // with something painted; none when no frame came.
    std::optional<double> startUntilFirstFrame()
    {
        QElapsedTimer clock;
        clock.start();
        m_process.start(QStringLiteral(VIMO_APPLICATION), QStringList());
        if (!m_process.waitForStarted(kPatienceMs))
            return std::nullopt;
        const QDeadlineTimer deadline(kPatienceMs);
        while (!deadline.hasExpired()) {
            if (!m_window)
                m_window = m_session.x.topLevelWindow(m_process.processId());
            // A column from top to bottom: one colour until the first frame, the window's gradient after.
            const QRect place = m_window ? m_session.x.geometry(m_window) : QRect();
            const QRect column(place.width() / 2, 0, 1, place.height());
            if (!place.isEmpty() && !test::isBlank(m_session.x.capture(m_window, column)))
                return double(clock.nsecsElapsed()) / 1e6;
            QThread::usleep(500);
        }
        return std::nullopt;
    }

    qint64 pid() const { return m_process.processId(); }

    // The window closed as a window manager asks; the process stays.
    bool closeWindow()
    {
        m_session.x.requestClose(m_window);
        const QDeadlineTimer deadline(kPatienceMs);
        while (m_session.x.isViewable(m_window) && !deadline.hasExpired())
            QThread::msleep(10);
        return !m_session.x.isViewable(m_window);
    }

    // Ctrl+Q once the shown window has taken the keyboard; the end signal when it is closed.
    void quit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        if (m_window && m_session.x.isViewable(m_window)) {
            const QDeadlineTimer deadline(kPatienceMs);
            while (m_session.x.focusedWindow() != m_window && !deadline.hasExpired())
                QThread::msleep(5);
            m_session.x.pressKey(XK_q, {XK_Control_L});
        }
        if (!m_process.waitForFinished(kPatienceMs)) {
            m_process.terminate();
            if (!m_process.waitForFinished(kPatienceMs))
                m_process.kill();
        }
        m_process.waitForFinished(kPatienceMs);
    }

private:
    Session& m_session;
    QProcess m_process;
    test::XWindowId m_window = 0;
};

double cpuSeconds(qint64 pid)
{
    return test::processStat(pid).value_or(test::ProcessStat{}).cpuSeconds;
}

// Waits (up to 20 s) for a whole second in which the process used no CPU: the start-up is over.
void waitUntilQuiet(qint64 pid)
{
    const QDeadlineTimer deadline(20'000);
    double before = cpuSeconds(pid);
    while (!deadline.hasExpired()) {
        QThread::sleep(1);
        const double now = cpuSeconds(pid);
        if (now == before)
            return;
        before = now;
    }
}

struct IdleReading {
    double cpuSeconds = 0;
    int busySeconds = 0; // seconds in which the process used any CPU at all
};

IdleReading idleFor(qint64 pid, int seconds)
{
    IdleReading reading;
    const double start = cpuSeconds(pid);
    double last = start;
    for (int second = 0; second < seconds; ++second) {
        QThread::sleep(1);
        const double now = cpuSeconds(pid);
        reading.busySeconds += now > last ? 1 : 0;
        last = now;
    }
    reading.cpuSeconds = last - start;
    return reading;
}

void reportLaunches(const char* kind, std::vector<double> times, int wanted)
{
    std::sort(times.begin(), times.end());
    std::printf("%-5s", kind);
    for (double time : times)
        std::printf(" %6.1f", time);
    std::printf("\n");
    if (int(times.size()) < wanted) {
        std::printf("      %d of %d runs showed no painted frame within %d s\n", wanted - int(times.size()), wanted,
                    kPatienceMs / 1000);
    }
    if (times.empty())
        return;
    const size_t half = times.size() / 2;
    const double median = times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
    std::printf("      median %.1f ms, worst %.1f ms (goal < %.0f ms: %s)\n", median, times.back(), kLaunchGoalMs,
                times.back() < kLaunchGoalMs ? "met" : median < kLaunchGoalMs ? "median met, worst over" : "over");
}

void reportIdle(const char* kind, const IdleReading& reading, int seconds)
{
    std::printf("%-14s %.2f s of CPU over %d s; busy in %d of those seconds\n", kind, reading.cpuSeconds, seconds,
                reading.busySeconds);
}

} // namespace
} // namespace vimo::bench

int main(int argc, char* argv[])
{
    using namespace vimo::bench;
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Launch time and idle CPU of VimoLinkMac on a private X server."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Launches of each kind (10)."),
                                        QStringLiteral("count"), QStringLiteral("10"));
    const QCommandLineOption idleOption(QStringLiteral("idle-seconds"),
                                        QStringLiteral("Length of each idle reading (60)."), QStringLiteral("seconds"),
                                        QStringLiteral("60"));
    parser.addOptions({runsOption, idleOption});
    parser.process(application);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int idleSeconds = std::max(1, parser.value(idleOption).toInt());

    Session session;
    if (!session.desktop.isRunning() || !session.x.isOpen()) {
        std::fprintf(stderr, "Xvfb or dbus-daemon could not be started\n");
        return 2;
    }
    std::printf("%s\n\nexec to first painted frame, ms, sorted\n", VIMO_APPLICATION);

    std::vector<double> cold;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        if (const auto time = Run(session, home.path()).startUntilFirstFrame())
            cold.push_back(*time);
    }
    reportLaunches("cold", cold, runs);

    // The warm folders: used once before they are timed.
    QTemporaryDir warmHome;
    Run(session, warmHome.path()).startUntilFirstFrame();
    std::vector<double> warm;
    for (int i = 0; i < runs; ++i) {
        if (const auto time = Run(session, warmHome.path()).startUntilFirstFrame())
            warm.push_back(*time);
    }
    reportLaunches("warm", warm, runs);

    std::printf("\nidle CPU (goal: about none, heartbeats only)\n");
    Run idle(session, warmHome.path());
    if (!idle.startUntilFirstFrame()) {
        std::printf("the window never showed\n");
        return 1;
    }
    waitUntilQuiet(idle.pid());
    reportIdle("window open", idleFor(idle.pid(), idleSeconds), idleSeconds);
    if (!idle.closeWindow()) {
        std::printf("the window did not close\n");
        return 1;
    }
    waitUntilQuiet(idle.pid());
    reportIdle("window closed", idleFor(idle.pid(), idleSeconds), idleSeconds);
    return cold.size() == size_t(runs) && warm.size() == size_t(runs) ? 0 : 1;
}
