#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <optional>

namespace vimo::test {

// Probes of one screenshot of the application's window in screenshot mode (the demo devices, the
// vimo palette, the light appearance), at the places that the home window's layout rules give.
// A failed probe says what it found instead.
class HomeWindowProbes {
public:
    explicit HomeWindowProbes(QImage shot);

    // The window gradient with the palette's glows, as the home window paints it under every
    // screen: the corners and the middle of the bottom edge.
    ::testing::AssertionResult background() const;
    // This computer's card leading the top row, 248 wide: its accent edge and its full battery ring.
    ::testing::AssertionResult thisComputersCard() const;
    // The remote-control card: level with this computer's card and taking the rest of the row,
    // with its title, and its server started (the demo phone connected).
    ::testing::AssertionResult remoteCard() const;
    // The first card of the device grid (the demo phone) in the grid's first column, under the top
    // row: its accent edge and its battery ring.
    ::testing::AssertionResult firstTile() const;
    // Where a click opens the first card: the middle of its ring.
    std::optional<QPoint> firstTileTarget() const;
    // The demo phone's details screen: its large battery ring across the middle, and none of the
    // home content (this computer's card) left.
    ::testing::AssertionResult phoneDetails() const;
    // The settings page: neither the home content nor a device's details.
    ::testing::AssertionResult settingsPage() const;
    // Where a click opens the settings page: the header's "Settings" button.
    QPoint settingsButton() const;
    // The header's "Sync Now" button, left of "Settings".
    QPoint syncButton() const;
    // The square around a header button at centre, with its focus mark's room.
    static QRect headerButtonArea(QPoint centre);

    // The home screen: both cards of the top row, the first tile and the background.
    ::testing::AssertionResult home() const;

private:
    std::optional<int> topRowTop() const;
    int largePhoneRingPixels() const;
    ::testing::AssertionResult homeContentGone() const;
    std::optional<QRect> firstTileArea() const;

    QImage m_shot;
    QImage m_background;
};

} // namespace vimo::test
