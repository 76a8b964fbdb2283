#pragma once

#include <QObject>

#include <memory>

namespace vimo {

class MacHomeView;
class MacHomeWindow;

// The application object: it owns the long-lived services of the process (store, alerts, server)
// with the desktop adapters they run on, and the one window. launch() runs the launch-time steps,
// then opens the window; each time the window's content has painted its first frame the services
// are started (again). Members are destroyed in the reverse order of their making.
class VimoLinkMacApp final : public QObject {
    Q_OBJECT
public:
    explicit VimoLinkMacApp(QObject* parent = nullptr);
    ~VimoLinkMacApp() override;

    void launch();
    MacHomeWindow& window();
    // Ctrl+Q and the quit signals: the window goes at once, then the event loop ends and the
    // services are taken down in the reverse order of their making.
    void quit();

private:
    struct Services;

    void applicationDidFinishLaunching();
    void startServices();
    void startRemoteControl();
    void installContent(MacHomeView* content);
    MacHomeView* makeContent();

    std::unique_ptr<Services> m_services;
    std::unique_ptr<MacHomeWindow> m_window;
    bool m_pushHandlerInstalled = false;
};

} // namespace vimo
