#include "app/home/mac_home_view.h"

#include "app/home/home_painting.h"
#include "app/home/home_scroll_area.h"
#include "app/home/launch_at_login_switch.h"
#include "app/home/painted_button.h"
#include "app/home/screen_host.h"
#include "app/home/view_options_popover.h"
#include "model/accessory_type_overrides.h"
#include "model/device_order.h"
#include "model/look_keys.h"
#include "model/widget_cache_service.h"
#include "platform/clock/clock.h"
#include "platform/defaults/user_defaults.h"
#include "platform/process/heap_policy.h"
#include "ui_kit/blurred_shadow.h"
#include "ui_kit/look_settings.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace vimo {
namespace {

constexpr int kBackgroundKeepMs = 2000;

bool isMirroredLookKey(const QString& key)
{
    return key == QLatin1StringView(kCardStyleKey) || key == QLatin1StringView(kIndicatorKey)
        || key == QLatin1StringView(kPaletteKey);
}

} // namespace

MacHomeView::MacHomeView(Services services, Neighbours neighbours, QWidget* parent)
    : QWidget(parent), m_services(services), m_neighbours(std::move(neighbours))
{
    setMinimumWidth(520);
    // The background covers every pixel, so the window under it need not be filled first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Scrolling repaints the background many times a second; a window at rest needs no copy of it.
    m_backgroundRelease.setSingleShot(true);
    m_backgroundRelease.setInterval(kBackgroundKeepMs);
    connect(&m_backgroundRelease, &QTimer::timeout, this, [this] {
        m_background.release();
        // At rest the pictures of the cards kept ready out of view and the glows of the cards
        // scrolled past are dropped, and the memory that scrolling freed goes back to the system.
        if (m_home)
            m_home->releasePicturesOutOfView();
        releaseBlurredShadows();
        returnFreedHeapPages();
    });
    m_model = std::make_unique<MacHomeViewModel>(m_services.domains.standard(), m_services.feedback,
        m_neighbours.actions, [this](double seconds, const std::function<void()>& change) {
            if (seconds >= MacHomeViewModel::kScreenSwitchSeconds)
                m_animateNextSwitch = true;
            else
                m_nextMotion = Motion::easeInOut(seconds);
            change();
        });
    // A dragged card's neighbours make way on the reorder spring.
    m_model->setReorderAnimation([this](const ReorderSpring& spring, const std::function<bool()>& move) {
        m_nextMotion = Motion::spring(spring);
        // A move that saved nothing moved nothing: the next redraw (a store update) must not glide.
        if (!move())
            m_nextMotion.reset();
    });
    m_launchSwitch = std::make_unique<LaunchAtLoginSwitch>(m_services.loginItem);
    m_host = new ScreenHost(this);

    connect(m_model.get(), &MacHomeViewModel::changed, this, &MacHomeView::scheduleRefresh);
    connect(&m_services.domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (isMirroredLookKey(key))
            mirrorLookToWidget();
        scheduleRefresh();
    });
    if (UserDefaults* appGroup = m_services.domains.appGroup()) {
        connect(appGroup, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1StringView(AccessoryTypeOverrides::kKey) && m_home)
                m_home->rebuildGrids();
            scheduleRefresh();
        });
    }
    connect(&m_services.appearance, &Appearance::colorSchemeChanged, this, &MacHomeView::scheduleRefresh);

    mirrorLookToWidget();
    showScreen(false);
    refresh();
}

MacHomeView::~MacHomeView() = default;

HomeContent* MacHomeView::homeContent() const
{
    return m_home;
}

QWidget* MacHomeView::currentScreen() const
{
    return m_host->screen();
}

void MacHomeView::mirrorLookToWidget()
{
    WidgetCacheService(m_services.domains, m_services.widgets).syncLook();
}

void MacHomeView::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

