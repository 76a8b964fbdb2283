#include "model/look_keys.h"
#include "remote/volume_hud_view.h"
#include "remote/widgets/hud_panel.h"
#include "remote/widgets/mac_volume_hud.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_compositing_status.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/painted_pixels.h"
#include "tests/support/required_service.h"
#include "ui_kit/kit_fonts.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <limits>

namespace vimo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(VolumeHUDModelTest, NotifiesOnlyRealChanges)
{
    VolumeHUDModel model;
    QSignalSpy kind(&model, &VolumeHUDModel::kindChanged);
    QSignalSpy volume(&model, &VolumeHUDModel::volumeChanged);
    QSignalSpy muted(&model, &VolumeHUDModel::mutedChanged);

    model.setKind(HUDKind::volume);
    model.setVolume(0);
    model.setMuted(false);
    EXPECT_EQ(kind.count() + volume.count() + muted.count(), 0);

    model.setKind(HUDKind::keyboard);
    model.setVolume(0.4);
    model.setVolume(0.4);
    model.setMuted(true);
    EXPECT_EQ(kind.count(), 1);
    EXPECT_EQ(volume.count(), 1);
    EXPECT_EQ(muted.count(), 1);

    model.setVolume(kNaN);
    model.setVolume(kNaN);
    EXPECT_EQ(volume.count(), 3);
}

TEST(VolumeHUDViewTest, SymbolPercentAndShownLevel)
{
    struct Case {
        HUDKind kind;
        double volume;
        bool muted;
        const char* symbol;
        const char* percent;
    };
    const Case cases[] = {
        {HUDKind::volume, 0.5, false, "speaker.wave.2.fill", "50"},
        {HUDKind::volume, 0.8, true, "speaker.slash.fill", "0"},
        {HUDKind::volume, 0.335, false, "speaker.wave.1.fill", "34"}, // the bound is 0.34, the text rounds
        {HUDKind::volume, 0.34, false, "speaker.wave.2.fill", "34"},
        {HUDKind::volume, 0.67, false, "speaker.wave.3.fill", "67"},
        {HUDKind::volume, 0.005, false, "speaker.wave.1.fill", "1"}, // a half rounds away from zero
        {HUDKind::volume, 0, false, "speaker.slash.fill", "0"},
        {HUDKind::volume, 1.5, false, "speaker.wave.3.fill", "100"},
        {HUDKind::volume, -0.2, false, "speaker.slash.fill", "0"},
        {HUDKind::volume, kNaN, false, "speaker.slash.fill", "0"},
        {HUDKind::brightness, 0.5, false, "sun.max.fill", "50"},
        {HUDKind::brightness, 0.49, false, "sun.min.fill", "49"},
        {HUDKind::brightness, 0.9, true, "sun.min.fill", "0"},
        {HUDKind::keyboard, 0, false, "light.min", "0"},
        {HUDKind::keyboard, 0.01, false, "light.max", "1"},
    };
    for (const Case& c : cases) {
        const VolumeHUDLook look{c.kind, c.volume, c.muted, VimoPalette::vimo};
        EXPECT_EQ(VolumeHUDView::symbolName(look), QString::fromLatin1(c.symbol)) << c.volume;
        EXPECT_EQ(VolumeHUDView::percentText(look), QString::fromLatin1(c.percent)) << c.volume;
    }
}

