#include "app/home/device_cell.h"

#include "app/device_row_compact.h"
#include "app/device_tile_card.h"
#include "app/home/device_grid.h"
#include "app/home/home_derivations.h"
#include "app/home/mac_home_view_model.h"
#include "platform/text/localized.h"
#include "platform/text/plain_text.h"
#include "ui_kit/vimo_jiggle.h"
#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/kit_menu.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace vimo {
namespace {

int g_dragDepth = 0;
const DeviceCell* g_dragSource = nullptr;

constexpr qreal kOtherListOpacity = 0.8;
constexpr qreal kDraggedOpacity = 0.35;

} // namespace

bool isOwnCardDrag(const QDropEvent* event)
{
    return qobject_cast<DeviceCell*>(event->source()) != nullptr && event->mimeData()->hasText();
}

bool acceptAsMove(QDropEvent* event, bool wanted)
{
    if (!wanted) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

DeviceCell::DeviceCell(MacHomeViewModel& model, QWidget* parent) : QAbstractButton(parent), m_model(model)
{
    // The mark follows the card's corners in each density.
    FocusMark::install(*this, [this](const QRectF& rect) {
        const qreal radius = m_face.layout == HomeLayout::list ? 17 : m_face.layout == HomeLayout::mini ? 20 : 24;
        return FocusMark::roundedRect(radius)(rect);
    });
    setAcceptDrops(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_model.reordering())
            m_model.select(m_device.id);
    });
}

DeviceCell::~DeviceCell()
{
    updatePicture();
}

void DeviceCell::setVisible(bool visible)
{
    // The grid repaints the room the card takes or leaves.
    if (QWidget* grid = parentWidget(); grid && isHidden() == visible)
        grid->update(pictureRect());
    QAbstractButton::setVisible(visible);
}

void DeviceCell::hideEvent(QHideEvent*)
{
    // Hidden pictures give their memory back.
    m_picture.release();
}

void DeviceCell::releasePicture()
{
    m_picture.release();
}

bool DeviceCell::holdsPicture() const
{
    return m_picture.isHeld();
}

void DeviceCell::moveEvent(QMoveEvent* event)
{
    if (QWidget* grid = parentWidget(); grid && !isHidden())
        grid->update(QRect(event->oldPos(), size()).marginsAdded(VimoGlassCardFrame::room()));
    updatePicture();
}

void DeviceCell::resizeEvent(QResizeEvent* event)
{
    if (QWidget* grid = parentWidget(); grid && !isHidden())
        grid->update(QRect(pos(), event->oldSize()).marginsAdded(VimoGlassCardFrame::room()));
    updatePicture();
}

QRect DeviceCell::pictureRect() const
{
    return geometry().marginsAdded(VimoGlassCardFrame::room());
}

void DeviceCell::updatePicture()
{
    if (QWidget* grid = parentWidget(); grid && !isHidden())
        grid->update(pictureRect());
}

void DeviceCell::paintPicture(QPainter& painter)
{
    const QRect rect = pictureRect();
    painter.save();
    painter.setOpacity(drawnOpacity());
    if (m_jiggle && m_jiggle->angle() != 0) {
        // The wobbling card stays within its own room, as when it moved alone.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect).center();
        painter.translate(centre);
        painter.rotate(m_jiggle->angle());
        painter.translate(-centre);
    }
    m_picture.draw(painter, rect, devicePixelRatioF(), [this](QPainter& picture, const QRectF& room) {
        paintCard(picture, room.marginsRemoved(VimoGlassCardFrame::room()));
    });
    painter.restore();
}

bool DeviceCell::isDragRunning()
{
    return g_dragDepth > 0;
}

const DeviceCell* DeviceCell::dragSource()
{
    return g_dragSource;
}

void DeviceCell::setDevice(const DeviceSnapshot& device, const DeviceList& list, const HomeLook& look, bool isOther)
{
    Face face{DeviceCardContent::make(device, look.cards.palette, look.userChoice(device.id), look.now), look.cards,
        look.layout, look.scheme};
    if (face != m_face)
        m_picture.invalidate();
    const bool changed = face != m_face || isOther != m_isOther;
    // A cell given another device wobbles at that device's own pace.
    if (device.id != m_device.id)
        m_jiggle.reset();
    m_face = std::move(face);
    m_device = device;
    m_list = list;
    m_look = look;
    m_isOther = isOther;
    if (m_look.layout == HomeLayout::list) {
        setAccessibleName(displayLine(device.name));
    } else {
        setAccessibleName(
            DeviceTileCard(device, look.cards, look.layout == HomeLayout::mini, look.userChoice(device.id), look.now)
                .accessibleLabel());
    }
    updateJiggle();
    // A redraw that changes nothing the card shows paints nothing.
    if (changed || drawnOpacity() != m_shownOpacity) {
        m_shownOpacity = drawnOpacity();
        updatePicture();
    }
}

