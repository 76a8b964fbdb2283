#pragma once

#include "app/home/card_picture.h"
#include "app/home/card_places.h"
#include "app/home/home_look.h"
#include "app/home/home_motion.h"
#include "model/device_snapshot.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vimo {

class MacHomeViewModel;
class VimoJiggle;

// One device of the section: its card, and around it what the mode allows. In normal mode a click
// selects it and a right-click offers "Change order" and "Remove from Vimo Link"; in reorder mode
// it wobbles, is dragged by its id and takes drops of the other cards of its own list. The cell is
// the card's rectangle, for clicks and drops; the grid draws the card from the cell's picture over
// the card's shadow room around it, so that neither its glow nor its wobble is cut at the cell's edges.
// As the grid scrolls, a cell is given another device to show: everything it does follows the
// device it shows now.
class DeviceCell final : public QAbstractButton {
    Q_OBJECT
public:
    // parent is the grid, which draws the cell's picture.
    DeviceCell(MacHomeViewModel& model, QWidget* parent);

    // True while a card's drag runs its own event loop.
    static bool isDragRunning();
    // The cell whose drag runs, if any.
    static const DeviceCell* dragSource();
    // The height of the device's card in the look's density.
    static qreal cardHeight(const DeviceSnapshot& device, const HomeLook& look);
    ~DeviceCell() override;

    void setDevice(const DeviceSnapshot& device, const DeviceList& list, const HomeLook& look, bool isOther);
    const DeviceSnapshot& device() const { return m_device; }
    qreal cardHeight() const;
    // The opacity the cell is drawn at: 0.8 in the other list, times 0.35 while dragged.
    qreal drawnOpacity() const;
    // The card alone, width wide: the drag image.
    QPixmap cardImage(qreal width) const;
    // How often the card was drawn afresh; between changes of what it shows it is copied.
    int cardRenders() const;
    // The seed of the card's wobble, once it has wobbled.
    std::optional<qint64> wobbleSeed() const;
    // Where the card and its glow are drawn, in the grid.
    QRect pictureRect() const;
    void paintPicture(QPainter& painter);

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What the card shows: its picture stays good while this and its size stay the same.
    struct Face {
        DeviceCardContent content;
        DeviceCardLook look;
        HomeLayout layout = HomeLayout::tiles;
        ColorScheme scheme = ColorScheme::dark;

        bool operator==(const Face&) const = default;
    };

    void paintCard(QPainter& painter, const QRectF& rect) const;
    void updatePicture();
    void updateJiggle();
    void startDrag();
    bool acceptsDrop(const QDropEvent* event) const;

    MacHomeViewModel& m_model;
    DeviceSnapshot m_device;
    DeviceList m_list;
    HomeLook m_look;
    Face m_face;
    qreal m_shownOpacity = 1;
    bool m_isOther = false;
    std::unique_ptr<VimoJiggle> m_jiggle;
    QPoint m_pressPosition;
    CardPicture m_picture;
};

// The cards of one list in rows: the grid rule's columns, limited to the number of devices, each
// row sharing the full width. Only the cards in the part of the grid that shows, and within a
// window's height of it, have cells: as the view scrolls, cells that leave that band are given the
// devices that enter it, and a cell keeps its device while that stays in the band (across redraws
// too). A drop on a free place ends the drag. The cards lie inside the contents margins, which
// keep room for their glows: lay the grid out with a CardLayoutItem of that room, so that spacing
// is measured between cards.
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

    // The cells, in the list's order: those of the devices from the first to the last that have one.
    const std::vector<QPointer<DeviceCell>>& cells() const { return m_order; }
    const DeviceList& devices() const { return m_devices; }
    // Where each device's card rests, in the list's order.
    const std::vector<QRect>& cardPlaces() const { return m_places.rects(); }
    int columnCount() const;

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

private:
    // What a change asks of the cells: new data and places for all, new places for all (a new
    // size), or nothing but for those given a device they did not show (a scroll).
    enum class Redraw { everything, places, newcomers };

    CardPlaces placesFor(int width) const;
    // The rows of the grid that show, with a window's height more above and below; top below
    // bottom when none.
    std::pair<int, int> shownBand() const;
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
    std::map<QString, QPointer<DeviceCell>> m_cells;
    std::vector<QPointer<DeviceCell>> m_order;
    // Cells gone from the list while a drag ran: the drag's own cell may be among them, with
    // QDrag::exec still on its stack, so they are deleted only once no drag runs.
    std::vector<QPointer<DeviceCell>> m_retired;
};

// Whether a drag came from one of our own cards (text dragged in from another program is refused,
// so that program never deletes it as moved).
bool isOwnCardDrag(const QDropEvent* event);

} // namespace vimo