TEST(VolumeHUDViewTest, BarColoursFollowThePalette)
{
    const auto colors = [](HUDKind kind, VimoPalette palette) {
        return VolumeHUDView::barColors({kind, 0.5, false, palette});
    };
    EXPECT_EQ(colors(HUDKind::keyboard, VimoPalette::vimo),
        (std::vector<QColor>{QColor::fromRgbF(0.62f, 0.47f, 1.0f), QColor::fromRgbF(0.78f, 0.66f, 1.0f)}));
    EXPECT_EQ(
        colors(HUDKind::keyboard, VimoPalette::sunset), (std::vector<QColor>{QColor(0xFF4F8B), QColor(0xFF9DD0)}));
    EXPECT_EQ(colors(HUDKind::volume, VimoPalette::ocean),
        (std::vector<QColor>{QColor(0x1FC8D6), QColor(0x2F9BFF), QColor(0x5B6CFF)}));
    EXPECT_EQ(colors(HUDKind::brightness, VimoPalette::neon),
        (std::vector<QColor>{QColor::fromRgbF(1.0f, 0.66f, 0.16f), QColor::fromRgbF(1.0f, 0.85f, 0.44f)}));
}

// The bar runs from x = 62 to 196 on the middle line (y = 32).
class VolumeHUDPixelsTest : public ::testing::Test {
protected:
    static QImage render(const VolumeHUDLook& look)
    {
        return test::paintedImage(
            VolumeHUDView::kSize.toSize(), [&](QPainter& painter) { VolumeHUDView::paint(painter, look); });
    }
    // The fill is saturated; the track and the glass are grey.
    static bool isFilled(const QImage& image, int x) { return image.pixelColor(x, 32).hsvSaturationF() > 0.4f; }
};

TEST_F(VolumeHUDPixelsTest, TheBarShowsTheLevel)
{
    struct Case {
        double volume;
        bool muted;
        int lastFilledX;
    };
    // An empty bar still shows the 8-point dot.
    for (const Case& c :
        {Case{0.5, false, 62 + 67}, Case{0.8, true, 62 + 8}, Case{1.5, false, 196}, Case{-0.2, false, 62 + 8}}) {
        const QImage image = render({HUDKind::volume, c.volume, c.muted, VimoPalette::vimo});
        EXPECT_TRUE(isFilled(image, 64)) << c.volume;
        EXPECT_TRUE(isFilled(image, c.lastFilledX - 2)) << c.volume;
        EXPECT_TRUE(c.lastFilledX >= 196 || !isFilled(image, c.lastFilledX + 2)) << c.volume;
    }
}

TEST_F(VolumeHUDPixelsTest, RoundedGlassWithTheSymbolAndDigits)
{
    const QImage image = render({HUDKind::volume, 0.05, true, VimoPalette::vimo});
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0); // outside the rounded corner
    EXPECT_GT(image.pixelColor(130, 10).alpha(), 150);

    // One digit sits against the trailing edge of its 30-point box (x 210 to 240).
    const auto inkIn = [&image](int left, int right) {
        int count = 0;
        for (int x = left; x < right; ++x) {
            for (int y = 20; y < 44; ++y)
                count += image.pixelColor(x, y).lightness() > 120;
        }
        return count;
    };
    EXPECT_GT(inkIn(228, 240), 0);
    EXPECT_EQ(inkIn(210, 224), 0);

    VIMO_REQUIRE_SERVICE(symbolFontAvailable(), "the Material Icons font");
    int orange = 0;
    for (int x = 20; x < 48; ++x) {
        for (int y = 18; y < 46; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            orange += pixel.red() > 200 && pixel.green() > 120 && pixel.green() < 200 && pixel.blue() < 100;
        }
    }
    EXPECT_GT(orange, 10);
}

