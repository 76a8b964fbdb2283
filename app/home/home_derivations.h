#pragma once

#include "model/device_snapshot.h"
#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QString>

#include <vector>

namespace vimo {

// The home window's pure derivations: what a redraw computes from the state and the settings.

// The stored density, compared exactly ("Tiles" and "grid" read as tiles).
HomeLayout homeLayout(const QString& stored);
// The width of a card's drag image in a density.
qreal dragPreviewWidth(HomeLayout layout);

// Rows of one list: the column count is the grid rule's, limited to the number of devices (1 for
// none); the last row holds the remainder. Each entry is the number of devices in a row.
struct GridShape {
    int columns = 1;
    std::vector<int> rowSizes;

    bool operator==(const GridShape&) const = default;
};
GridShape gridShape(int deviceCount, double gridWidth, double spacing, HomeLayout layout);

// The hint beside the section's pill.
QString devicesHint(bool reordering);

// The header's dot and the "Sync Now" icon while a sync runs: the palette's phone colour, blue in
// the vimo palette.
DynamicColor syncingColor(VimoPalette palette);
// The dot: red while a problem keeps this computer out of the sync (as the settings page's iCloud
// lamp), else the syncing colour while syncing, else the charging green.
DynamicColor statusDotColor(bool isSyncing, bool hasProblem, VimoPalette palette);
// The "Sync Now" icon: syncing colour while syncing, else the palette's accent.
DynamicColor syncButtonColor(bool isSyncing, VimoPalette palette);

// This computer's card: beside the state's symbol (stateSymbolName), the detail when there is
// one, else the state text.
QString stateRowText(const DeviceSnapshot& device);

// The wobble seed of a card: non-negative and different from card to card.
qint64 wobbleSeed(const QString& id);

} // namespace vimo
