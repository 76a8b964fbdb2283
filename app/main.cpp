#include "app/home/mac_home_window.h"
#include "app/vimo_link_mac_app.h"
#include "platform/console/console.h"
#include "platform/core/build_settings.h"
#include "platform/instance/single_instance.h"
#include "platform/process/dbus_thread.h"
#include "platform/process/heap_policy.h"
#include "platform/process/quit_signals.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Memory that a background job frees serves the next allocation of any thread.
    vimo::useOneHeapForAllThreads();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VimoLink"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(vimo::build::version));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vimo Link"));
    // Closing the window leaves the store, the alerts and the server running; Ctrl+Q quits.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const auto instance = vimo::SingleInstance::forThisUser();
    switch (instance->claim()) {
    case vimo::SingleInstance::Claim::handedOver: return 0;
    case vimo::SingleInstance::Claim::failed: vimo::console::error("app", instance->errorText()); return 1;
    case vimo::SingleInstance::Claim::primary: break;
    }

    // Caught before anything is made that must be cleaned up: a log-out, a service stop or
    // Ctrl+C in a terminal then quits as Ctrl+Q does.
    vimo::QuitSignals quitSignals;
    vimo::startDBusThread();
    vimo::VimoLinkMacApp app;
    QObject::connect(&quitSignals, &vimo::QuitSignals::quitRequested, &app, &vimo::VimoLinkMacApp::quit);
    QObject::connect(
        instance.get(), &vimo::SingleInstance::activationRequested, &app, [&app] { app.window().present(); });
    app.launch();
    return QApplication::exec();
}