int DeviceCell::cardRenders() const
{
    return m_picture.renders();
}

qreal DeviceCell::cardHeight(const DeviceSnapshot& device, const HomeLook& look)
{
    if (look.layout == HomeLayout::list)
        return DeviceRowCompact(device, look.cards, look.userChoice(device.id), look.now).height();
    return DeviceTileCard::height(look.layout == HomeLayout::mini);
}

qreal DeviceCell::cardHeight() const
{
    return cardHeight(m_device, m_look);
}

std::optional<qint64> DeviceCell::wobbleSeed() const
{
    if (!m_jiggle)
        return std::nullopt;
    return m_jiggle->seed();
}

qreal DeviceCell::drawnOpacity() const
{
    const bool dragged = m_model.reordering() && m_model.draggingID() == m_device.id;
    return (m_isOther ? kOtherListOpacity : 1.0) * (dragged ? kDraggedOpacity : 1.0);
}

void DeviceCell::paintCard(QPainter& painter, const QRectF& rect) const
{
    if (m_look.layout == HomeLayout::list) {
        DeviceRowCompact(m_device, m_look.cards, m_look.userChoice(m_device.id), m_look.now)
            .paint(painter, rect, m_look.scheme);
    } else {
        DeviceTileCard(
            m_device, m_look.cards, m_look.layout == HomeLayout::mini, m_look.userChoice(m_device.id), m_look.now)
            .paint(painter, rect, m_look.scheme);
    }
}

QPixmap DeviceCell::cardImage(qreal width) const
{
    const qreal ratio = devicePixelRatioF();
    const QSizeF size(width, cardHeight());
    QPixmap image((size * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, QRectF(QPointF(), size));
    return image;
}

void DeviceCell::paintEvent(QPaintEvent*)
{
    // The grid draws the card, with its glow around it.
}

void DeviceCell::updateJiggle()
{
    const bool reordering = m_model.reordering();
    const bool active = reordering && m_model.draggingID() != m_device.id;
    if (!reordering && !m_jiggle)
        return;
    if (!m_jiggle) {
        m_jiggle = std::make_unique<VimoJiggle>(active, vimo::wobbleSeed(m_device.id));
        connect(m_jiggle.get(), &VimoJiggle::angleChanged, this, &DeviceCell::updatePicture);
        m_jiggle->appear();
    } else if (m_jiggle->isActive() != active) {
        m_jiggle->setActive(active);
    }
}

void DeviceCell::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_model.reordering())
        return;
    auto* menu = new KitMenu(m_look.scheme, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MacHomeViewModel> model(&m_model);
    menu->addItem(QStringLiteral("hand.draw"), localized(u"Change order"), KitMenu::Role::normal, [model] {
        if (model)
            model->beginReorder();
    });
    menu->addItem(QStringLiteral("trash"), localized(u"Remove from Vimo Link"), KitMenu::Role::destructive,
        [model, device = m_device] {
            if (model)
                model->removeDevice(device);
        });
    menu->popup(event->globalPos());
}

void DeviceCell::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    if (!m_model.reordering())
        QAbstractButton::mousePressEvent(event);
}

void DeviceCell::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_model.reordering()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void DeviceCell::startDrag()
{
    QPointer<DeviceCell> self(this);
    QPointer<MacHomeViewModel> model(&m_model);
    auto* drag = new QDrag(this);
    drag->setMimeData(m_model.startDrag(m_device).release());
    const QPixmap image = cardImage(dragPreviewWidth(m_look.layout));
    drag->setPixmap(image);
    drag->setHotSpot(
        QPoint(int(image.deviceIndependentSize().width() / 2), int(image.deviceIndependentSize().height() / 2)));
    QPointer<DeviceGrid> grid = qobject_cast<DeviceGrid*>(parentWidget());
    ++g_dragDepth;
    const DeviceCell* outerSource = std::exchange(g_dragSource, this);
    drag->exec(Qt::MoveAction);
    g_dragSource = outerSource;
    --g_dragDepth;
    // Once the drag is over nothing is dragged, wherever it ended, and the cards that the store
    // dropped meanwhile (this one among them, perhaps) can go.
    if (model)
        model->dragEnded();
    if (grid)
        grid->releaseRetiredCells();
    if (self)
        drag->deleteLater();
}

bool DeviceCell::acceptsDrop(const QDropEvent* event) const
{
    return m_model.reordering() && isOwnCardDrag(event);
}

void DeviceCell::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptAsMove(event, acceptsDrop(event)))
        m_model.dragEnteredCard(m_device, m_list);
}

void DeviceCell::dragMoveEvent(QDragMoveEvent* event)
{
    acceptAsMove(event, acceptsDrop(event));
}

void DeviceCell::dropEvent(QDropEvent* event)
{
    if (acceptAsMove(event, acceptsDrop(event)))
        m_model.dropOnCard(m_device, m_list);
}

} // namespace vimo
