#include "app/home/device_grid.h"

#include "app/device_row_compact.h"
#include "app/device_tile_card.h"
#include "app/home/home_layout.h"
#include "app/home/mac_home_view_model.h"
#include "platform/text/localized.h"
#include "platform/text/plain_text.h"
#include "ui_kit/kit_easing.h"
#include "ui_kit/vimo_jiggle.h"
#include "ui_kit/widgets/kit_menu.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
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

DeviceCell::DeviceCell(MacHomeViewModel& model, QWidget* parent)
    : QAbstractButton(parent), m_model(model)
{
    setFocusPolicy(Qt::NoFocus);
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
        setAccessibleName(DeviceTileCard(device, look.cards, look.layout == HomeLayout::mini,
                                         look.userChoice(device.id), look.now)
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
        DeviceTileCard(m_device, m_look.cards, m_look.layout == HomeLayout::mini, m_look.userChoice(m_device.id),
                       m_look.now)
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
    drag->setHotSpot(QPoint(int(image.deviceIndependentSize().width() / 2), int(image.deviceIndependentSize().height() / 2)));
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
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    m_model.dragEnteredCard(m_device, m_list);
}

void DeviceCell::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction); // a drag over a card is always a move
    event->accept();
}

void DeviceCell::dropEvent(QDropEvent* event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    m_model.dropOnCard(m_device, m_list);
}

DeviceGrid::DeviceGrid(MacHomeViewModel& model, bool isOther, QWidget* parent)
    : QWidget(parent), m_model(model), m_isOther(isOther)
{
    setAcceptDrops(true);
    setContentsMargins(VimoGlassCardFrame::room());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DeviceGrid::rebuildCells()
{
    for (auto& [id, cell] : m_cells)
        retire(cell);
    m_cells.clear();
    m_order.clear();
    m_shown = {0, 0};
}

void DeviceGrid::setDevices(const DeviceList& devices, const HomeLook& look)
{
    m_devices = devices;
    m_look = look;
    m_cardHeights.clear();
    m_cardHeights.reserve(std::size_t(devices.size()));
    for (const DeviceSnapshot& device : devices)
        m_cardHeights.push_back(DeviceCell::cardHeight(device, look));
    m_places = placesFor(contentsRect().width());
    updateGeometry();
    updateCells(Redraw::everything);
}

void DeviceGrid::followShownPart()
{
    updateCells(Redraw::newcomers);
}

void DeviceGrid::retire(const QPointer<DeviceCell>& cell)
{
    if (!cell)
        return;
    cell->hide();
    m_retired.push_back(cell);
}

void DeviceGrid::releaseRetiredCells()
{
    if (DeviceCell::isDragRunning())
        return;
    for (auto& cell : m_retired) {
        if (cell)
            cell->deleteLater();
    }
    m_retired.clear();
}

std::pair<int, int> DeviceGrid::shownBand() const
{
    // A grid on its own shows all of itself.
    if (isWindow())
        return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    // The rows that the ancestors leave in view (the scroll view's viewport among them), in the
    // grid's coordinates; empty (top below bottom) when none shows.
    int top = 0;
    int bottom = height() - 1;
    int offset = 0;
    for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget(); widget = widget->parentWidget()) {
        offset += widget->y();
        top = std::max(top, -offset);
        bottom = std::min(bottom, widget->parentWidget()->height() - 1 - offset);
    }
    // A window's height more on either side: a scroll of up to a page finds its cells made.
    const int margin = window()->height();
    return {top - margin, bottom + margin};
}

