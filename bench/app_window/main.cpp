// The built application's home window driven from outside, as a person would, on a private X
// server, with a cloud file of many devices: the CPU time one wheel step costs it (goal at most
// 8 ms at 720 x 820 with 64 devices), and the CPU time of a store update that changes nothing
// (goal: nothing repainted, so little more than the fetch). --app compares another build.
#include "bench/sample_devices.h"
#include "platform/clock/clock.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/support/cloud_seed.h"
#include "tests/support/private_desktop.h"
#include "tests/support/process_stat.h"
#include "tests/support/x_display_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>

namespace vimo::bench {
namespace {

constexpr int kPatienceMs = 30'000;
constexpr double kWheelStepGoalMs = 8;

double cpuSeconds(qint64 pid)
{
    return test::processStat(pid).value_or(test::ProcessStat{}).cpuSeconds;
}

// Waits until the process has used no CPU for quietMs: what it was doing is over.
void waitUntilQuiet(qint64 pid, int quietMs)
{
    const QDeadlineTimer deadline(kPatienceMs);
    double before = cpuSeconds(pid);
    while (!deadline.hasExpired()) {
        QThread::msleep(quietMs);
        const double now = cpuSeconds(pid);
        if (now == before)
            return;
        before = now;
    }
}

int run(const QString& app, int deviceCount, int steps)
{
    test::PrivateDesktop desktop;
    test::XDisplayClient x(desktop.displayName());
    if (!desktop.isRunning() || !x.isOpen()) {
        std::fprintf(stderr, "Xvfb or dbus-daemon could not be started\n");
        return 2;
    }
    QTemporaryDir home;
    const QString cloud = home.filePath(QStringLiteral("cloud.sqlite"));
    const DeviceList devices = recentDevices(deviceCount, SystemClock().now());
    test::writeCloudDevices(cloud, devices);

    QProcess process;
    QProcessEnvironment environment = desktop.environment(home.path());
    environment.insert(QString::fromLatin1(SqliteCloudDatabase::kPathVariable), cloud);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(app, QStringList());
    if (!process.waitForStarted(kPatienceMs))
        return 1;
    const qint64 pid = process.processId();
    test::XWindowId window = 0;
    const QDeadlineTimer shown(kPatienceMs);
    while (!shown.hasExpired() && !(window && x.isViewable(window) && !test::isBlank(x.capture(window)))) {
        window = x.topLevelWindow(pid);
        QThread::msleep(20);
    }
    if (!window) {
        std::printf("the window never showed\n");
        return 1;
    }
    // The devices fetched and drawn, the start-up over.
    QThread::sleep(3);
    waitUntilQuiet(pid, 500);
    const QRect place = x.geometry(window);
    const QPoint middle(place.width() / 2, place.height() / 2);

    std::printf("%s\n%d devices, window %dx%d\n", qPrintable(app), deviceCount, place.width(), place.height());
    for (const int direction : {1, -1}) {
        const double before = cpuSeconds(pid);
        for (int step = 0; step < steps; ++step) {
            x.scroll(window, middle, direction);
            waitUntilQuiet(pid, 60);
        }
        const double perStep = (cpuSeconds(pid) - before) * 1000 / steps;
        std::printf("wheel step %-4s %6.2f ms of CPU (goal <= %.0f ms: %s)\n", direction > 0 ? "down" : "up", perStep,
            kWheelStepGoalMs, perStep <= kWheelStepGoalMs ? "met" : "over");
    }

    // A store update that changes nothing: the same readings written again by another device.
    waitUntilQuiet(pid, 1'000);
    const double idleStart = cpuSeconds(pid);
    QThread::sleep(4);
    const double idle = cpuSeconds(pid) - idleStart;
    const double start = cpuSeconds(pid);
    test::writeCloudDevices(cloud, devices);
    QThread::sleep(4);
    const double update = cpuSeconds(pid) - start;
    std::printf("unchanged update %6.2f ms of CPU over 4 s (the 4 s before: %.2f ms)\n", update * 1000, idle * 1000);

    process.terminate();
    process.waitForFinished(kPatienceMs);
    return 0;
}

} // namespace
} // namespace vimo::bench

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Wheel steps and unchanged updates of VimoLinkMac's window."));
    parser.addHelpOption();
    const QCommandLineOption appOption(QStringLiteral("app"), QStringLiteral("The application to drive."),
        QStringLiteral("path"), QStringLiteral(VIMO_APPLICATION));
    const QCommandLineOption devicesOption(QStringLiteral("devices"), QStringLiteral("Devices in the cloud file (64)."),
        QStringLiteral("count"), QStringLiteral("64"));
    const QCommandLineOption stepsOption(QStringLiteral("steps"), QStringLiteral("Wheel steps each way (20)."),
        QStringLiteral("count"), QStringLiteral("20"));
    parser.addOptions({appOption, devicesOption, stepsOption});
    parser.process(application);
    return vimo::bench::run(parser.value(appOption), std::max(1, parser.value(devicesOption).toInt()),
        std::max(1, parser.value(stepsOption).toInt()));
}
