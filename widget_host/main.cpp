#include "platform/appearance/portal_appearance.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/core/build_settings.h"
#include "platform/core/paths.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/instance/single_instance.h"
#include "platform/process/dbus_thread.h"
#include "platform/timer/qt_timers.h"
#include "widget_host/host_arguments.h"
#include "widget_host/plugin_loader.h"
#include "widget_host/widget_host.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

namespace {

constexpr std::string_view kArea = "widget";

QString applicationProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/VimoLinkMac"));
    return QFileInfo(beside).isExecutable() ? QFileInfo(beside).canonicalFilePath() : QStringLiteral("VimoLinkMac");
}

int usage(const QString& problem)
{
    vimo::console::error(kArea, problem);
    return 2;
}

// A host started in the same instant as this one may hold the lock a moment before it answers:
// it is given a little while, as a host started later would find it answering.
vimo::SingleInstance::Claim claimPatiently(vimo::SingleInstance& instance)
{
    const QDeadlineTimer patience(5'000);
    vimo::SingleInstance::Claim claim = instance.claim();
    while (claim == vimo::SingleInstance::Claim::failed && !patience.hasExpired()) {
        QThread::msleep(100);
        claim = instance.claim();
    }
    return claim;
}

// Widgets stay whole on the screens there are: a screen unplugged, added or changed in size moves
// them, once Qt has settled its list of screens.
void followScreens(vimo::WidgetHost& host)
{
    const auto follow = [&host](QScreen* screen) {
        QObject::connect(
            screen, &QScreen::availableGeometryChanged, &host, &vimo::WidgetHost::screensChanged, Qt::QueuedConnection);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, &host, [&host, follow](QScreen* screen) {
        follow(screen);
        QMetaObject::invokeMethod(&host, &vimo::WidgetHost::screensChanged, Qt::QueuedConnection);
    });
    QObject::connect(
        qApp, &QGuiApplication::screenRemoved, &host, &vimo::WidgetHost::screensChanged, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    auto parsed = vimo::parseHostArguments(arguments);
    if (auto* problem = std::get_if<QString>(&parsed))
        return usage(*problem);
    const vimo::HostArguments options = std::get<vimo::HostArguments>(std::move(parsed));
    const bool renderMode = options.render.has_value();
    if (renderMode && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Qt reads options of its own from the command line (-plugin among them): it gets none of ours.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("VimoWidgetHost"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QString hostFolder
        = vimo::paths::configDirectory(QString::fromLatin1(vimo::build::bundleId) + QStringLiteral(".WidgetHost"));
    // One host per user session: two would show every widget twice. Asked before the plug-in is
    // loaded, so that a second start does nothing else.
    vimo::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), hostFolder);
    if (!renderMode) {
        switch (claimPatiently(instance)) {
        case vimo::SingleInstance::Claim::primary: break;
        case vimo::SingleInstance::Claim::handedOver:
            vimo::console::warning(kArea, QStringLiteral("The widget host is already running: its gallery is shown."));
            return 0;
        case vimo::SingleInstance::Claim::failed:
            vimo::console::error(
                kArea, QStringLiteral("The widget host is already running. %1").arg(instance.errorText()));
            return 1;
        }
    }

    auto loaded
        = vimo::loadWidgetPlugin(options.pluginPath.isEmpty() ? vimo::defaultWidgetPluginPath() : options.pluginPath);
    if (auto* problem = std::get_if<QString>(&loaded)) {
        vimo::console::error(kArea, *problem);
        return 1;
    }
    vimo::WidgetPlugin& plugin = *std::get<vimo::LoadedWidgetPlugin>(loaded).plugin;
    // Work on the thread pool (the plug-in's own among it) ends before the plug-in goes.
    struct WorkersDone {
        ~WorkersDone() { QThreadPool::globalInstance()->waitForDone(); }
    } workersDone;

    if (options.render) {
        const auto failure = vimo::render(plugin, *options.render);
        if (failure) {
            vimo::console::error(kArea, *failure);
            return 1;
        }
        return 0;
    }

    int status = 0;
    {
        const vimo::SystemClock clock;
        vimo::QtTimers timers;
        vimo::PlacedWidgetStore store(QDir(hostFolder).filePath(QStringLiteral("widgets")));
        {
            vimo::JsonFileUserDefaults oldDomain(hostFolder);
            store.adoptList(oldDomain);
        }
        vimo::startDBusThread();
        vimo::PortalAppearance appearance(QDBusConnection::sessionBus());
        const auto scheme = [&] { return options.scheme.value_or(appearance.colorScheme()); };
        vimo::WidgetHost host(
            {plugin, store, clock, timers, scheme, vimo::paths::appGroupDirectory(), applicationProgram()});
        QObject::connect(&appearance, &vimo::Appearance::colorSchemeChanged, &host, &vimo::WidgetHost::schemeChanged);
        QObject::connect(&instance, &vimo::SingleInstance::activationRequested, &host, &vimo::WidgetHost::showGallery);
        QObject::connect(
            &host, &vimo::WidgetHost::quitRequested, &application, &QApplication::quit, Qt::QueuedConnection);
        followScreens(host);
        if (options.showGallery || host.widgetCount() == 0)
            host.showGallery();
        status = QApplication::exec();
        QThreadPool::globalInstance()->waitForDone();
    }
    return status;
}
