#pragma once

#include "app/home/home_look.h"
#include "app/home/home_motion.h"
#include "model/device_snapshot.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace vimo {

class DeviceGrid;
class LaunchAtLoginSwitch;
class MacHomeViewModel;
class PaintedButton;

// What the home content shows of the device store at one redraw.
struct HomeData {
    std::optional<DeviceSnapshot> thisMac;
    DeviceList mainDevices;
    DeviceList otherDevices;
    QString statusText;
    bool isSyncing = false;
    // A problem keeps this computer out of the sync; the status text names it.
    bool hasProblem = false;
};

// The scrolling home content: header, top row (this computer's card and the remote-control card),
// the device section and the launch-at-login switch. It draws what setData() hands it. Cards keep
// room for their glows around them and lie under the other pieces, which take the clicks there.
class HomeContent final : public QWidget {
    Q_OBJECT
public:
    HomeContent(MacHomeViewModel& model, LaunchAtLoginSwitch& launchSwitch, QWidget* parent = nullptr);
    ~HomeContent() override;

    // Draws the data; with a motion, the section's pieces and cards glide to their new places (a
    // new density always does). Without one everything is redrawn in place at once.
    void setData(const HomeData& data, const HomeLook& look, const std::optional<Motion>& motion = std::nullopt);
    // The remote-control card beside this computer's card; it takes the width left. The card is
    // VimoGlassCardFrame::room() larger than the card it draws, on every side.
    void setRemoteCard(QWidget* card);
    // The App Group's accessory choices changed: the grids make their cells anew.
    void rebuildGrids();
    // For a window at rest: only the cards that show keep their pictures.
    void releasePicturesOutOfView();

    DeviceGrid& mainGrid() const { return *m_mainGrid; }
    DeviceGrid& otherGrid() const { return *m_otherGrid; }
    PaintedButton& syncButton() const { return *m_syncButton; }
    PaintedButton& settingsButton() const { return *m_settingsButton; }
    PaintedButton& viewPill() const { return *m_pill; }
    PaintedButton& otherAccessoriesHeader() const { return *m_otherHeader; }
    PaintedButton& launchAtLoginSwitch() const { return *m_switch; }
    QWidget& thisMacCard() const;
    QWidget& hintRow() const { return *m_hintRow; }
    GeometryTransition& transition() { return m_transition; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Header;
    class ThisMacCardView;
    class HintLabel;

    std::vector<QWidget*> movingWidgets() const;
    void settleLayout();
    // Tab reaches the cards in the order they are shown.
    void orderTabChain();
    // The part of the content that the scroll view shows moved or changed its size.
    void followShownPart();

    MacHomeViewModel& m_model;
    LaunchAtLoginSwitch& m_launchSwitch;
    Header* m_header = nullptr;
    PaintedButton* m_syncButton = nullptr;
    PaintedButton* m_settingsButton = nullptr;
    QHBoxLayout* m_topRow = nullptr;
    ThisMacCardView* m_thisMacCard = nullptr;
    QWidget* m_hintRow = nullptr;
    HintLabel* m_hint = nullptr;
    PaintedButton* m_pill = nullptr;
    DeviceGrid* m_mainGrid = nullptr;
    PaintedButton* m_otherHeader = nullptr;
    DeviceGrid* m_otherGrid = nullptr;
    PaintedButton* m_switch = nullptr;
    QPointer<QWidget> m_remoteCard;
    HomeLook m_look;
    bool m_hasData = false;
    // The widget the content scrolls in, whose size is the part of it that shows.
    QPointer<QWidget> m_viewport;
    GeometryTransition m_transition;
};

} // namespace vimo
