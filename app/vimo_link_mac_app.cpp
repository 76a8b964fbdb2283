#include "app/vimo_link_mac_app.h"

#include "app/home/home_content.h"
#include "app/home/launch_at_login_switch.h"
#include "app/home/mac_home_view.h"
#include "app/home/mac_home_window.h"
#include "app/mac_device_details_view.h"
#include "app/store_device_list.h"
#include "model/device_identity.h"
#include "platform/appearance/portal_appearance.h"
#include "platform/audio/pulse_output_volume.h"
#include "platform/bluetooth/bluez_battery_sources.h"
#include "platform/bluetooth/bluez_bluetooth_devices.h"
#include "platform/bluetooth/bluez_connect_notifications.h"
#include "platform/brightness/sysfs_brightness_devices.h"
#include "platform/clock/clock.h"
#include "platform/cloud/open_cloud_database.h"
#include "platform/core/build_settings.h"
#include "platform/core/detached_task.h"
#include "platform/core/paths.h"
#include "platform/crypto/random_source.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/display/compositing_status.h"
#include "platform/feedback/sensory_feedback.h"
#include "platform/host/system_host_info.h"
#include "platform/http/network_http_client.h"
#include "platform/idle/xscreensaver_idle_time.h"
#include "platform/input/xtest_synthetic_input.h"
#include "platform/input_devices/linux_input_device_registry.h"
#include "platform/input_trust/consent_input_trust.h"
#include "platform/input_trust/input_consent_file.h"
#include "platform/keychain/keychain.h"
#include "platform/keychain/keychain_worker.h"
#include "platform/launch/launch_arguments.h"
#include "platform/locale/preferred_languages.h"
#include "platform/login_item/xdg_autostart_login_item.h"
#include "platform/net/avahi_service_advertiser.h"
#include "platform/net/tcp_connection_listener.h"
#include "platform/notifications/freedesktop_notification_center.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/power/combined_power_sources.h"
#include "platform/power/sysfs_power_sources.h"
#include "platform/process/bounded_process_launcher.h"
#include "platform/timer/boot_time_timers.h"
#include "platform/timer/qt_timers.h"
#include "platform/wake/logind_wake_notices.h"
#include "platform/web/web_pages.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "remote/mac_input_controller.h"
#include "remote/mac_remote_server.h"
#include "remote/mac_volume_controller.h"
#include "remote/remote_channel.h"
#include "remote/widgets/input_access_prompt.h"
#include "remote/widgets/mac_remote_card.h"
#include "remote/widgets/mac_volume_hud.h"
#include "settings/mac_diagnostics_view.h"
#include "settings/mac_view_options.h"
#include "store/low_battery_alerts.h"
#include "store/mac_device_store.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace vimo {

// Made in this order, destroyed in the reverse one.
struct VimoLinkMacApp::Services {
    SystemClock clock;
    std::unique_ptr<FileUserDefaultsDomains> domains = FileUserDefaultsDomains::forThisBuild();
    StampFileWidgetCenter widgets{paths::appGroupDirectory()};
    DeviceIdentity identity{domains->standard()};
    QtTimers timers;
    std::shared_ptr<CloudDatabase> cloud = openCloudDatabase();
    FreedesktopNotificationCenter notifications{
        FreedesktopNotificationCenter::sessionBus(), timers, AttachmentFolder::defaultPath()};
    PortalAppearance appearance{QDBusConnection::sessionBus()};
    LowBatteryAlerts alerts{{cloud, notifications, *domains, appearance, clock}};

    QDBusConnection systemBus = QDBusConnection::systemBus();
    BluezObjectManager bluetoothObjects{systemBus, timers};
    SysfsPowerSources ownBatteries{PowerSupplyDirectory(), PowerSupplyScope::computer};
    SysfsPowerSources deviceBatteries{PowerSupplyDirectory(), PowerSupplyScope::device};
    BluezBatterySources bluetoothBatteries{bluetoothObjects};
    CombinedPowerSources accessoryBatteries{{bluetoothBatteries, deviceBatteries}};
    LinuxInputDeviceRegistry registry{bluetoothObjects, PowerSupplyDirectory()};
    BluezBluetoothDevices bluetooth{bluetoothObjects};
    BoundedProcessLauncher launcher;
    SystemHostInfo host;
    XScreenSaverIdleTime idle;
    BluezConnectNotifications connects{systemBus};
    LogindWakeNotices wakes{systemBus};
    // Made before the server: its creation moves the older identifier key the server reads.
    MacDeviceStore store{{*domains, widgets, cloud, QString::fromLatin1(build::cloudContainerId), identity,
        {ownBatteries, host, idle, identity, clock, alerts},
        {registry, bluetooth, accessoryBatteries, launcher, host, clock}, connects, wakes, notifications, alerts,
        timers, clock}};
    StoreDeviceList storeList{store};

    // The remote control, made after the store, whose creation moves the older identifier key.
    BootTimeTimers pairingTimers;
    SystemRandomSource random;
    TcpConnectionListenerFactory listeners{kRemoteSocketOptions, timers};
    AvahiServiceAdvertiser advertiser{systemBus};
    KeychainWorker keychain{[] {
        return openKeychain(QDBusConnection::sessionBus(), paths::dataDirectory() + QStringLiteral("/keychain"));
    }};
    PulseOutputVolume output;
    MacVolumeController volume{output};
    SysfsBrightnessDevices brightness{systemBus};
    XTestSyntheticInput syntheticInput{clock};
    InputConsentFile consent{InputConsentFile::defaultPath()};
    InputAccessPrompt prompt{consent, appearance};
    ConsentInputTrust trust{consent, syntheticInput, [this] { prompt.open(); }};
    MacInputController input{{syntheticInput, trust, brightness, timers}};
    XCompositingStatus compositing;
    MacVolumeHUD hud{{timers, clock, *domains, &compositing}};
    MacRemoteServer remote{{clock, timers, pairingTimers, random, domains->standard(), host, listeners, advertiser,
        keychain, volume, input, hud, store.deviceID(), isScreenshotMode()}};

