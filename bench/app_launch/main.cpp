// The built application measured from outside, as a person would see it, on a private X server:
// the time from exec to its window's first painted frame, in fresh folders (cold) and in folders
// it has used before (warm), goal under 400 ms; and the CPU time it uses in a minute with its
// window open and in a minute with the window closed, goal about none (heartbeats only). The
// launches are timed again with 100 and 1,000 saved devices (also in the cloud file), each with
// the memory the process holds at rest once it has shown them all (goal at most 60 MiB), and
// again at rest after the wheel went through the whole grid, once resting in its middle and once
// back at its top (goal at most 6 MiB more than after the launch wherever it rests, and at most
// 60 MiB). A missed memory goal fails the run.
#include "bench/sample_devices.h"
#include "model/device_persistence.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/core/build_settings.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "tests/support/cloud_seed.h"
#include "tests/support/private_desktop.h"
#include "tests/support/process_stat.h"
#include "tests/support/x_display_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vimo::bench {
namespace {

constexpr int kPatienceMs = 30'000;
constexpr double kLaunchGoalMs = 400;
// At rest, with the window open and with it closed.
constexpr double kIdleGoalMsPerMinute = 30;
constexpr int kSavedDeviceCounts[] = {100, 1'000};
constexpr double kRestingMemoryGoalMiB = 60;
constexpr double kScrolledMemoryGrowthGoalMiB = 6;

struct Launch {
    double mappedMs = 0;
    double paintedMs = 0;
};

double milliseconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

struct Session {
    test::PrivateDesktop desktop;
    test::XDisplayClient x{desktop.displayName()};
};

QString cloudFile(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("cloud.sqlite"));
}

// The folders below home as the application leaves them after it has shown count devices: saved
// in its preferences, and in the cloud file that the run reads (so the first fetch keeps them).
void saveDevices(const Session& session, const QString& home, int count)
{
    const DeviceList devices = recentDevices(count, SystemClock().now());
    const QDir config(session.desktop.environment(home).value(QStringLiteral("XDG_CONFIG_HOME")));
    FileUserDefaultsDomains domains(
        config.filePath(QString::fromLatin1(build::bundleId)), config.filePath(QString::fromLatin1(build::appGroupId)));
    DevicePersistence(domains.standard()).save(devices);
    test::writeCloudDevices(cloudFile(home), devices);
}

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

// Quiet, then longer than the window keeps what it drew after its last frame (2 s): at rest.
void waitUntilAtRest(qint64 pid)
{
    waitUntilQuiet(pid);
    QThread::sleep(3);
}

// A run of the application in the folders below home, its output dropped.
class Run {
public:
    Run(Session& session, const QString& home) : m_session(session)
    {
        QProcessEnvironment environment = session.desktop.environment(home);
        environment.insert(QString::fromLatin1(SqliteCloudDatabase::kPathVariable), cloudFile(home));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Run() { quit(); }

    // Starts the application and returns the times from exec to its window's first appearance
    // and to its first frame with something painted; none when no frame came.
    std::optional<Launch> startUntilFirstFrame()
    {
        QElapsedTimer clock;
        clock.start();
        m_process.start(QStringLiteral(VIMO_APPLICATION), QStringList());
        if (!m_process.waitForStarted(kPatienceMs))
            return std::nullopt;
        std::optional<double> mapped;
        const QDeadlineTimer deadline(kPatienceMs);
        while (!deadline.hasExpired()) {
            if (!m_window)
                m_window = m_session.x.topLevelWindow(m_process.processId());
            if (m_window && !mapped && m_session.x.isViewable(m_window))
                mapped = milliseconds(clock);
            // A column from top to bottom: one colour until the first frame, the window's gradient after.
            const QRect place = mapped ? m_session.x.geometry(m_window) : QRect();
            const QRect column(place.width() / 2, 0, 1, place.height());
            if (!place.isEmpty() && !test::isBlank(m_session.x.capture(m_window, column)))
                return Launch{*mapped, milliseconds(clock)};
            QThread::usleep(500);
        }
        return std::nullopt;
    }

    qint64 pid() const { return m_process.processId(); }

    // The wheel turned over the window's middle, five clicks at a time as a person would: clicks
    // down (a negative number: up). How long it took until the process was quiet, in ms.
    double wheel(int clicks)
    {
        const QRect place = m_session.x.geometry(m_window);
        const QPoint middle(place.width() / 2, place.height() / 2);
        const int turn = clicks > 0 ? 5 : -5;
        QElapsedTimer clock;
        clock.start();
        for (int done = 0; done < std::abs(clicks); done += 5) {
            m_session.x.scroll(m_window, middle, turn);
            QThread::msleep(15);
        }
        waitUntilQuiet(pid());
        return milliseconds(clock);
    }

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

void reportLaunches(const char* kind, const std::vector<Launch>& launches, int wanted)
{
    std::vector<double> painted;
    std::vector<double> mapped;
    for (const Launch& launch : launches) {
        painted.push_back(launch.paintedMs);
        mapped.push_back(launch.mappedMs);
    }
    std::sort(painted.begin(), painted.end());
    std::printf("%-5s", kind);
    for (double time : painted)
        std::printf(" %6.1f", time);
    std::printf("\n");
    if (int(launches.size()) < wanted) {
        std::printf("      %d of %d runs showed no painted frame within %d s\n", wanted - int(launches.size()), wanted,
            kPatienceMs / 1000);
    }
    if (launches.empty())
        return;
    const double middle = median(painted);
    std::printf("      median %.1f ms, worst %.1f ms (goal < %.0f ms: %s); window mapped after %.1f ms (median)\n",
        middle, painted.back(), kLaunchGoalMs,
        painted.back() < kLaunchGoalMs ? "met"
            : middle < kLaunchGoalMs   ? "median met, worst over"
                                       : "over",
        median(mapped));
}

struct MemoryReading {
    double mib = 0;
    bool met = false;
};

// The memory held at rest, and whether it is within the goal.
MemoryReading reportMemory(qint64 pid, const char* when = "")
{
    const double mib = double(test::residentBytes(pid).value_or(0)) / (1024 * 1024);
    const bool met = mib <= kRestingMemoryGoalMiB;
    std::printf("memory at rest%s %.1f MiB resident (goal <= %.0f MiB: %s)\n", when, mib, kRestingMemoryGoalMiB,
        met ? "met" : "over");
    return {mib, met};
}

// The memory at rest after scrolling, against the memory after the launch; whether both goals
// were met.
bool reportScrolledMemory(qint64 pid, const char* where, double launched, int clicks, double wheeledMs)
{
    const std::string when = std::string(" after wheeling through the grid, resting ") + where + ",";
    const MemoryReading scrolled = reportMemory(pid, when.c_str());
    const double growth = scrolled.mib - launched;
    const bool met = growth <= kScrolledMemoryGrowthGoalMiB && scrolled.met;
    std::printf("      %d clicks in %.0f ms; %.1f MiB more than after the launch (goal <= %.0f MiB: %s)\n", clicks,
        wheeledMs, growth, kScrolledMemoryGrowthGoalMiB, growth <= kScrolledMemoryGrowthGoalMiB ? "met" : "over");
    return met;
}

struct SavedDevicesResult {
    bool allShown = false;
    bool memoryMet = false;
};

// Launches in fresh folders and in used ones, each with count saved devices; then the memory held
// at rest after a launch, and after scrolling with the list resting in its middle and at its top.
SavedDevicesResult measureSavedDevices(Session& session, int count, int runs)
{
    std::printf("\n%d saved devices\n", count);
    std::vector<Launch> cold;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        saveDevices(session, home.path(), count);
        if (const auto launch = Run(session, home.path()).startUntilFirstFrame())
            cold.push_back(*launch);
    }
    reportLaunches("cold", cold, runs);

    QTemporaryDir warmHome;
    saveDevices(session, warmHome.path(), count);
    Run(session, warmHome.path()).startUntilFirstFrame();
    std::vector<Launch> warm;
    for (int i = 0; i < runs; ++i) {
        if (const auto launch = Run(session, warmHome.path()).startUntilFirstFrame())
            warm.push_back(*launch);
    }
    reportLaunches("warm", warm, runs);

    const bool allShown = cold.size() == size_t(runs) && warm.size() == size_t(runs);
    Run resting(session, warmHome.path());
    if (!resting.startUntilFirstFrame())
        return {false, false};
    waitUntilAtRest(resting.pid());
    const MemoryReading launched = reportMemory(resting.pid());
    // A wheel click scrolls 60 points and a device takes about 63 of the grid's height (three tiles
    // of 188 to a row): down through all of it (more clicks than it needs), then up about half of
    // it to rest in its middle, then up to its top.
    const int through = count * 3 / 2;
    const int toMiddle = count / 2;
    const double downMs = resting.wheel(through);
    const double middleMs = resting.wheel(-toMiddle);
    waitUntilAtRest(resting.pid());
    const bool middleMet
        = reportScrolledMemory(resting.pid(), "in its middle", launched.mib, through + toMiddle, downMs + middleMs);
    const double topMs = resting.wheel(-through);
    waitUntilAtRest(resting.pid());
    const bool topMet = reportScrolledMemory(resting.pid(), "at its top", launched.mib, through, topMs);
    return {allShown, launched.met && middleMet && topMet};
}

void reportIdle(const char* kind, const IdleReading& reading, int seconds)
{
    const double perMinuteMs = reading.cpuSeconds * 1000 * 60 / seconds;
    std::printf("%-14s %.1f ms of CPU a minute (goal <= %.0f ms: %s); %.3f s over %d s, busy in %d of those seconds\n",
        kind, perMinuteMs, kIdleGoalMsPerMinute, perMinuteMs <= kIdleGoalMsPerMinute ? "met" : "over",
        reading.cpuSeconds, seconds, reading.busySeconds);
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
        QStringLiteral("Length of each idle reading (60)."), QStringLiteral("seconds"), QStringLiteral("60"));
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