TEST_F(VolumeHUDPixelsTest, EveryVolumeStepAndBothKeyboardLightEndsLookTheirOwn)
{
    // Bright runs along the symbol's middle row, right of the speaker's body: one per wave.
    const auto wavesDrawn = [](const QImage& image) {
        int runs = 0;
        bool inside = false;
        for (int x = 35; x < 48; ++x) {
            const bool bright = image.pixelColor(x, 32).lightness() > 120;
            runs += bright && !inside;
            inside = bright;
        }
        return runs;
    };
    struct Case {
        double volume;
        int waves;
    };
    for (const Case& c : {Case{0.2, 1}, Case{0.335, 1}, Case{0.34, 2}, Case{0.5, 2}, Case{0.67, 3}, Case{0.8, 3}}) {
        EXPECT_EQ(VolumeHUDView::speakerWaves({HUDKind::volume, c.volume, false, VimoPalette::vimo}), c.waves)
            << c.volume;
        EXPECT_EQ(wavesDrawn(render({HUDKind::volume, c.volume, false, VimoPalette::vimo})), c.waves) << c.volume;
    }

    VIMO_REQUIRE_SERVICE(symbolFontAvailable(), "the Material Icons font");
    // The bright end has rays above the keyboard; the dark end has nothing there.
    const auto inkAboveTheKeyboard = [](const QImage& image) {
        int count = 0;
        for (int x = 22; x < 46; ++x) {
            for (int y = 18; y < 25; ++y)
                count += image.pixelColor(x, y).lightness() > 120;
        }
        return count;
    };
    const QImage dark = render({HUDKind::keyboard, 0, false, VimoPalette::vimo});
    const QImage bright = render({HUDKind::keyboard, 0.01, false, VimoPalette::vimo});
    EXPECT_EQ(inkAboveTheKeyboard(dark), 0);
    EXPECT_GT(inkAboveTheKeyboard(bright), 6);
}

class MacVolumeHUDTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    test::FakeUserDefaultsDomains defaults;
    MacVolumeHUD hud{{timers, clock, defaults}};
};

TEST_F(MacVolumeHUDTest, NothingIsMappedOrRunningAtRest)
{
    EXPECT_FALSE(hud.panel().isVisible());
    EXPECT_EQ(timers.pendingCount(), 0);
    const auto flags = hud.panel().windowFlags();
    EXPECT_TRUE(flags.testFlags(Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint
        | Qt::FramelessWindowHint));
    EXPECT_TRUE(hud.panel().testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(MacVolumeHUDTest, SitsAboveTheBottomOfTheScreensFreeArea)
{
    hud.show(HUDKind::volume, 0.5, false);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Measured from the area's true bottom edge, not QRect::bottom(), which is one pixel short.
    EXPECT_EQ(hud.panel().pos(), QPoint(area.x() + area.width() / 2 - 130, area.y() + area.height() - 90 - 64));
    EXPECT_EQ(hud.model().volume(), 0.5);
}

TEST_F(MacVolumeHUDTest, FadesInAtOnceAndOutAfterTheLastOfABurst)
{
    hud.show(HUDKind::volume, 0.2, false);
    EXPECT_TRUE(hud.isShowing());
    EXPECT_TRUE(hud.panel().isVisible());
    timers.advance(0.09);
    EXPECT_GT(hud.opacity(), 0.1);
    EXPECT_LT(hud.opacity(), 0.9);
    timers.advance(0.41);
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);

    hud.show(HUDKind::volume, 0.3, false);
    timers.advance(0.5);
    hud.show(HUDKind::volume, 0.4, false);
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0); // no second fade-in
    EXPECT_EQ(timers.pendingCount(), 1);  // only the hide wait

    timers.advance(1.59);
    EXPECT_TRUE(hud.isShowing());
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);
    timers.advance(0.02);
    EXPECT_FALSE(hud.isShowing());
    timers.advance(0.15);
    EXPECT_GT(hud.opacity(), 0.1);
    EXPECT_LT(hud.opacity(), 0.9);
    EXPECT_TRUE(hud.panel().isVisible());
    timers.advance(0.2);
    EXPECT_DOUBLE_EQ(hud.opacity(), 0.0);
    EXPECT_FALSE(hud.panel().isVisible());
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(MacVolumeHUDTest, AShowDuringTheFadeOutFadesInFromWhereItIs)
{
    hud.show(HUDKind::brightness, 0.7, false);
    timers.advance(MacVolumeHUD::kShownSeconds + 0.1);
    ASSERT_FALSE(hud.isShowing());
    const double faded = hud.opacity();
    ASSERT_LT(faded, 1.0);

    hud.show(HUDKind::brightness, 0.8, false);
    EXPECT_TRUE(hud.isShowing());
    timers.advance(0.02);
    EXPECT_GT(hud.opacity(), faded - 0.05);        // no jump back to 0
    timers.advance(MacVolumeHUD::kFadeOutSeconds); // past where the old fade-out would have ended
    EXPECT_TRUE(hud.panel().isVisible());
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);
}