    // The settings page's outside world.
    NetworkHttpClient http;
    SystemPreferredLanguages languages;
    ClipboardPasteboard pasteboard;
    DesktopWebPages webPages;

    XdgAutostartLoginItem loginItem = XdgAutostartLoginItem::forThisBuild(QCoreApplication::applicationFilePath());
    NoSensoryFeedback feedback;
};

VimoLinkMacApp::VimoLinkMacApp(QObject* parent) : QObject(parent), m_services(std::make_unique<Services>())
{
    m_window = std::make_unique<MacHomeWindow>([this] { return makeContent(); });
    connect(m_window.get(), &MacHomeWindow::contentMade, this, &VimoLinkMacApp::installContent);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), m_window.get());
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &VimoLinkMacApp::quit);
    // Ctrl+W closes the window as its close button does: the application keeps running.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), m_window.get());
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, m_window.get(), &QWidget::close);
    // Preferences that could not be read at creation held this computer's id back, and with it
    // the remote control, which is known by it and keeps its phones in them.
    connect(&m_services->store, &MacDeviceStore::thisComputerKnown, this, [this] {
        if (m_pushHandlerInstalled)
            startRemoteControl();
    });
    // The remote control keeps the display list it aims at until a screen comes, goes or moves.
    const auto displaysChanged = [this] { m_services->input.displaysChanged(); };
    const auto watchScreen = [this, displaysChanged](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, displaysChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watchScreen, displaysChanged](QScreen* screen) {
        watchScreen(screen);
        displaysChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, displaysChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, displaysChanged);
    // A push before the window's content first started the services is dropped.
    connect(m_services->cloud.get(), &CloudDatabase::pushReceived, this, [this] {
        if (m_pushHandlerInstalled)
            m_services->store.handlePush();
    });
}

VimoLinkMacApp::~VimoLinkMacApp()
{
    m_window.reset();
}

MacHomeWindow& VimoLinkMacApp::window()
{
    return *m_window;
}

void VimoLinkMacApp::quit()
{
    m_window->hide();
    QCoreApplication::quit();
}

void VimoLinkMacApp::launch()
{
    applicationDidFinishLaunching();
    m_window->present();
}

void VimoLinkMacApp::applicationDidFinishLaunching()
{
    m_services->store.registerForPushes();
    m_services->alerts.configure();
    // A demo run leaves the user's login items as they were.
    if (!isScreenshotMode())
        enableLaunchAtLoginOnce(m_services->domains->standard(), m_services->loginItem);
}

void VimoLinkMacApp::startServices()
{
    m_pushHandlerInstalled = true;
    m_services->store.start();
    startRemoteControl();
}

void VimoLinkMacApp::startRemoteControl()
{
    Services& s = *m_services;
    if (!s.store.knowsThisComputer())
        return;
    s.remote.setHostID(s.store.deviceID());
    s.remote.start();
}

MacHomeView* VimoLinkMacApp::makeContent()
{
    Services& s = *m_services;
    MacHomeView::Neighbours neighbours;
    neighbours.homeData = [&s](const QString& order) {
        return HomeData{s.store.thisMac(), s.store.mainDevices(order), s.store.otherAccessories(order),
            s.store.statusText(), s.store.isSyncing(), !s.store.problem().isEmpty()};
    };
    neighbours.actions
        = {[&s] { s.store.sync(true); }, [&s](const DeviceSnapshot& device) { s.store.removeDevice(device); }};
    neighbours.makeDetails = [&s](const QString& id, std::function<void()> onClose) -> QWidget* {
        return new MacDeviceDetailsView(s.storeList, *s.domains, s.appearance, s.clock, id, std::move(onClose));
    };
    neighbours.makeDiagnostics = [&s](std::function<void()> onClose, std::function<void()> onReorder) -> QWidget* {
        const MacUpdateChecker::Sources updates{s.http, s.languages, QString::fromLatin1(build::updateSite),
            QString::fromLatin1(build::version), QString::fromLatin1(build::buildNumber)};
        return new MacDiagnosticsView(
            {s.store, s.remote, *s.domains, s.appearance, s.timers, s.clock, s.host, s.pasteboard, s.webPages, updates},
            std::move(onClose), std::move(onReorder));
    };
    neighbours.makeRemoteCard = [&s]() -> QWidget* {
        return new MacRemoteCard({s.remote, s.input, *s.domains, s.appearance, s.timers, s.clock});
    };
    neighbours.makeViewOptions = [&s](std::function<void()> onReorder) -> QWidget* {
        return new MacViewOptions(*s.domains, s.appearance, std::move(onReorder));
    };
    return new MacHomeView(
        {*s.domains, s.appearance, s.clock, s.feedback, s.loginItem, s.widgets}, std::move(neighbours));
}

void VimoLinkMacApp::installContent(MacHomeView* content)
{
    QPointer<MacHomeView> view(content);
    const auto refresh = [view] {
        if (view)
            view->scheduleRefresh();
    };
    MacDeviceStore& store = m_services->store;
    connect(&store, &MacDeviceStore::devicesChanged, content, refresh);
    connect(&store, &DeviceStoreStatus::statusTextChanged, content, refresh);
    connect(&store, &DeviceStoreStatus::isSyncingChanged, content, refresh);
    connect(content, &MacHomeView::firstFrameShown, this, &VimoLinkMacApp::startServices);
}

} // namespace vimo
