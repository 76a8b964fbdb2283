#pragma once

#include "app/home/card_places.h"
#include "app/home/device_cell.h"
#include "app/home/home_look.h"
#include "app/home/home_motion.h"
#include "model/device_snapshot.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QScrollArea;

namespace vimo {

class MacHomeViewModel;

// The cards of one list in rows: the grid rule's columns, limited to the number of devices, each
// row sharing the full width. Only the cards in the part of the grid that shows, and within a
// window's height of it, have cells: as the view scrolls, cells that leave that band are given the
// devices that enter it, and a cell keeps its device while that stays in the band (across redraws
// too). The cell that has the keyboard keeps its device and its place wherever the view goes, so
// that Space and Return press the card that was marked; Tab and Backtab go on from it to the next
// card of the list and bring that into view. A drop on a free place ends the drag. The cards lie inside the contents
// margins, which keep room for their glows: lay the grid out with a CardLayoutItem of that room, so that spacing is
// measured between cards.
class DeviceGrid final : public QWidget, public MovingItems {
    Q_OBJECT
public:
    DeviceGrid(MacHomeViewModel& model, bool isOther, QWidget* parent = nullptr);

    void setDevices(const DeviceList& devices, const HomeLook& look);
    // Every cell is made anew at the next setDevices (the accessory choices changed).
    void rebuildCells();
    // Deletes the cells that went while a drag ran, once none runs.
    void releaseRetiredCells();
    // The part of the grid that shows moved (the view scrolled or changed its size): the cells
    // follow it.
    void followShownPart();
    // For a window at rest: the cells kept ready above and below what shows give their pictures
    // back; they are drawn again when they come into view.
    void releasePicturesOutOfView();

    // The cells, in the list's order: those of the devices from the first to the last that have one.
    const std::vector<QPointer<DeviceCell>>& cells() const { return m_order; }
    const DeviceList& devices() const { return m_devices; }
    // Where each device's card rests, in the list's order.
    const std::vector<QRect>& cardPlaces() const { return m_places.rects(); }
    int columnCount() const;
    // Tab into the grid from the control before it (next), or Backtab from the one after it: the
    // first (last) card that shows whole takes the keyboard where it is, else one that shows in
    // part, else the card nearest the part that shows; never a card out of view that only has a
    // cell ready. False when there is no card.
    bool focusFromOutside(bool next);

    std::map<QString, QRect> itemPlaces(Place place) const override;
    void placeItem(const QString& name, const QRect& rect) override;
    bool itemsShown() const override { return isVisible(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // What a change asks of the cells: new data and places for all, new places for all (a new
    // size), or nothing but for those given a device they did not show (a scroll).
    enum class Redraw { everything, places, newcomers };

    CardPlaces placesFor(int width) const;
    // The rows of the grid that show, with a window's height more above and below; top below
    // bottom when none.
    std::pair<int, int> shownBand() const;
    // The place in the list of the device whose cell has the window's keyboard focus.
    std::optional<std::size_t> focusedDevice() const;
    // The scroll view around the grid, if any, and the part of the grid that it shows (all of it
    // without one).
    QScrollArea* scrollArea() const;
    QRect shownPart() const;
    // Brings the card into view with room around it, gives it a cell and the keyboard, by Tab or
    // Backtab.
    bool focusCard(std::size_t index, bool next, int room);
    void updateCells(Redraw redraw);
    void retire(const QPointer<DeviceCell>& cell);

    MacHomeViewModel& m_model;
    bool m_isOther;
    HomeLook m_look;
    DeviceList m_devices;
    std::vector<qreal> m_cardHeights;
    CardPlaces m_places;
    // The devices that have cells now: first and one past the last, in the list's order.
    std::pair<std::size_t, std::size_t> m_shown{0, 0};
    std::optional<std::size_t> m_focused;
    bool m_updating = false;
    std::map<QString, QPointer<DeviceCell>> m_cells;
    std::vector<QPointer<DeviceCell>> m_order;
    // Cells gone from the list while a drag ran: the drag's own cell may be among them, with
    // QDrag::exec still on its stack, so they are deleted only once no drag runs.
    std::vector<QPointer<DeviceCell>> m_retired;
};

} // namespace vimo