QWidget* MacHomeView::makeHomeScreen()
{
    auto* scroll = new HomeScrollArea(m_services.appearance);
    auto* content = new HomeContent(*m_model, *m_launchSwitch);
    content->setAttribute(Qt::WA_TranslucentBackground);
    if (m_neighbours.makeRemoteCard)
        content->setRemoteCard(m_neighbours.makeRemoteCard());
    connect(&content->viewPill(), &QAbstractButton::clicked, this, &MacHomeView::updateViewOptionsPopover);
    scroll->setWidget(content);
    // setWidget() turns the fill on; the window's gradient and glows show through. (A style sheet
    // would do it too, at the price of its rules kept for every card of the content.)
    content->setAutoFillBackground(false);
    m_home = content;
    return scroll;
}

void MacHomeView::showScreen(bool animated)
{
    using Screen = MacHomeViewModel::Screen;
    Screen wanted = m_model->screen();
    QWidget* next = nullptr;
    if (wanted == Screen::details && m_neighbours.makeDetails) {
        QPointer<MacHomeViewModel> model(m_model.get());
        next = m_neighbours.makeDetails(*m_model->selectedDeviceID(), [model] {
            if (model)
                model->closeDetails();
        });
    } else if (wanted == Screen::diagnostics && m_neighbours.makeDiagnostics) {
        QPointer<MacHomeViewModel> model(m_model.get());
        next = m_neighbours.makeDiagnostics(
            [model] {
                if (model)
                    model->setShowDiagnostics(false);
            },
            [model] {
                if (model)
                    model->reorderFromDiagnostics();
            });
    }
    if (next) {
        m_home = nullptr;
    } else {
        wanted = Screen::home;
        next = makeHomeScreen();
    }
    m_shownScreen = wanted;
    m_host->setScreen(next, wanted == Screen::home ? ScreenHost::Edge::leading : ScreenHost::Edge::trailing, animated);
}

void MacHomeView::updateViewOptionsPopover()
{
    if (!m_model->showViewOptions() || !m_home || !m_neighbours.makeViewOptions) {
        if (m_popover)
            m_popover->close();
        return;
    }
    if (m_popover)
        return;
    QPointer<MacHomeViewModel> model(m_model.get());
    QWidget* options = m_neighbours.makeViewOptions([model] {
        if (model)
            model->reorderFromOptions();
    });
    auto* popover = new ViewOptionsPopover(
        options, m_services.appearance,
        [model] {
            if (model)
                model->setViewOptionsShown(false);
        },
        this);
    const QWidget& pill = m_home->viewPill();
    popover->placeFor(QRect(pill.mapToGlobal(QPoint(0, 0)), pill.size()));
    popover->show();
    m_popover = popover;
}

void MacHomeView::refresh()
{
    m_refreshQueued = false;
    if (m_model->screen() != m_shownScreen)
        showScreen(std::exchange(m_animateNextSwitch, false));
    m_animateNextSwitch = false;
    const std::optional<Motion> motion = std::exchange(m_nextMotion, std::nullopt);
    updateViewOptionsPopover();
    if (m_home && m_neighbours.homeData) {
        const QString order
            = m_services.domains.standard().string(QString::fromLatin1(kSavedDeviceOrderKey)).value_or(QString());
        m_home->setData(m_neighbours.homeData(order),
            HomeLook::read(m_services.domains, m_services.appearance, m_services.clock.now()), motion);
    }
    // The background alone follows the look here; repainting it would repaint every card on it.
    const std::pair background{currentPalette(m_services.domains), m_services.appearance.colorScheme()};
    if (background != m_paintedBackground) {
        m_paintedBackground = background;
        update();
    }
}

void MacHomeView::resizeEvent(QResizeEvent*)
{
    m_host->setGeometry(rect());
}

void MacHomeView::hideEvent(QHideEvent*)
{
    m_backgroundRelease.stop();
    m_background.release();
}

void MacHomeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    m_paintedBackground = {currentPalette(m_services.domains), m_services.appearance.colorScheme()};
    m_background.paint(
        painter, event->rect(), size(), devicePixelRatioF(), m_paintedBackground->first, m_paintedBackground->second);
    m_backgroundRelease.start();
    if (!m_firstFrameReported) {
        m_firstFrameReported = true;
        QTimer::singleShot(0, this, &MacHomeView::firstFrameShown);
    }
}

} // namespace vimo