    std::vector<Launch> cold;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        if (const auto launch = Run(session, home.path()).startUntilFirstFrame())
            cold.push_back(*launch);
    }
    reportLaunches("cold", cold, runs);

    // The warm folders: used once before they are timed.
    QTemporaryDir warmHome;
    Run(session, warmHome.path()).startUntilFirstFrame();
    std::vector<Launch> warm;
    for (int i = 0; i < runs; ++i) {
        if (const auto launch = Run(session, warmHome.path()).startUntilFirstFrame())
            warm.push_back(*launch);
    }
    reportLaunches("warm", warm, runs);

    bool allShown = cold.size() == size_t(runs) && warm.size() == size_t(runs);
    bool memoryMet = true;
    for (const int count : kSavedDeviceCounts) {
        const SavedDevicesResult result = measureSavedDevices(session, count, runs);
        allShown = result.allShown && allShown;
        memoryMet = result.memoryMet && memoryMet;
    }

    std::printf("\nidle CPU at rest, no phone connected\n");
    Run idle(session, warmHome.path());
    if (!idle.startUntilFirstFrame()) {
        std::printf("the window never showed\n");
        return 1;
    }
    waitUntilQuiet(idle.pid());
    memoryMet = reportMemory(idle.pid()).met && memoryMet;
    reportIdle("window open", idleFor(idle.pid(), idleSeconds), idleSeconds);
    if (!idle.closeWindow()) {
        std::printf("the window did not close\n");
        return 1;
    }
    waitUntilQuiet(idle.pid());
    reportIdle("window closed", idleFor(idle.pid(), idleSeconds), idleSeconds);
    if (!memoryMet)
        std::printf("\na memory goal was missed\n");
    return allShown && memoryMet ? 0 : 1;
}
