#include "platform/appearance/portal_appearance.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/core/build_settings.h"
#include "platform/core/paths.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/instance/single_instance.h"
#include "platform/timer/qt_timers.h"
#include "widget_host/plugin_loader.h"
#include "widget_host/render_command.h"
#include "widget_host/widget_host.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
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

} // namespace

// VimoWidgetHost [--plugin PATH] [--scheme light|dark] [--gallery]
// VimoWidgetHost [--plugin PATH] render --family F --scheme S --request R [...] -o out.png
int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString pluginPath;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--plugin")); at >= 0) {
        if (at + 1 >= arguments.size())
            return usage(QStringLiteral("--plugin needs a path"));
        pluginPath = arguments.takeAt(at + 1);
        arguments.removeAt(at);
    }
    const bool renderMode = !arguments.isEmpty() && arguments.first() == u"render";
    if (renderMode && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Qt reads options of its own from the command line (-plugin among them): it gets none of ours.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("VimoWidgetHost"));
    QApplication::setQuitOnLastWindowClosed(false);

    std::optional<vimo::RenderRequest> renderRequest;
    std::optional<vimo::ColorScheme> forcedScheme;
    bool gallery = false;
    if (renderMode) {
        auto parsed = vimo::parseRenderArguments(arguments.mid(1));
        if (auto* problem = std::get_if<QString>(&parsed))
            return usage(*problem);
        renderRequest = std::get<vimo::RenderRequest>(parsed);
    } else {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == u"--gallery") {
                gallery = true;
            } else if (arguments[i] == u"--scheme" && i + 1 < arguments.size()) {
                const QString value = arguments[++i];
                if (value != u"light" && value != u"dark")
                    return usage(QStringLiteral("Bad value for --scheme: %1").arg(value));
                forcedScheme = value == u"dark" ? vimo::ColorScheme::dark : vimo::ColorScheme::light;
            } else {
                return usage(QStringLiteral("Unknown argument %1").arg(arguments[i]));
            }
        }
    }

    const QString hostFolder =
        vimo::paths::configDirectory(QString::fromLatin1(vimo::build::bundleId) + QStringLiteral(".WidgetHost"));
    // One host per user session: two would show every widget twice. Asked before the plug-in is
    // loaded, so that a second start does nothing else.
    vimo::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), hostFolder);
    if (!renderMode) {
        switch (instance.claim()) {
        case vimo::SingleInstance::Claim::primary: break;
        case vimo::SingleInstance::Claim::handedOver:
            vimo::console::warning(kArea, QStringLiteral("The widget host is already running: its gallery is shown."));
            return 0;
        case vimo::SingleInstance::Claim::failed:
            vimo::console::error(kArea,
                                 QStringLiteral("The widget host is already running. %1").arg(instance.errorText()));
            return 1;
        }
    }

    auto loaded = vimo::loadWidgetPlugin(pluginPath.isEmpty() ? vimo::defaultWidgetPluginPath() : pluginPath);
    if (auto* problem = std::get_if<QString>(&loaded)) {
        vimo::console::error(kArea, *problem);
        return 1;
    }
    vimo::WidgetPlugin& plugin = *std::get<vimo::LoadedWidgetPlugin>(loaded).plugin;
    // Work on the thread pool (the plug-in's own among it) ends before the plug-in goes.
    struct WorkersDone {
        ~WorkersDone() { QThreadPool::globalInstance()->waitForDone(); }
    } workersDone;

    if (renderRequest) {
        const auto failure = vimo::render(plugin, *renderRequest);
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
        vimo::PortalAppearance appearance(QDBusConnection::sessionBus());
        const auto scheme = [&] { return forcedScheme.value_or(appearance.colorScheme()); };
        vimo::WidgetHost host({plugin, store, clock, timers, scheme, vimo::paths::appGroupDirectory(), applicationProgram()});
        QObject::connect(&appearance, &vimo::Appearance::colorSchemeChanged, &host, &vimo::WidgetHost::schemeChanged);
        QObject::connect(&instance, &vimo::SingleInstance::activationRequested, &host, &vimo::WidgetHost::showGallery);
        QObject::connect(&host, &vimo::WidgetHost::quitRequested, &application, &QApplication::quit,
                         Qt::QueuedConnection);
        if (gallery || host.widgetCount() == 0)
            host.showGallery();
        status = QApplication::exec();
        QThreadPool::globalInstance()->waitForDone();
    }
    return status;
}