// Time synchronisation may correct the wall clock in the middle of a fade: the fade runs its own
// time all the same, and the panel leaves on time.
TEST_F(MacVolumeHUDTest, AFadeRunsItsTimeWhateverTheWallClockDoes)
{
    for (const double jump : {-7200.0, 3600.0}) {
        SCOPED_TRACE(jump);
        hud.show(HUDKind::volume, 0.5, false);
        timers.advance(0.09);
        clock.jumpWallClock(jump);
        timers.advance(0.02);
        EXPECT_GT(hud.opacity(), 0.1);
        EXPECT_LT(hud.opacity(), 0.9);
        timers.advance(MacVolumeHUD::kShownSeconds + 0.05 - 0.11); // 0.05 s into the fade-out
        clock.jumpWallClock(jump);
        timers.advance(0.05);
        EXPECT_GT(hud.opacity(), 0.1);
        EXPECT_LT(hud.opacity(), 0.9);
        timers.advance(MacVolumeHUD::kFadeOutSeconds);
        EXPECT_FALSE(hud.panel().isVisible());
        EXPECT_EQ(timers.pendingCount(), 0);
    }
}

// A compositor may stop or start while the application runs: the panel follows it each time it
// appears, and never changes under a display that shows.
TEST(MacVolumeHUDCompositor, EachAppearanceFollowsTheCompositorOfThatMoment)
{
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    test::FakeUserDefaultsDomains defaults;
    test::FakeCompositingStatus compositor;
    MacVolumeHUD hud{{timers, clock, defaults, &compositor}};
    const auto showAndHide = [&](bool stopsWhileShown) {
        hud.show(HUDKind::volume, 0.4, false);
        const bool composited = hud.panel().isComposited();
        if (stopsWhileShown) {
            compositor.compositing = !compositor.compositing;
            hud.show(HUDKind::volume, 0.5, false);
            EXPECT_EQ(hud.panel().isComposited(), composited) << "changed under a display that shows";
        }
        timers.advance(MacVolumeHUD::kShownSeconds + MacVolumeHUD::kFadeOutSeconds + 0.1);
        EXPECT_FALSE(hud.isShowing());
        return composited;
    };

    EXPECT_TRUE(showAndHide(false));
    compositor.compositing = false;
    EXPECT_FALSE(showAndHide(false));
    EXPECT_FALSE(showAndHide(true)); // the compositor starts while the display shows
    EXPECT_TRUE(showAndHide(false));
    EXPECT_GE(compositor.asked, 4);
}

TEST_F(MacVolumeHUDTest, DrawsInTheStoredPalette)
{
    hud.show(HUDKind::keyboard, 1.0, false);
    const auto barCentre = [this] { return hud.panel().grab().toImage().pixelColor(129, 32); };
    const QColor vimo = barCentre();
    ASSERT_TRUE(defaults.standardDomain.setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("neon")));
    const QColor neon = barCentre();
    EXPECT_NE(vimo, neon);
    EXPECT_GT(neon.red(), neon.green()); // neon's unknown-device look is pink
}

TEST(MacVolumeHUDLifetimeTest, ADisplayGoneBeforeItsWaitEndsLeavesNothingBehind)
{
    test::FakeClock clock;
    test::FakeTimers timers(clock);
    test::FakeUserDefaultsDomains defaults;
    {
        MacVolumeHUD hud({timers, clock, defaults});
        hud.show(HUDKind::volume, 0.5, false);
    }
    EXPECT_EQ(timers.pendingCount(), 0);
    timers.advance(5);
}

} // namespace
} // namespace vimo
