#include "widget_host/desktop_placement.h"
#include "widget_host/widget_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vimo {
namespace {

const QRect kLeft(0, 0, 1600, 1000);
const QRect kRight(1600, 0, 1920, 1080);

TEST(DesktopPlacement, ARestoredWidgetIsMovedOnlyAsFarAsNeededOntoTheNearestScreen)
{
    const struct {
        QRect widget;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {{5000, 3000, 364, 170}, {kLeft}, {1600 - 364, 1000 - 170}}, // the second screen is gone
        {{5000, 3000, 364, 170}, {kLeft, kRight}, {3520 - 364, 1080 - 170}},
        {{100, 100, 170, 170}, {kLeft}, {100, 100}},           // wholly on the screen: kept
        {{1700, 500, 170, 170}, {kLeft, kRight}, {1700, 500}}, // wholly on the second
        {{-400, 300, 170, 170}, {kLeft}, {0, 300}},
        {{1500, -50, 170, 170}, {kLeft, kRight}, {1430, 0}}, // across both: onto the nearer
        {{10, 10, 3000, 3000}, {kLeft}, {0, 0}},             // larger than the screen
        {{5000, 3000, 170, 170}, {}, {5000, 3000}},          // no screen known
    };
    for (const auto& [widget, screens, expected] : cases)
        EXPECT_EQ(keptOnScreens(widget, screens), expected) << widget.x() << "," << widget.y();
}

TEST(DesktopPlacement, ANewWidgetGoesWhereNoneIs)
{
    const QSize small = widgetFamilySize(WidgetFamily::systemSmall);
    QList<QRect> occupied;
    for (int i = 0; i < 12; ++i) {
        const QPoint spot = freeSpot(small, occupied, {kLeft});
        const QRect placed(spot, small);
        EXPECT_TRUE(kLeft.contains(placed));
        for (const QRect& other : occupied)
            EXPECT_FALSE(placed.intersects(other)) << i;
        occupied.append(placed);
    }

    // A full screen: a little below and right of the last one, still on the screen.
    const QRect full(0, 0, 400, 400);
    const QList<QRect> crowded{QRect(0, 0, 400, 400)};
    const QPoint spot = freeSpot(small, crowded, {full});
    EXPECT_TRUE(full.contains(QRect(spot, small)));
    EXPECT_NE(spot, QPoint(0, 0));
}

// With no free spot left, each new widget cascades from the one added just before it.
TEST(DesktopPlacement, NewWidgetsOnAFullScreenNeverLandOnOneAnother)
{
    const QRect screen(0, 0, 1024, 600);
    const QSize small = widgetFamilySize(WidgetFamily::systemSmall);
    QList<QRect> occupied{QRect(0, 0, 1024, 600)};
    for (int i = 0; i < 30; ++i) {
        const QRect placed(freeSpot(small, occupied, {screen}), small);
        SCOPED_TRACE(i);
        EXPECT_TRUE(screen.contains(placed));
        for (const QRect& other : occupied)
            EXPECT_NE(placed.topLeft(), other.topLeft());
        if (i == 1) {
            EXPECT_EQ(placed.topLeft(), occupied.last().topLeft() + QPoint(32, 32)) << "not from the last one";
        }
        occupied.append(placed);
    }
}

// Widgets kept from an earlier run: those a screen shows whole stay, even where they overlap (a
// person put them there); those moved onto a screen cover none of them or of each other.
TEST(DesktopPlacement, RestoredWidgetsMovedOntoAScreenCoverNoOther)
{
    const QSize small = widgetFamilySize(WidgetFamily::systemSmall);
    const QSize medium = widgetFamilySize(WidgetFamily::systemMedium);
    const QSize large = widgetFamilySize(WidgetFamily::systemLarge);
    const QSize extraLarge = widgetFamilySize(WidgetFamily::systemExtraLarge);
    const struct {
        const char* name;
        QList<QRect> widgets;
        QList<QRect> screens;
        QList<qsizetype> staying; // widgets expected exactly where they were
    } cases[] = {
        {"four from an unplugged screen",
            {{QPoint(5000, 100), extraLarge}, {QPoint(5100, 200), large}, {QPoint(5200, 300), medium},
                {QPoint(5300, 400), small}},
            {kLeft}, {}},
        {"two small ones on a small screen", {{QPoint(1500, 900), small}, {QPoint(1600, 700), small}},
            {QRect(0, 0, 1024, 600)}, {}},
        {"one moved next to one that stays", {{QPoint(1600 - 400, 1000 - 200), medium}, {QPoint(1700, 900), large}},
            {kLeft}, {0}},
        {"two that overlap where they are stay", {{QPoint(100, 100), large}, {QPoint(200, 200), large}}, {kLeft},
            {0, 1}},
        {"a second screen keeps its own", {{QPoint(1700, 100), large}, {QPoint(3400, 100), large}}, {kLeft, kRight},
            {0}},
    };
    for (const auto& [name, widgets, screens, staying] : cases) {
        SCOPED_TRACE(name);
        const QList<QPoint> places = keptWhole(widgets, screens);
        ASSERT_EQ(places.size(), widgets.size());
        QList<QRect> moved;
        QList<QRect> all;
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            const QRect placed(places[i], widgets[i].size());
            EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.contains(placed); }))
                << i;
            if (staying.contains(i)) {
                EXPECT_EQ(places[i], widgets[i].topLeft()) << i;
            } else {
                moved.append(placed);
            }
            all.append(placed);
        }
        for (const QRect& one : moved) {
            for (const QRect& other : all)
                EXPECT_TRUE(one == other || !one.intersects(other)) << one.x() << "," << one.y();
        }
    }
    // Moved only as far as needed when that covers nothing.
    EXPECT_EQ(keptWhole({QRect(QPoint(1700, 900), small)}, {kLeft}), QList<QPoint>{QPoint(1430, 830)});
}

TEST(DesktopPlacement, TheGalleryWrapsAndScalesToFitTheScreen)
{
    const std::vector<QSize> previews{widgetFamilySize(WidgetFamily::systemSmall),
        widgetFamilySize(WidgetFamily::systemMedium), widgetFamilySize(WidgetFamily::systemLarge),
        widgetFamilySize(WidgetFamily::systemExtraLarge)};
    const GalleryMetrics metrics;
    const struct {
        QSize available;
        qreal scale;
        std::vector<int> rows;
    } cases[] = {
        {{3000, 1200}, 1, {0, 0, 0, 0}}, {{1600, 1000}, 1, {0, 0, 0, 1}}, {{1280, 1024}, 1, {0, 0, 0, 1}},
        // Two rows of 287 + 40 high at 0.75 take 80 + 327 + 16 + 327 = 750; at 0.8, 788.
        {{1024, 768}, 0.75, {0, 0, 0, 1}}, {{640, 480}, 0.35, {0, 0, 0, 1}},
        {{100, 100}, 0.25, {0, 1, 2, 3}}, // nothing fits: the smallest scale
    };
    for (const auto& [available, scale, rows] : cases) {
        const GalleryArrangement arrangement = arrangeGallery(previews, available, metrics);
        EXPECT_DOUBLE_EQ(arrangement.scale, scale) << available.width();
        EXPECT_EQ(arrangement.rowOf, rows) << available.width();
    }
}

} // namespace
} // namespace vimo
