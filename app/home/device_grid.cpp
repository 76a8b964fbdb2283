#include "app/home/device_grid.h"

#include "app/home/mac_home_view_model.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vimo {
namespace {

// Room kept in view around a card that Tab brings there, as the scroll view keeps around a
// focused control.
constexpr int kFocusMargin = 50;

} // namespace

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
    // A window's height more on either side of what shows: a scroll of up to a page finds its
    // cells made.
    const QRect band = partInView(*this, window()->height());
    if (band.isEmpty())
        return {0, -1};
    return {band.top(), band.bottom()};
}

std::optional<std::size_t> DeviceGrid::focusedDevice() const
{
    // The window's own focus widget, which it keeps while another window is active.
    const auto* cell = qobject_cast<const DeviceCell*>(window()->focusWidget());
    if (!cell || cell->parentWidget() != this)
        return std::nullopt;
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
        [cell](const DeviceSnapshot& device) { return device.id == cell->device().id; });
    if (found == m_devices.end())
        return std::nullopt;
    return std::size_t(found - m_devices.begin());
}

void DeviceGrid::updateCells(Redraw redraw)
{
    const auto [top, bottom] = shownBand();
    const std::pair<std::size_t, std::size_t> shown = m_places.inBand(top, bottom);
    const std::optional<std::size_t> focused = focusedDevice();
    if (redraw == Redraw::newcomers && shown == m_shown && focused == m_focused)
        return;
    m_shown = shown;
    m_focused = focused;
    const QScopedValueRollback updating(m_updating, true);
    // The devices that have cells, in the list's order: the band's, and the focused one's.
    std::vector<std::size_t> withCells;
    for (std::size_t i = shown.first; i < shown.second; ++i)
        withCells.push_back(i);
    if (focused && (*focused < shown.first || *focused >= shown.second))
        withCells.insert(std::upper_bound(withCells.begin(), withCells.end(), *focused), *focused);

    // The cells of devices that stay keep them; the others are free for the devices that enter
    // the band, except the cell of a running drag, which QDrag::exec still holds.
    std::map<QString, QPointer<DeviceCell>> kept;
    for (const std::size_t i : withCells) {
        const QString& id = m_devices.at(qsizetype(i)).id;
        if (auto found = m_cells.find(id); found != m_cells.end()) {
            if (found->second)
                kept.emplace(id, found->second);
            m_cells.erase(found);
        }
    }
    // A focused cell whose device left the list is never handed on with its focus and mark.
    std::vector<QPointer<DeviceCell>> free;
    for (auto& [id, cell] : m_cells) {
        if (cell && cell.data() != DeviceCell::dragSource() && cell.data() != window()->focusWidget())
            free.push_back(cell);
        else
            retire(cell);
    }
    m_cells.clear();

    m_order.clear();
    for (const std::size_t i : withCells) {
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

bool DeviceGrid::focusNextPrevChild(bool next)
{
    const std::optional<std::size_t> from = focusedDevice();
    // A cell hidden while the cells change hands the focus on the plain way.
    if (m_updating || !from || (next ? *from + 1 >= std::size_t(m_devices.size()) : *from == 0))
        return QWidget::focusNextPrevChild(next);
    return focusCard(next ? *from + 1 : *from - 1, next, kFocusMargin) || QWidget::focusNextPrevChild(next);
}

bool DeviceGrid::focusFromOutside(bool next)
{
    const std::vector<QRect>& places = m_places.rects();
    if (places.empty())
        return false;
    const QRect shown = shownPart();
    std::optional<std::size_t> inPart;
    for (std::size_t step = 0; step < places.size(); ++step) {
        const std::size_t i = next ? step : places.size() - 1 - step;
        // A card that shows whole is marked where it is: the view stays.
        if (shown.contains(places[i]))
            return focusCard(i, next, 0);
        if (!inPart && shown.intersects(places[i]))
            inPart = i;
    }
    if (inPart)
        return focusCard(*inPart, next, kFocusMargin);
    const bool belowTheView = places.front().top() > shown.bottom();
    return focusCard(belowTheView ? 0 : places.size() - 1, next, kFocusMargin);
}

QScrollArea* DeviceGrid::scrollArea() const
{
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above); area && area->widget())
            return area;
    }
    return nullptr;
}

QRect DeviceGrid::shownPart() const
{
    const QScrollArea* area = scrollArea();
    if (!area)
        return rect();
    const QWidget& viewport = *area->viewport();
    return QRect(mapFrom(&viewport, QPoint(0, 0)), viewport.size());
}

bool DeviceGrid::focusCard(std::size_t index, bool next, int room)
{
    // Into view first: scrolling there gives the card a cell.
    const QRect place = m_places.rects()[index];
    if (QScrollArea* area = scrollArea()) {
        const QPoint center = mapTo(area->widget(), place.center());
        area->ensureVisible(center.x(), center.y(), place.width() / 2 + room, place.height() / 2 + room);
    }
    updateCells(Redraw::newcomers);
    const auto cell = m_cells.find(m_devices.at(qsizetype(index)).id);
    if (cell == m_cells.end() || !cell->second)
        return false;
    cell->second->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The card left behind goes back to the band's rule.
    updateCells(Redraw::newcomers);
    return true;
}

void DeviceGrid::releasePicturesOutOfView()
{
    const QRect shown = partInView(*this);
    for (const QPointer<DeviceCell>& cell : m_order) {
        if (cell && !cell->pictureRect().intersects(shown))
            cell->releasePicture();
    }
}

int DeviceGrid::columnCount() const
{
    return m_places.columns();
}

CardPlaces DeviceGrid::placesFor(int width) const
{
    const QRect area = contentsRect();
    return CardPlaces(
        m_cardHeights, QRect(area.left(), area.top(), width, 0), MacHomeViewModel::kGridSpacing, m_look.layout);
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
    acceptAsMove(event, isOwnCardDrag(event));
}

void DeviceGrid::dragMoveEvent(QDragMoveEvent* event)
{
    acceptAsMove(event, isOwnCardDrag(event));
}

void DeviceGrid::dropEvent(QDropEvent* event)
{
    if (acceptAsMove(event, isOwnCardDrag(event)))
        m_model.dropOnGrid();
}

} // namespace vimo
