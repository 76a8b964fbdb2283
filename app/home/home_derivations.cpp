#include "app/home/home_derivations.h"

#include "model/device_texts.h"
#include "platform/text/localized.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/grid_rule.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace vimo {

HomeLayout homeLayout(const QString& stored)
{
    return enumFromString<HomeLayout>(stored).value_or(HomeLayout::tiles);
}

qreal dragPreviewWidth(HomeLayout layout)
{
    switch (layout) {
    case HomeLayout::list: return 320;
    case HomeLayout::mini: return 116;
    case HomeLayout::tiles: break;
    }
    return 170;
}

GridShape gridShape(int deviceCount, double gridWidth, double spacing, HomeLayout layout)
{
    GridShape shape;
    if (deviceCount <= 0)
        return shape;
    shape.columns = std::min(VimoTheme::gridColumnCount(gridWidth, spacing, layout), deviceCount);
    for (int left = deviceCount; left > 0; left -= shape.columns)
        shape.rowSizes.push_back(std::min(left, shape.columns));
    return shape;
}

QString devicesHint(bool reordering)
{
    return reordering
        ? localized(u"Drag cards to change the order")
        : localized(u"Click a device to see details. Right-click a card to remove it or change the order.");
}

DynamicColor syncingColor(VimoPalette palette)
{
    if (palette == VimoPalette::vimo)
        return VimoTheme::blue();
    if (auto style = VimoTheme::paletteStyle(DeviceType::iPhone, palette))
        return style->base;
    return VimoTheme::blue();
}

DynamicColor statusDotColor(bool isSyncing, bool hasProblem, VimoPalette palette)
{
    if (hasProblem)
        return VimoTheme::lowRed();
    return isSyncing ? syncingColor(palette) : VimoTheme::chargingGreen();
}

DynamicColor syncButtonColor(bool isSyncing, VimoPalette palette)
{
    return isSyncing ? syncingColor(palette) : VimoTheme::accent(palette).base;
}

QString stateRowText(const DeviceSnapshot& device)
{
    if (device.detail)
        return *device.detail;
    return stateText(device);
}

qint64 wobbleSeed(const QString& id)
{
    // An unsigned hash folded into the non-negative range: no absolute value of the smallest integer.
    return qint64(qHash(id, 0) & quint64(std::numeric_limits<qint64>::max()));
}

} // namespace vimo
