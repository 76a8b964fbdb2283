#pragma once

#include "app/home/card_picture.h"
#include "app/home/home_look.h"
#include "model/device_snapshot.h"

#include <QAbstractButton>

#include <memory>
#include <optional>

class QDropEvent;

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
    // Gives the picture's memory back until the card is drawn again.
    void releasePicture();
    bool holdsPicture() const;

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

// Whether a drag came from one of our own cards (text dragged in from another program is refused,
// so that program never deletes it as moved).
bool isOwnCardDrag(const QDropEvent* event);

// Takes a drag or a drop as a move (a card over a card or the grid is always moved) when it is
// `wanted`, refuses it otherwise; returns `wanted`.
bool acceptAsMove(QDropEvent* event, bool wanted);

} // namespace vimo
