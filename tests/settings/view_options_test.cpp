#include "settings/mac_view_options.h"

#include "model/look_keys.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "ui_kit/widgets/vimo_soft_button.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace vimo {
namespace {

struct OptionsRig {
    test::FakeUserDefaultsDomains domains;
    test::FakeAppearance appearance{ColorScheme::dark};
    int reorders = 0;
    std::unique_ptr<MacViewOptions> view;

    // At width, or else a little wider than the editor asks for.
    MacViewOptions& make(std::optional<int> width = std::nullopt)
    {
        view = std::make_unique<MacViewOptions>(domains, appearance, [this] { ++reorders; });
        view->resize(width.value_or(view->sizeHint().width() + 40), view->sizeHint().height());
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    void set(const char* key, const char* text)
    {
        domains.standard().setValue(QString::fromLatin1(key), QString::fromLatin1(text));
    }

    // The ids of the selected pills, row by row, and the selected palette tiles, as drawn: a pill
    // is selected when its middle left shows the accent, a tile when its border does.
    QStringList selectedPills() const
    {
        const QImage image = view->grab().toImage();
        QStringList ids;
        for (const MacViewOptions::Pill& pill : view->pills()) {
            const QColor colour = image.pixelColor(QPointF(pill.rect.left() + 6, pill.rect.center().y()).toPoint());
            if (colour.saturation() > 120 && colour.alpha() > 200)
                ids.append(ViewOptionsModel::rows()[pill.row].options[pill.option].id);
        }
        return ids;
    }
    QStringList selectedTiles() const
    {
        const QImage image = view->grab().toImage();
        QStringList names;
        for (const MacViewOptions::Tile& tile : view->tiles()) {
            const QColor border = image.pixelColor(QPointF(tile.rect.center().x(), tile.rect.top() + 1).toPoint());
            if (border.saturation() > 120 && border.alpha() > 100)
                names.append(toString(tile.palette));
        }
        return names;
    }
    QColor pillColour(const QString& id) const
    {
        const QImage image = view->grab().toImage();
        for (const MacViewOptions::Pill& pill : view->pills()) {
            if (ViewOptionsModel::rows()[pill.row].options[pill.option].id == id)
                return image.pixelColor(QPointF(pill.rect.left() + 6, pill.rect.center().y()).toPoint());
        }
        return {};
    }
};

TEST(ViewOptions, RowsAndTilesInOrder)
{
    QStringList ids;
    for (const ViewOptionRow& row : ViewOptionsModel::rows()) {
        for (const ViewOption& option : row.options)
            ids.append(option.id + "/" + option.title);
    }
    EXPECT_EQ(ids,
        QStringList({"list/List", "tiles/Tiles", "mini/Mini", "glass/Glass", "soft/Soft", "outline/Outline",
            "ring/Ring", "square/Square", "battery/Battery", "bar/Bar"}));
    OptionsRig rig;
    const MacViewOptions& view = rig.make();
    const QList<MacViewOptions::Tile> tiles = view.tiles();
    ASSERT_EQ(tiles.size(), 6);
    // Two rows of three: vimo, sunset, ocean; then neon, pastel, graphite.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tiles[i].palette, VimoPalette(i));
        EXPECT_EQ(tiles[i].rect.top(), tiles[i % 3].rect.top() + (i / 3) * (tiles[3].rect.top() - tiles[0].rect.top()));
    }
    EXPECT_GT(tiles[3].rect.top(), tiles[0].rect.top());
}

TEST(ViewOptions, SelectionFollowsTheStoredTextsExactly)
{
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        QStringList pills;
        QStringList tiles;
    } cases[] = {
        {"empty defaults", {}, {"tiles", "glass", "ring"}, {"vimo"}},
        {"chosen",
            {{kHomeLayoutKey, "mini"}, {kCardStyleKey, "outline"}, {kIndicatorKey, "bar"}, {kPaletteKey, "neon"}},
            {"mini", "outline", "bar"}, {"neon"}},
        {"unknown texts", {{kHomeLayoutKey, "grid"}, {kPaletteKey, "Ocean"}}, {"glass", "ring"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsRig rig;
        for (const auto& [key, text] : c.stored)
            rig.set(key, text);
        rig.make();
        EXPECT_EQ(rig.selectedPills(), c.pills);
        EXPECT_EQ(rig.selectedTiles(), c.tiles);
        // Reading never writes: a missing key stays missing, an unknown text stays as it was.
        EXPECT_EQ(rig.domains.standard().string(QString::fromLatin1(kIndicatorKey)).has_value(),
            std::any_of(c.stored.begin(), c.stored.end(),
                [](const auto& s) { return QString::fromLatin1(s.first) == kIndicatorKey; }));
        if (QString::fromLatin1(c.name) == "unknown texts") {
            EXPECT_EQ(rig.domains.standard().string(QString::fromLatin1(kPaletteKey)), "Ocean");
        }
    }
}

TEST(ViewOptions, ClicksWriteAtOnceAndRecolour)
{
    OptionsRig rig;
    MacViewOptions& view = rig.make();
    const QColor vimoGlass = rig.pillColour("glass");
    QSignalSpy writes(&rig.domains.standard(), &UserDefaults::valueChanged);

    const auto click = [&](QPointF point) { QTest::mouseClick(&view, Qt::LeftButton, {}, point.toPoint()); };
    for (const MacViewOptions::Pill& pill : view.pills()) {
        if (ViewOptionsModel::rows()[pill.row].options[pill.option].id == "list")
            click(pill.rect.center());
    }
    EXPECT_EQ(rig.domains.standard().string(QString::fromLatin1(kHomeLayoutKey)), "list");
    click(view.tiles()[1].rect.center()); // sunset
    EXPECT_EQ(rig.domains.standard().string(QString::fromLatin1(kPaletteKey)), "sunset");
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(rig.selectedTiles(), QStringList{"sunset"});
    EXPECT_EQ(rig.selectedPills(), QStringList({"list", "glass", "ring"}));
    EXPECT_NE(rig.pillColour("glass"), vimoGlass) << "the selected pills take the new accent at once";
    EXPECT_EQ(view.changeOrderButton()->tint(), VimoTheme::accent(VimoPalette::sunset).base);

    // The selected tile again: the same text, no change.
    click(view.tiles()[1].rect.center());
    EXPECT_EQ(writes.count(), 2);

    // A change made elsewhere redraws too.
    rig.set(kCardStyleKey, "soft");
    EXPECT_EQ(rig.selectedPills(), QStringList({"list", "soft", "ring"}));
}

// The home window's popover gives the editor 408 points, less than the titles and pills take on
// one line: the titles wrap, and every pill stays inside, drawn, in a column shared by the rows.
TEST(ViewOptions, PillsStayInsideANarrowEditor)
{
    for (const int width : {408, 0}) {
        SCOPED_TRACE(width);
        OptionsRig rig;
        MacViewOptions& view = rig.make(width ? std::optional(width) : std::nullopt);
        ASSERT_LE(view.minimumSizeHint().width(), 408);
        // Over the dark window, as it is shown: the editor itself is see-through.
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter(&image).drawPixmap(0, 0, view.grab());
        const QList<MacViewOptions::Pill> pills = view.pills();
        for (const MacViewOptions::Pill& pill : pills) {
            const QString id = ViewOptionsModel::rows()[pill.row].options[pill.option].id;
            SCOPED_TRACE(id.toStdString());
            EXPECT_LE(pill.rect.right(), view.width());
            if (pill.option == 0) {
                EXPECT_EQ(pill.rect.left(), pills.first().rect.left()) << "the rows share their columns";
            }
            // Its title is drawn: some pixels of the pill stand out from its track.
            const QColor track = image.pixelColor(QPointF(pill.rect.right() - 2, pill.rect.top() + 3).toPoint());
            int inked = 0;
            for (int x = int(pill.rect.left()); x < int(pill.rect.right()); ++x) {
                const QColor seen = image.pixelColor(x, int(pill.rect.center().y()));
                inked += std::abs(seen.lightness() - track.lightness()) > 60;
            }
            EXPECT_GT(inked, 2);
        }
    }
}

TEST(ViewOptions, ChangeOrderOnlyCallsBack)
{
    OptionsRig rig;
    MacViewOptions& view = rig.make();
    QSignalSpy writes(&rig.domains.standard(), &UserDefaults::valueChanged);
    QTest::mouseClick(view.changeOrderButton(), Qt::LeftButton);
    EXPECT_EQ(rig.reorders, 1);
    EXPECT_EQ(writes.count(), 0);
}

} // namespace
} // namespace vimo