void DeviceGrid::updateCells(Redraw redraw)
{
    const auto [top, bottom] = shownBand();
    const std::pair<std::size_t, std::size_t> shown = m_places.inBand(top, bottom);
    if (redraw == Redraw::newcomers && shown == m_shown)
        return;
    m_shown = shown;

    // The cells of devices that stay in the band keep them; the others are free for the devices
    // that enter it, except the cell of a running drag, which QDrag::exec still holds.
    std::map<QString, QPointer<DeviceCell>> kept;
    for (std::size_t i = shown.first; i < shown.second; ++i) {
        const QString& id = m_devices.at(qsizetype(i)).id;
        if (auto found = m_cells.find(id); found != m_cells.end()) {
            if (found->second)
                kept.emplace(id, found->second);
            m_cells.erase(found);
        }
    }
    std::vector<QPointer<DeviceCell>> free;
    for (auto& [id, cell] : m_cells) {
        if (cell && cell.data() != DeviceCell::dragSource())
            free.push_back(cell);
        else
            retire(cell);
    }
    m_cells.clear();

    m_order.clear();
    for (std::size_t i = shown.first; i < shown.second; ++i) {
        const DeviceSnapshot& device = m_devices.at(qsizetype(i));
        // A device listed twice is shown once.
        if (m_cells.contains(device.id))
            continue;
        QPointer<DeviceCell> cell;
        bool newcomer = true;
        if (auto found = kept.find(device.id); found != kept.end()) {
            cell = found->second;
            newcomer = false;
        } else if (!free.empty()) {
            cell = free.back();
            free.pop_back();
        } else {
            cell = new DeviceCell(m_model, this);
        }
        if (newcomer || redraw == Redraw::everything)
            cell->setDevice(device, m_devices, m_look, m_isOther);
        if (newcomer || redraw != Redraw::newcomers)
            cell->setGeometry(m_places.rects()[i]);
        if (newcomer)
            cell->show();
        m_cells.emplace(device.id, cell);
        m_order.push_back(cell);
    }
    for (const QPointer<DeviceCell>& cell : free)
        retire(cell);
    releaseRetiredCells();
}

int DeviceGrid::columnCount() const
{
    return m_places.columns();
}

CardPlaces DeviceGrid::placesFor(int width) const
{
    const QRect area = contentsRect();
    return CardPlaces(m_cardHeights, QRect(area.left(), area.top(), width, 0), MacHomeViewModel::kGridSpacing,
                      m_look.layout);
}

int DeviceGrid::heightForWidth(int width) const
{
    const QMargins room = contentsMargins();
    return int(std::ceil(placesFor(width - room.left() - room.right()).height())) + room.top() + room.bottom();
}

QSize DeviceGrid::sizeHint() const
{
    const int hintWidth = width() > 0 ? width() : 480;
    return {hintWidth, heightForWidth(hintWidth)};
}

void DeviceGrid::resizeEvent(QResizeEvent*)
{
    m_model.setGridWidth(contentsRect().width());
    m_places = placesFor(contentsRect().width());
    updateCells(Redraw::places);
}

void DeviceGrid::moveEvent(QMoveEvent*)
{
    followShownPart();
}

std::map<QString, QRect> DeviceGrid::itemPlaces(Place place) const
{
    std::map<QString, QRect> places;
    const std::vector<QRect>& resting = m_places.rects();
    for (std::size_t i = 0; i < resting.size(); ++i) {
        const QString& id = m_devices.at(qsizetype(i)).id;
        QRect rect = resting[i];
        if (place == Place::drawn) {
            if (auto cell = m_cells.find(id); cell != m_cells.end() && cell->second)
                rect = cell->second->geometry();
        }
        places.emplace(id, rect);
    }
    return places;
}

void DeviceGrid::placeItem(const QString& name, const QRect& rect)
{
    if (auto cell = m_cells.find(name); cell != m_cells.end() && cell->second)
        cell->second->setGeometry(rect);
}

void DeviceGrid::paintEvent(QPaintEvent* event)
{
    // The cards in the cells' stacking order, so that a glow overlaps its neighbours as before.
    QPainter painter(this);
    for (QObject* child : children()) {
        auto* cell = qobject_cast<DeviceCell*>(child);
        if (cell && !cell->isHidden() && event->region().intersects(cell->pictureRect()))
            cell->paintPicture(painter);
    }
}

void DeviceGrid::dragEnterEvent(QDragEnterEvent* event)
{
    if (isOwnCardDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DeviceGrid::dragMoveEvent(QDragMoveEvent* event)
{
    if (isOwnCardDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DeviceGrid::dropEvent(QDropEvent* event)
{
    if (!isOwnCardDrag(event)) {
        event->ignore();
        return;
    }
    m_model.dropOnGrid();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace vimo
