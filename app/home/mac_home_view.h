#pragma once

#include "app/home/home_content.h"
#include "app/home/home_motion.h"
#include "app/home/home_painting.h"
#include "app/home/mac_home_view_model.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vimo {

class Appearance;
class Clock;
class LaunchAtLoginSwitch;
class LoginItemService;
class ScreenHost;
class SensoryFeedback;
class UserDefaultsDomains;
class WidgetCenter;

// The whole content of the window: the background, and one screen over it (a device's details,
// the settings page, or the scrolling home content). Made when the window opens and destroyed
// when it closes, so its state starts afresh. Store, settings and appearance changes redraw it,
// coalesced to one redraw per turn of the event loop.
class MacHomeView final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        UserDefaultsDomains& domains;
        Appearance& appearance;
        const Clock& clock;
        SensoryFeedback& feedback;
        LoginItemService& loginItem;
        WidgetCenter& widgets;
    };

    // What the view asks of its neighbours; the application wires the real ones.
    struct Neighbours {
        // The store's lists and status, with the saved order given.
        std::function<HomeData(const QString& savedOrder)> homeData;
        MacHomeViewModel::Actions actions;
        // The details screen of a device and the settings page; each calls onClose to leave.
        std::function<QWidget*(const QString& deviceID, std::function<void()> onClose)> makeDetails;
        std::function<QWidget*(std::function<void()> onClose, std::function<void()> onReorder)> makeDiagnostics;
        // The view-options editor for the popover; it calls onReorder from "Change order".
        std::function<QWidget*(std::function<void()> onReorder)> makeViewOptions;
        // The remote-control card of the top row.
        std::function<QWidget*()> makeRemoteCard;
    };

    MacHomeView(Services services, Neighbours neighbours, QWidget* parent = nullptr);
    ~MacHomeView() override;

    MacHomeViewModel& model() { return *m_model; }
    // The home content while it is the screen shown, else null.
    HomeContent* homeContent() const;
    // The background's picture, kept while the window repaints and given back once it rests.
    const HomeBackgroundPicture& backgroundPicture() const { return m_background; }
    QTimer& backgroundRelease() { return m_backgroundRelease; }
    QWidget* currentScreen() const;
    ScreenHost& screenHost() const { return *m_host; }
    // The view-options popover while it is open, else null.
    QWidget* viewOptionsPopover() const { return m_popover; }

    // Redraws on the next turn of the event loop (several requests, one redraw).
    void scheduleRefresh();
    // Redraws now.
    void refresh();

Q_SIGNALS:
    // The first frame of this content was painted: the services may start.
    void firstFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showScreen(bool animated);
    void mirrorLookToWidget();
    void updateViewOptionsPopover();
    QWidget* makeHomeScreen();

    Services m_services;
    Neighbours m_neighbours;
    std::unique_ptr<MacHomeViewModel> m_model;
    std::unique_ptr<LaunchAtLoginSwitch> m_launchSwitch;
    ScreenHost* m_host = nullptr;
    QPointer<HomeContent> m_home;
    QPointer<QWidget> m_popover;
    MacHomeViewModel::Screen m_shownScreen = MacHomeViewModel::Screen::home;
    // The look the background was last painted in.
    std::optional<std::pair<VimoPalette, ColorScheme>> m_paintedBackground;
    HomeBackgroundPicture m_background;
    QTimer m_backgroundRelease;
    bool m_refreshQueued = false;
    bool m_firstFrameReported = false;
    bool m_animateNextSwitch = false;
    // How the next redraw moves the home content's pieces; none redraws them in place.
    std::optional<Motion> m_nextMotion;
};

} // namespace vimo
