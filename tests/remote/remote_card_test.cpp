#include "remote/widgets/mac_remote_card.h"

#include "remote/lamp_dot.h"
#include "remote/widgets/flip_card.h"
#include "remote/widgets/remote_card_back.h"
#include "remote/widgets/remote_card_front.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_input_access.h"
#include "tests/fakes/fake_remote_control_state.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/remote/remote_server_fixture.h"
#include "tests/support/paired_phones.h"
#include "tests/support/qr_decoding.h"
#include "ui_kit/tints.h"
#include "ui_kit/vimo_glass_card.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>
#include <utility>

namespace vimo {
namespace {

using test::phones;

int lightness(const QImage& image, QPoint point)
{
    return image.pixelColor(point).lightness();
}

// Pixels the face itself (without the card under it) draws in area.
int inkIn(RemoteCardFront& front, const QRectF& area)
{
    QImage drawn(front.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    front.render(&drawn, {}, {}, QWidget::DrawChildren);
    const QRect pixels = area.toAlignedRect().intersected(drawn.rect());
    int inked = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            inked += drawn.pixelColor(x, y).alpha() > 0;
    }
    return inked;
}

// Pixels the face draws in its bottom padding.
int inkBelowContent(RemoteCardFront& front)
{
    return inkIn(front, QRectF(0, front.height() - 16 + 1, front.width(), 16));
}

std::unique_ptr<MacRemoteCard> shownCard(const MacRemoteCard::Sources& sources, int width = 420)
{
    auto card = std::make_unique<MacRemoteCard>(sources);
    card->resize(width, card->height());
    card->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    return card;
}

// Everything a card reads, faked, and the card itself.
struct CardRig {
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    test::FakeInputAccess input;
    test::FakeRemoteControlState remote{input};
    test::FakeUserDefaultsDomains domains;
    test::FakeAppearance appearance{ColorScheme::dark};
    std::unique_ptr<MacRemoteCard> card;

    CardRig() { remote.setListening(true); }

    MacRemoteCard& make(int width = 420)
    {
        card = shownCard({remote, input, domains, appearance, timers, clock}, width);
        return *card;
    }

    void openPairing(const QString& code = "ABCD2345")
    {
        remote.setPairing(code, clock.now() + 120);
        timers.advance(3); // the turn settles
    }

    QImage grab() const { return card->grab().toImage(); }

    // A point of the front face in card coordinates.
    QPoint onCard(const QRectF& frontRect) const
    {
        return card->front().mapTo(card.get(), frontRect.center().toPoint());
    }

    void click(QWidget& widget, QPoint point) { QTest::mouseClick(&widget, Qt::LeftButton, {}, point); }
};

TEST(LampDot, GradientStopsRecogniseTheTokens)
{
    const DynamicColor purple = purpleTint(VimoPalette::sunset);
    const DynamicColor gray = VimoTheme::foregroundTertiary();
    const struct {
        const char* name;
        DynamicColor color;
        std::vector<DynamicColor> stops;
    } cases[] = {
        {"green", VimoTheme::chargingGreen(),
            {VimoTheme::chargingGreen(), VimoTheme::chargingMid(), VimoTheme::chargingBright()}},
        {"red", VimoTheme::lowRed(), {VimoTheme::lowRed(), VimoTheme::lowMid(), VimoTheme::lowBright()}},
        {"orange", VimoTheme::orange(), {VimoTheme::orange(), VimoTheme::amber()}},
        {"purple", purple, {purple, purple.withOpacity(0.75)}},
        {"gray", gray, {gray, gray.withOpacity(0.75)}},
        // Equal values are the token, wherever the colour was made.
        {"green by value", VimoTheme::dynamicColor(0x3EDC7A, 0x16A34A),
            {VimoTheme::chargingGreen(), VimoTheme::chargingMid(), VimoTheme::chargingBright()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LampDot::gradientColors(c.color), c.stops) << c.name;
}

TEST(LampDot, PaintsGlossyDotWithGlow)
{
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        for (int size : {9, 40}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (scheme == ColorScheme::dark ? " dark" : " light"));
            const int margin = int(LampDot::shadowMargins(size).left());
            QImage image(size + 2 * margin, size + 2 * margin, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                LampDot::paint(painter, QRectF(margin, margin, size, size), VimoTheme::chargingGreen(), scheme);
            }
            const QColor base = VimoTheme::chargingGreen().resolved(scheme);
            const QColor bright = VimoTheme::chargingBright().resolved(scheme);
            // Centre of the gradient: the bright stop (lifted further by the highlight).
            const QColor centre = image.pixelColor(margin + int(0.35 * size), margin + int(0.3 * size));
            EXPECT_GE(centre.red(), bright.red() - 8);
            EXPECT_EQ(centre.alpha(), 255);
            // Lower rim: towards the base stop, darker than the centre, still green.
            const QColor rim = image.pixelColor(margin + size * 3 / 4, margin + size * 7 / 8);
            EXPECT_LT(rim.lightness(), centre.lightness());
            EXPECT_GT(rim.green(), rim.red());
            EXPECT_LT(std::abs(rim.red() - base.red()), 70);
            // The glow: a faint green outside the dot, none in the far corner.
            const QColor glow = image.pixelColor(margin + size / 2, margin + size + 1);
            EXPECT_GT(glow.alpha(), 0);
            EXPECT_GT(glow.green(), glow.red());
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
            if (size >= 40) {
                // The highlight lightens the upper half: just inside it against just above it.
                const int x = margin + size / 2;
                EXPECT_GT(lightness(image, {x, margin + int(0.2 * size) + 1}),
                    lightness(image, {x, margin + int(0.15 * size)}) + 10);
            }
        }
    }
}

TEST(RemoteCard, FrontShowsThePairButtonOrTheRows)
{
    const struct {
        int phones;
        bool allowed;
        int rows;
        bool pairButton;
        bool allowButton;
    } cases[] = {
        {0, true, 0, true, false},
        {0, false, 0, true, true},
        {1, true, 1, false, false},
        {4, true, 2, false, false},
        {4, false, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phones << " phones, allowed " << c.allowed);
        CardRig rig;
        rig.input.trusted = c.allowed;
        rig.remote.setPairedDevices(phones(c.phones));
        MacRemoteCard& card = rig.make();
        const RemoteCardFront::Layout layout = card.front().currentLayout();
        EXPECT_EQ(layout.rows.size(), c.rows);
        EXPECT_EQ(!layout.pairButton.isEmpty(), c.pairButton);
        EXPECT_EQ(card.front().accessibilityButton()->isVisible(), c.allowButton);
        const QRectF face = card.front().rect();
        for (const QRectF& row : layout.rows) {
            EXPECT_TRUE(face.contains(row));
            EXPECT_FALSE(row.intersects(layout.accessibility.row));
        }
        EXPECT_EQ(layout.accessibility.row.isEmpty(), c.allowed);
        const QImage image = rig.grab();
        if (c.pairButton) {
            // The disc's lower part (below the plus) is the accent gradient.
            const QPoint disc = rig.onCard(layout.pairButton.adjusted(0, layout.pairButton.height() * 0.6, 0, 0));
            EXPECT_GT(image.pixelColor(disc).saturation(), 100);
        }
        for (const QRectF& row : layout.rows) {
            // The phone tile on the row is tinted blue.
            const QColor tile = image.pixelColor(rig.onCard(QRectF(row.left() + 12, row.center().y() + 12, 2, 2)));
            EXPECT_GT(tile.blue(), tile.red());
        }
    }
}

// The front while Mac control is not allowed, in every state and at the widths the window gives
// it (the narrowest window, its default and a wide one): everything is drawn inside the padding,
// with nothing in the bottom padding, and every text whole. Where even side by side the texts do
// not fit in the usual height (the narrowest window), the card grows as tall as they need.
TEST(RemoteCard, AccessibilityRowStaysInsideTheCard)
{
    const struct {
        int phones;
        bool connected;
        bool sandboxed;
    } states[]
        = {{0, false, false}, {1, false, false}, {1, true, false}, {4, true, false}, {0, false, true}, {4, true, true}};
    for (const auto& state : states) {
        for (int width : {210, 410, 640}) {
            SCOPED_TRACE(testing::Message() << state.phones << " phones, connected " << state.connected
                                            << ", sandboxed " << state.sandboxed << ", width " << width);
            CardRig rig;
            rig.input.trusted = false;
            rig.input.sandboxed = state.sandboxed;
            rig.remote.setPairedDevices(phones(state.phones));
            if (state.connected)
                rig.remote.setConnectedDeviceIDs({"p1"});
            RemoteCardFront& front = rig.make(width).front();
            ASSERT_GE(front.height(), RemoteCardModel::kCardHeight);
            if (width >= 640) {
                EXPECT_EQ(front.height(), RemoteCardModel::kCardHeight) << "grown where the texts fit";
            }
            const RemoteCardFront::Layout layout = front.currentLayout();
            const RemoteCardFront::AccessibilityLayout& access = layout.accessibility;
            const QRectF content = QRectF(front.rect()).adjusted(16, 16, -16, -16);
            QList<QRectF> parts = {layout.header, layout.section, access.row, access.hint};
            parts << layout.rows << layout.removeButtons << layout.lampDots;
            for (const QRectF& part : parts)
                EXPECT_TRUE(content.contains(part))
                    << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
            EXPECT_FALSE(access.row.intersects(layout.section));
            EXPECT_FALSE(access.hint.isEmpty());
            const QAbstractButton* allow = front.accessibilityButton();
            EXPECT_EQ(allow->isVisibleTo(&front), !access.allowButton.isEmpty());
            if (!state.sandboxed && width > 300) {
                EXPECT_TRUE(allow->isVisibleTo(&front));
                EXPECT_TRUE(content.contains(allow->geometry()));
            }
            // Every text whole: the hint, and the help sentence under the button.
            EXPECT_FALSE(access.shortened);
            const auto joined = [](const QString& lines) { return QString(lines).replace(u'\n', u' '); };
            EXPECT_EQ(joined(access.hintLines), rig.card->model().permissionHint());
            if (!state.sandboxed) {
                EXPECT_EQ(joined(access.helpLines), RemoteCardModel::allowControlHelp());
                // And drawn, down to its last line.
                const qreal line = access.help.height() / qreal(access.helpLines.count(u'\n') + 1);
                EXPECT_GT(
                    inkIn(front, QRectF(access.help.left(), access.help.bottom() - line, access.help.width(), line)),
                    20)
                    << "the help sentence's last line is not drawn";
            }
            EXPECT_EQ(inkBelowContent(front), 0);
        }
    }
}

// The card's painted controls from the keyboard: Tab marks the "+" and then each phone's remove
// button, Return presses the marked one; Backtab comes back from the end. A face with nothing to
// press is no stop of the Tab chain.
TEST(RemoteCard, TabStepsThroughThePaintedControlsAndReturnPressesTheMarkedOne)
{
    CardRig rig;
    rig.input.trusted = true;
    rig.remote.setListening(true);
    rig.remote.setPairedDevices(phones(1));
    MacRemoteCard& card = rig.make();
    RemoteCardFront& front = card.front();
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    ASSERT_EQ(front.keyboardItemCount(), 2) << "the + and one remove button";

    // The window gave the face the focus unmarked: Tab first shows where it is.
    front.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(front.hasFocus());
    ASSERT_FALSE(FocusMark::of(front)->isShown());
    QTest::keyClick(&front, Qt::Key_Return);
    EXPECT_EQ(rig.remote.startPairingCalls, 0);
    QTest::keyClick(&front, Qt::Key_Tab);
    ASSERT_TRUE(FocusMark::of(front)->isShown());
    EXPECT_EQ(front.keyboardItem(), 0);
    QTest::keyClick(&front, Qt::Key_Return);
    EXPECT_EQ(rig.remote.startPairingCalls, 1);
    QTest::keyClick(&front, Qt::Key_Tab);
    EXPECT_TRUE(front.hasFocus());
    EXPECT_EQ(front.keyboardItem(), 1);
    QTest::keyClick(&front, Qt::Key_Space);
    EXPECT_EQ(rig.remote.unpairedIDs, QStringList({"p1"}));
    QTest::keyClick(&front, Qt::Key_Backtab);
    EXPECT_EQ(front.keyboardItem(), 0);

    // Nothing to press while the server does not listen and no phone is paired.
    CardRig idle;
    idle.remote.setListening(false);
    EXPECT_EQ(idle.make().front().focusPolicy(), Qt::NoFocus);
}

TEST(RemoteCard, PairButtonInEachCardStyle)
{
    for (const char* style : {"glass", "soft", "outline", "bogus"}) {
        SCOPED_TRACE(style);
        CardRig rig;
        rig.domains.standard().setValue(QString::fromLatin1(kCardStyleKey), QString::fromLatin1(style));
        MacRemoteCard& card = rig.make();
        const QRectF ring = card.front().currentLayout().pairButton;
        const QImage image = rig.grab();
        // Inside the disc, off the plus sign: filled in glass and soft, empty in outline.
        const QPoint inside
            = rig.onCard(QRectF(ring.center() + QPointF(ring.width() * 0.28, ring.width() * 0.1), QSizeF(1, 1)));
        const QColor fill = image.pixelColor(inside);
        if (QString::fromLatin1(style) == "outline")
            EXPECT_LT(fill.saturation(), 120) << qPrintable(fill.name());
        else
            EXPECT_GT(fill.saturation(), 120) << qPrintable(fill.name());
    }
}

// In the outline style the "+" button is a ring: its glow is the ring's, so well inside the ring the
// card shows as it does beside the button.
TEST(RemoteCard, OutlinePlusButtonIsARingInside)
{
    const auto close = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6
            && std::abs(a.blue() - b.blue()) <= 6;
    };
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        CardRig rig;
        rig.appearance.set(scheme);
        rig.domains.standard().setValue(QString::fromLatin1(kCardStyleKey), QStringLiteral("outline"));
        MacRemoteCard& card = rig.make();
        const QRectF area = card.front().currentLayout().pairButton;
        const QImage image = rig.grab();
        // Between the ring and the plus sign, and at the same height by the card's left edge.
        const QPointF inside = area.center() + QPointF(0, 0.3 * area.height() / 1.19);
        const QColor ring = image.pixelColor(rig.onCard(QRectF(inside, QSizeF(1, 1))));
        const QPointF left(card.front().currentLayout().header.left() + 2, inside.y());
        const QColor beside = image.pixelColor(rig.onCard(QRectF(left, QSizeF(1, 1))));
        EXPECT_TRUE(close(ring, beside)) << qPrintable(ring.name()) << " inside, " << qPrintable(beside.name())
                                         << " beside";
    }
}

// A palette or card style chosen in the settings shows on the card at once, not at its next refresh.
TEST(RemoteCard, LookSettingsTakeEffectAtOnce)
{
    const auto hueDistance = [](const QColor& a, const QColor& b) {
        const int d = std::abs(a.hue() - b.hue()) % 360;
        return std::min(d, 360 - d);
    };
    CardRig rig;
    MacRemoteCard& card = rig.make();
    const QRectF ring = card.front().currentLayout().pairButton;
    const QPoint inside
        = rig.onCard(QRectF(ring.center() + QPointF(ring.width() * 0.28, ring.width() * 0.1), QSizeF(1, 1)));
    for (VimoPalette palette : {VimoPalette::ocean, VimoPalette::neon}) {
        SCOPED_TRACE(toString(palette).toStdString());
        rig.domains.standard().setValue(QString::fromLatin1(kPaletteKey), toString(palette));
        EXPECT_EQ(card.model().inputs().palette, palette);
        const QColor disc = rig.grab().pixelColor(inside);
        // The disc's gradient runs through the palette's accent.
        const VimoTheme::StatusStyle accent = VimoTheme::accent(palette);
        int nearest = 180;
        for (const DynamicColor& stop : {accent.base, accent.mid, accent.bright})
            nearest = std::min(nearest, hueDistance(disc, stop.resolved(ColorScheme::dark)));
        EXPECT_LT(nearest, 30) << qPrintable(disc.name());
    }
    rig.domains.standard().setValue(QString::fromLatin1(kCardStyleKey), QStringLiteral("outline"));
    EXPECT_EQ(card.model().cardStyle(), CardStyle::outline);
    EXPECT_LT(rig.grab().pixelColor(inside).saturation(), 120);
}

TEST(RemoteCard, PlusIsDisabledAndFadedWhileNotListening)
{
    CardRig on;
    MacRemoteCard& lit = on.make();
    const RemoteCardFront::Layout layout = lit.front().currentLayout();
    const QPoint disc = layout.pairButton.center().toPoint() + QPoint(int(layout.pairButton.width() * 0.3), 0);
    const QColor litColor = on.grab().pixelColor(on.onCard(QRectF(disc, QSizeF(1, 1))));
    on.click(lit.front(), disc);
    EXPECT_EQ(on.remote.startPairingCalls, 1);

    CardRig off;
    off.remote.setListening(false);
    MacRemoteCard& faded = off.make();
    const QColor fadedColor = off.grab().pixelColor(off.onCard(QRectF(disc, QSizeF(1, 1))));
    off.click(faded.front(), disc);
    EXPECT_EQ(off.remote.startPairingCalls, 0);
    EXPECT_LT(fadedColor.saturation(), litColor.saturation());

    // The small "+" follows the same rule.
    off.remote.setPairedDevices(phones(1));
    off.click(faded.front(), faded.front().currentLayout().pairAnother.center().toPoint());
    EXPECT_EQ(off.remote.startPairingCalls, 0);
    off.remote.setListening(true);
    off.click(faded.front(), faded.front().currentLayout().pairAnother.center().toPoint());
    EXPECT_EQ(off.remote.startPairingCalls, 1);
}

TEST(RemoteCard, RemoveAndAccessibilityButtons)
{
    CardRig rig;
    rig.input.trusted = false;
    rig.remote.setPairedDevices(phones(2));
    MacRemoteCard& card = rig.make();
    rig.click(card.front(), card.front().currentLayout().removeButtons[0].center().toPoint());
    EXPECT_EQ(rig.remote.unpairedIDs, QStringList{"p1"});
    // Named as the hint names it: the consent is this application's own, not a settings pane's.
    EXPECT_EQ(card.front().accessibilityButton()->text(), QStringLiteral("Allow control…"));
    EXPECT_TRUE(card.model().permissionHint().contains(u"Allow control"));
    QTest::mouseClick(card.front().accessibilityButton(), Qt::LeftButton);
    EXPECT_EQ(rig.input.promptRequests, 1);

    rig.input.sandboxed = true;
    rig.timers.advance(2);
    EXPECT_FALSE(card.front().accessibilityButton()->isVisible());
    EXPECT_TRUE(card.model().showsAccessibilityRow());
}

// The permission button is drawn like the card's controls, not as a stock push button: a faint
// capsule in the palette's accent with its title in the accent, in either appearance.
TEST(RemoteCard, AccessibilityButtonWearsTheCardsLook)
{
    CardRig rig;
    rig.input.trusted = false;
    MacRemoteCard& card = rig.make(640);
    QAbstractButton& allow = *card.front().accessibilityButton();
    ASSERT_TRUE(allow.isVisible());
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        rig.appearance.set(scheme);
        QImage drawn(allow.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        allow.render(&drawn, {}, {}, QWidget::DrawChildren);
        EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0) << "square corners";
        const QPoint fill(3 * drawn.width() / 4, 2);
        EXPECT_LT(drawn.pixelColor(fill).alpha(), 128) << "an opaque face";
        // The title is drawn in the accent: some pixels carry its hue.
        const QColor accent = card.model().accent().base.resolved(scheme);
        int accentPixels = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                accentPixels += pixel.alpha() > 200 && std::abs(pixel.hue() - accent.hue()) < 12;
            }
        }
        EXPECT_GT(accentPixels, 20);
    }
}

TEST(RemoteCard, TrustIsReadAgainOnlyAtTheTwoSecondRefresh)
{
    CardRig rig;
    rig.input.trusted = false;
    MacRemoteCard& card = rig.make();
    ASSERT_FALSE(card.model().allowed());
    rig.input.trusted = true;
    rig.timers.advance(1.9);
    EXPECT_FALSE(card.model().allowed());
    EXPECT_EQ(card.model().lamps()[1].state, "Needs permission");
    rig.timers.advance(0.2);
    EXPECT_TRUE(card.model().allowed());
    EXPECT_EQ(card.model().lamps()[1].state, "Allowed");
    EXPECT_EQ(card.model().pairButtonSize(), 96);

    // A server change redraws at once.
    rig.remote.setPairedDevices(phones(1));
    EXPECT_EQ(card.model().rows().size(), 1);
}

// Counts the paint events of a widget and of everything inside it.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(const QWidget& root) : m_root(root)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    // The paints since the last call, once the pending ones were delivered.
    int take()
    {
        QCoreApplication::processEvents();
        return std::exchange(m_paints, 0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            m_paints += widget == &m_root || m_root.isAncestorOf(widget);
        }
        return false;
    }

private:
    const QWidget& m_root;
    int m_paints = 0;
};

// The front re-reads everything every 2 s. A refresh that finds nothing new neither wraps the
// texts again nor paints; a real change, from the refresh or a server signal, does both, and
// what is drawn follows it.
// What nothing announces is asked again every 2 s, and nothing else: the server's state and the
// look settings signal their changes. Nothing is asked while the window is closed.
TEST(RemoteCard, RefreshAsksOnlyTheSystemsAnswersAndOnlyWhileShown)
{
    CardRig rig;
    QWidget window;
    auto* card
        = new MacRemoteCard({rig.remote, rig.input, rig.domains, rig.appearance, rig.timers, rig.clock}, &window);
    window.resize(420, card->height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int lampReads = rig.remote.statusLampReads;
    const int trustReads = rig.input.trustReads;
    for (int refresh = 0; refresh < 5; ++refresh)
        rig.timers.advance(MacRemoteCard::kFrontRefreshSeconds);
    EXPECT_EQ(rig.input.trustReads - trustReads, 5) << "one trust read a refresh";
    EXPECT_EQ(rig.remote.statusLampReads, lampReads) << "the lamps are read again without a change";

    rig.input.trusted = false;
    rig.timers.advance(MacRemoteCard::kFrontRefreshSeconds);
    EXPECT_FALSE(card->model().allowed());
    EXPECT_EQ(card->model().lamps()[1].state, "Needs permission");

    window.hide();
    EXPECT_EQ(rig.timers.pendingCount(), 0);
    const int closedReads = rig.input.trustReads;
    rig.timers.advance(10);
    EXPECT_EQ(rig.input.trustReads, closedReads);
    window.show();
    EXPECT_EQ(rig.timers.pendingCount(), 1);
}

TEST(RemoteCard, RefreshLaysOutAndPaintsOnlyOnARealChange)
{
    using Layout = RemoteCardFront::Layout;
    const struct {
        const char* name;
        std::function<void(CardRig&)> change;
        std::function<bool(const Layout& before, const Layout& after)> shows;
    } cases[] = {
        {"a phone connects", [](CardRig& rig) { rig.remote.setConnectedDeviceIDs({"p1"}); },
            [](const Layout& before, const Layout& after) { return after.header.height() > before.header.height(); }},
        {"pairing stops after too many attempts", [](CardRig& rig) { rig.remote.setPairingAttemptsSpent(true); },
            [](const Layout& before, const Layout& after) { return after.header.height() > before.header.height(); }},
        {"trust is granted", [](CardRig& rig) { rig.input.trusted = true; },
            [](const Layout&, const Layout& after) { return after.accessibility.row.isEmpty(); }},
        {"the app is sandboxed", [](CardRig& rig) { rig.input.sandboxed = true; },
            [](const Layout&, const Layout& after) { return after.accessibility.allowButton.isEmpty(); }},
        {"the card grows wider", [](CardRig& rig) { rig.card->resize(rig.card->width() + 100, rig.card->height()); },
            [](const Layout& before, const Layout& after) {
                return after.header.width() == before.header.width() + 100;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardRig rig;
        rig.input.trusted = false; // the Accessibility row's wrapped texts show
        rig.remote.setPairedDevices(phones(1));
        MacRemoteCard& card = rig.make();
        RemoteCardFront& front = card.front();
        PaintCounter paints(card);
        paints.take(); // the first frames

        const quint64 layouts = front.layoutsMade();
        const int reads = rig.input.trustReads;
        for (int refresh = 0; refresh < 5; ++refresh)
            rig.timers.advance(MacRemoteCard::kFrontRefreshSeconds);
        EXPECT_GT(rig.input.trustReads, reads) << "the refresh ran";
        EXPECT_EQ(paints.take(), 0);
        EXPECT_EQ(front.layoutsMade(), layouts);
        // A paint for another reason (the window under the card redrawn) reuses the layout.
        front.repaint();
        EXPECT_EQ(front.layoutsMade(), layouts);
        paints.take();

        const Layout before = front.currentLayout();
        c.change(rig);
        rig.timers.advance(MacRemoteCard::kFrontRefreshSeconds);
        EXPECT_GT(paints.take(), 0);
        EXPECT_GT(front.layoutsMade(), layouts);
        EXPECT_TRUE(c.shows(before, front.currentLayout()));
        EXPECT_EQ(front.accessibilityButton()->isVisible(), !front.currentLayout().accessibility.allowButton.isEmpty());
    }
}

TEST(RemoteCard, TurnsToTheBackAndOnlyTheShowingFaceTakesClicks)
{
    CardRig rig;
    MacRemoteCard& card = rig.make();
    const QPoint plus = card.front().currentLayout().pairButton.center().toPoint();
    const QPoint plusOnCard = card.front().mapTo(&card, plus);

    rig.remote.setPairing("ABCD2345", rig.clock.now() + 120);
    EXPECT_TRUE(card.flipCard().isTurning());
    rig.timers.advance(0.1);
    const double midway = card.flipCard().angle();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 180);
    rig.timers.advance(3);
    EXPECT_FALSE(card.flipCard().isTurning());
    EXPECT_DOUBLE_EQ(card.flipCard().angle(), 180);
    EXPECT_TRUE(card.back().isVisible());
    EXPECT_FALSE(card.front().isVisible());

    // Where the front's "+" was, the back takes the click, and the front never hears of it.
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, plusOnCard);
    EXPECT_EQ(rig.remote.startPairingCalls, 0);
    QTest::mouseClick(card.back().cancelButton(), Qt::LeftButton);
    EXPECT_EQ(rig.remote.endPairingCalls, 1);

    rig.remote.setPairing(std::nullopt, std::nullopt);
    rig.timers.advance(3);
    EXPECT_DOUBLE_EQ(card.flipCard().angle(), 0);
    EXPECT_TRUE(card.front().isVisible());
    EXPECT_FALSE(card.back().isVisible());
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, plusOnCard);
    EXPECT_EQ(rig.remote.startPairingCalls, 1);
    EXPECT_EQ(rig.remote.endPairingCalls, 1);
}

// From the keyboard: Return on the marked "+" turns the card, and the mark turns with it onto the
// back's "Cancel"; Space there turns the card back, and the mark is on the front's "+" again.
TEST(RemoteCard, ATurnRunsItsTimeWhateverTheWallClockDoes)
{
    for (const double jump : {-7200.0, 3600.0}) {
        SCOPED_TRACE(jump);
        CardRig rig;
        MacRemoteCard& card = rig.make();
        rig.remote.setPairing("ABCD2345", rig.clock.now() + 120);
        rig.timers.advance(0.1);
        const double midway = card.flipCard().angle();
        ASSERT_GT(midway, 0);
        ASSERT_LT(midway, 180);
        rig.clock.jumpWallClock(jump);
        rig.timers.advance(0.02);
        EXPECT_GE(card.flipCard().angle(), midway) << "neither back to the start nor straight to the end";
        EXPECT_LT(card.flipCard().angle(), 180);
        rig.timers.advance(3);
        EXPECT_FALSE(card.flipCard().isTurning());
        EXPECT_DOUBLE_EQ(card.flipCard().angle(), 180);
        EXPECT_EQ(rig.timers.pendingCount(), 1) << "only the countdown ticks";
    }
}

TEST(RemoteCard, TheMarkTurnsWithTheCard)
{
    CardRig rig;
    rig.remote.setListening(true);
    MacRemoteCard& card = rig.make();
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    RemoteCardFront& front = card.front();
    card.setFocus(Qt::OtherFocusReason);
    front.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(FocusMark::of(front)->isShown());
    QTest::keyClick(&front, Qt::Key_Return);
    ASSERT_EQ(rig.remote.startPairingCalls, 1);
    rig.remote.setPairing("ABCD2345", rig.clock.now() + 120);
    rig.timers.advance(3);

    QPushButton* cancel = card.back().cancelButton();
    EXPECT_TRUE(cancel->hasFocus()) << "the focus is on " << QApplication::focusWidget();
    EXPECT_TRUE(FocusMark::of(*cancel)->isShown());
    QTest::keyClick(cancel, Qt::Key_Space);
    EXPECT_EQ(rig.remote.endPairingCalls, 1);
    rig.remote.setPairing(std::nullopt, std::nullopt);
    rig.timers.advance(3);
    EXPECT_TRUE(front.hasFocus()) << "the focus is on " << QApplication::focusWidget();
    EXPECT_TRUE(FocusMark::of(front)->isShown());
    EXPECT_EQ(front.keyboardItem(), 0);
}

TEST(RemoteCard, CancellingMidTurnTurnsBackWithoutAJump)
{
    CardRig rig;
    MacRemoteCard& card = rig.make();
    rig.remote.setPairing("ABCD2345", rig.clock.now() + 120);
    rig.timers.advance(0.15);
    const double before = card.flipCard().angle();
    rig.remote.setPairing(std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(card.flipCard().angle(), before);
    double previous = before;
    double largestStep = 0;
    for (int frame = 0; frame < 120; ++frame) {
        rig.timers.advance(1.0 / 60);
        largestStep = std::max(largestStep, std::abs(card.flipCard().angle() - previous));
        previous = card.flipCard().angle();
    }
    EXPECT_LT(largestStep, 20);
    EXPECT_DOUBLE_EQ(card.flipCard().angle(), 0);
    EXPECT_TRUE(card.front().isVisible());
}

TEST(RemoteCard, TimersRunOnlyForTheShowingFaceOfAVisibleCard)
{
    CardRig rig;
    MacRemoteCard& card = rig.make();
    EXPECT_EQ(rig.timers.pendingCount(), 1); // the front's refresh
    rig.openPairing();
    EXPECT_EQ(rig.timers.pendingCount(), 1); // the countdown
    EXPECT_EQ(card.back().qrImagesMade(), 1u);
    const int reads = rig.remote.statusLampReads;
    rig.timers.advance(5);
    EXPECT_EQ(card.back().qrImagesMade(), 1u) << "the QR image is made once per code";
    EXPECT_EQ(rig.remote.statusLampReads, reads) << "the front's refresh stops while the back shows";
    card.hide();
    EXPECT_EQ(rig.timers.pendingCount(), 0);
    card.show();
    EXPECT_EQ(rig.timers.pendingCount(), 1);
    rig.openPairing("WXYZ6789");
    EXPECT_EQ(card.back().qrImagesMade(), 2u);
}

TEST(RemoteCard, CountdownTicksEverySecondWhateverTheWallClockSays)
{
    CardRig rig;
    MacRemoteCard& card = rig.make();
    rig.remote.setPairing("ABCD2345", rig.clock.now() + 120);
    rig.timers.advance(3);
    EXPECT_EQ(card.back().countdownText(), "Enter on iPhone · 117s");
    // Time synchronisation corrects the wall clock either way; a phone connecting meanwhile reads
    // everything again.
    rig.clock.jumpWallClock(3600);
    rig.timers.advance(1);
    EXPECT_EQ(card.back().countdownText(), "Enter on iPhone · 116s");
    rig.clock.jumpWallClock(-7200);
    rig.remote.setConnectedDeviceIDs({QStringLiteral("PHONE-1")});
    rig.timers.advance(1);
    EXPECT_EQ(card.back().countdownText(), "Enter on iPhone · 115s");
    rig.timers.advance(200);
    EXPECT_EQ(card.back().countdownText(), "Enter on iPhone · 0s");
}

TEST(RemoteCard, BackShowsTheCodeAndAQRCodeOfTheLink)
{
    CardRig rig;
    MacRemoteCard& card = rig.make();
    rig.openPairing("AB2CDEFG");
    EXPECT_EQ(card.back().codeLabel()->text(), "AB2C-DEFG");
    EXPECT_TRUE(card.back().codeLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    const QRectF qr = card.back().qrRect();
    ASSERT_EQ(qr.size(), QSizeF(120, 120));
    const QRect onCard(card.back().mapTo(&card, qr.topLeft().toPoint()), qr.size().toSize());
    for (int ratio : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "pixel ratio " << ratio);
        QImage image(card.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::gray);
        card.render(&image);
        const QImage cut = image.copy(QRect(onCard.topLeft() * ratio, onCard.size() * ratio));
        EXPECT_EQ(test::decodeQRCodes(cut), QStringList{"vimolink://pair?c=AB2CDEFG"});
        // The quiet zone: four modules of white inside the image.
        for (QPoint quiet : {QPoint(2, 2), QPoint(10, 60), QPoint(60, 10), QPoint(117, 117), QPoint(60, 110)})
            EXPECT_EQ(cut.pixelColor(quiet * ratio), QColor(Qt::white)) << quiet.x() << "," << quiet.y();
    }
}

TEST(RemoteCard, OutsideTextAndExtremesDrawWithoutHarm)
{
    CardRig rig;
    QList<PairedDevice> many = phones(1000);
    many[0].name = QString(10'000, QChar(u'W'));
    many[1].name = QStringLiteral("<b>x</b> \u202Eevil \U0001F600 \u05E9\u05DC\u05D5\u05DD");
    rig.remote.setPairedDevices(many);
    rig.remote.setConnectedDeviceIDs({"p2"});
    MacRemoteCard& card = rig.make(300);
    EXPECT_EQ(card.model().connectedName(), many[1].name);
    EXPECT_EQ(card.model().moreText(), "+998");

    // A code of 0 or 9 characters, or too long for any QR code, and an expiry that is no number:
    // code, countdown and Cancel, and no image where none could be made.
    for (const QString& code : {QString(), QStringLiteral("ABCDEFGHJ"), QString(2400, u'A')}) {
        rig.remote.setPairing(code, std::nan(""));
        rig.timers.advance(3);
        EXPECT_EQ(card.back().codeLabel()->text(), code);
        EXPECT_EQ(card.back().qrRect().isEmpty(), code.size() > 2000);
        EXPECT_TRUE(card.back().cancelButton()->isVisible());
        EXPECT_EQ(card.model().countdownText(rig.clock.now()), "Enter on iPhone · 0s");
        EXPECT_FALSE(rig.grab().isNull());
        rig.remote.setPairing(std::nullopt, std::nullopt);
        rig.timers.advance(3);
    }
}

TEST(RemoteCard, QuickStartsAndCancelsTurnFromWhereTheCardIs)
{
    CardRig rig;
    MacRemoteCard& card = rig.make();
    double previous = 0;
    double largestStep = 0;
    for (int turn = 1; turn <= 11; ++turn) {
        if (turn % 2 == 1)
            rig.remote.setPairing("ABCD2345", rig.clock.now() + 120);
        else
            rig.remote.setPairing(std::nullopt, std::nullopt);
        EXPECT_DOUBLE_EQ(card.flipCard().angle(), previous) << "turn " << turn;
        for (int frame = 0; frame < 3 + turn % 4; ++frame) {
            rig.timers.advance(1.0 / 60);
            largestStep = std::max(largestStep, std::abs(card.flipCard().angle() - previous));
            previous = card.flipCard().angle();
        }
    }
    EXPECT_LT(largestStep, 20);
    // The last word was a start: the card comes to rest on its back with only the countdown left.
    rig.timers.advance(3);
    EXPECT_DOUBLE_EQ(card.flipCard().angle(), 180);
    EXPECT_TRUE(card.back().isVisible());
    EXPECT_FALSE(card.front().isVisible());
    EXPECT_EQ(rig.timers.pendingCount(), 1);
}

TEST(RemoteCard, PairAnotherButtonInEachCardStyleAndItsDisabledLook)
{
    const struct {
        const char* style;
        bool filled;       // inside the shape, off the plus sign
        bool squareCorner; // a rounded square reaches further into the corner than a circle
        bool gradientPlus; // the plus sign in the accent gradient instead of white
    } cases[] = {{"glass", true, false, false}, {"soft", true, true, false}, {"outline", false, false, true}};
    const auto colourful = [](const QColor& colour) { return colour.saturation() > 120; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        int colourfulPixels[2] = {};
        for (bool listening : {true, false}) {
            CardRig rig;
            rig.remote.setListening(listening);
            rig.remote.setPairedDevices(phones(1));
            rig.domains.standard().setValue(QString::fromLatin1(kCardStyleKey), QString::fromLatin1(c.style));
            MacRemoteCard& card = rig.make();
            const QRect button = card.front().currentLayout().pairAnother.toRect();
            const QPoint origin = card.front().mapTo(&card, button.topLeft());
            const QImage image = rig.grab();
            for (int y = 0; y < button.height(); ++y) {
                for (int x = 0; x < button.width(); ++x)
                    colourfulPixels[listening] += colourful(image.pixelColor(origin + QPoint(x, y)));
            }
            if (!listening)
                continue;
            EXPECT_EQ(colourful(image.pixelColor(origin + QPoint(7, 22))), c.filled);
            EXPECT_EQ(colourful(image.pixelColor(origin + QPoint(3, 3))), c.squareCorner);
            EXPECT_EQ(colourful(image.pixelColor(origin + QPoint(15, 15))), c.gradientPlus);
        }
        // Not listening: faded, without its glow.
        EXPECT_LT(colourfulPixels[false], colourfulPixels[true]);
    }
}

TEST(RemoteCard, DestroyedMidTurnLeavesNoTimerBehind)
{
    CardRig rig;
    rig.make();
    rig.remote.setPairing("ABCD2345", rig.clock.now() + 120);
    rig.timers.advance(0.1);
    rig.card.reset();
    EXPECT_EQ(rig.timers.pendingCount(), 0);
    rig.timers.advance(5);
    rig.remote.setPairing(std::nullopt, std::nullopt);
}

// The card on the real server, one phone on loopback sockets: what the user sees follows the
// server's own state. The card shares the server's timers, as in the application.
struct RemoteCardOnServerTest : test::LoopbackServerTest {
    test::FakeUserDefaultsDomains domains;
    test::FakeAppearance appearance{ColorScheme::dark};
    std::unique_ptr<MacRemoteCard> card;

    // A click where a part of the front face is, delivered to the window as a user's would be.
    void click(const QRectF& onFront)
    {
        QTest::mouseClick(
            card->windowHandle(), Qt::LeftButton, {}, card->front().mapTo(card.get(), onFront.center().toPoint()));
    }
    void letTheTurnSettle() { timers.advance(3); }
    QColor phoneLamp() const
    {
        const QPoint dot
            = card->front().mapTo(card.get(), card->front().currentLayout().lampDots.at(2).center().toPoint());
        return card->grab().toImage().pixelColor(dot);
    }
};

TEST_F(RemoteCardOnServerTest, PlusPairsAPhoneItsSessionConnectsItAndTheExpiryTurnsTheCardBack)
{
    ASSERT_TRUE(startOnLoopback());
    card = shownCard({*server, input, domains, appearance, timers, clock});
    EXPECT_EQ(card->model().lamps().at(2).state, "Not paired yet");

    // "+" opens the server's pairing window; the back shows its code and a QR code of its link.
    click(card->front().currentLayout().pairButton);
    ASSERT_TRUE(server->pairingCode());
    const QString code = *server->pairingCode();
    letTheTurnSettle();
    ASSERT_TRUE(card->back().isVisible());
    EXPECT_FALSE(card->front().isVisible());
    const QString shown = card->back().codeLabel()->text();
    EXPECT_EQ(shown, code.left(4) + u'-' + code.right(4));
    EXPECT_EQ(test::decodeQRCodes(card->back().grab(card->back().qrRect().toAlignedRect()).toImage()),
        QStringList{"vimolink://pair?c=" + code});
    EXPECT_EQ(card->model().countdownText(clock.now()), "Enter on iPhone · 117s");

    // The phone types the code as shown; the server registers it, closes the window, and the card
    // turns back with the phone in a row.
    const auto key = test::pairOverTcp(server->port(), "PHONE-1", QString(shown).remove(u'-'), "Anna's phone");
    ASSERT_TRUE(key);
    EXPECT_FALSE(server->pairingCode());
    letTheTurnSettle();
    ASSERT_TRUE(card->front().isVisible());
    EXPECT_EQ(card->front().currentLayout().rows.size(), 1);
    EXPECT_EQ(card->model().rows(), (QList<PairedPhoneRow>{{"PHONE-1", "Anna's phone", false}}));
    EXPECT_EQ(card->model().lamps().at(2).state, "Paired, not connected");
    const QColor paired = phoneLamp();
    EXPECT_GT(paired.blue(), paired.green()) << qPrintable(paired.name());

    // Its session makes it connected: the header names it, its row and the phone lamp turn green.
    test::TcpPhone phone;
    test::PhoneCodec codec;
    ASSERT_TRUE(test::openSession(phone, codec, server->port(), "PHONE-1", *key));
    ASSERT_TRUE(test::ask(phone, codec, test::kind("queryState")));
    ASSERT_TRUE(test::eventually([this] { return card->model().connectedName().has_value(); }));
    EXPECT_EQ(card->model().connectedLine(), "Connected: Anna's phone");
    EXPECT_EQ(card->model().rows(), (QList<PairedPhoneRow>{{"PHONE-1", "Anna's phone", true}}));
    EXPECT_EQ(card->model().lamps().at(2).color, VimoTheme::chargingGreen());
    const QColor connected = phoneLamp();
    EXPECT_GT(connected.green(), connected.red()) << qPrintable(connected.name());
    EXPECT_GT(connected.green(), connected.blue()) << qPrintable(connected.name());

    // The small "+" opens another window; its expiry turns the card back to the front.
    click(card->front().currentLayout().pairAnother);
    ASSERT_TRUE(server->pairingCode());
    EXPECT_NE(server->pairingCode(), code);
    letTheTurnSettle();
    ASSERT_TRUE(card->back().isVisible());
    EXPECT_EQ(card->back().codeLabel()->text(), RemoteCardModel::displayCode(*server->pairingCode()));
    pairingTimers.advance(MacRemoteServer::kPairingDuration);
    EXPECT_FALSE(server->pairingCode());
    EXPECT_TRUE(card->flipCard().isTurning());
    letTheTurnSettle();
    EXPECT_DOUBLE_EQ(card->flipCard().angle(), 0);
    EXPECT_TRUE(card->front().isVisible());
    EXPECT_FALSE(card->back().isVisible());
    EXPECT_EQ(card->model().connectedLine(), "Connected: Anna's phone") << "the session outlives the window";
}

TEST(FlipCard, ProjectionKeepsTheCentreLineAndNarrowsTheFace)
{
    const QSizeF size(400, 248);
    EXPECT_TRUE(FlipCard::faceTransform(size, 0).isIdentity());
    const QTransform turned = FlipCard::faceTransform(size, 60);
    EXPECT_EQ(turned.map(QPointF(200, 10)), QPointF(200, 10));
    const QPointF left = turned.map(QPointF(0, 124));
    const QPointF right = turned.map(QPointF(400, 124));
    EXPECT_GT(left.x(), 0);
    EXPECT_LT(right.x(), 400);
    // One edge comes nearer and grows, the other goes away and shrinks.
    const double leftHeight = turned.map(QPointF(0, 248)).y() - turned.map(QPointF(0, 0)).y();
    const double rightHeight = turned.map(QPointF(400, 248)).y() - turned.map(QPointF(400, 0)).y();
    EXPECT_NE(leftHeight > 248, rightHeight > 248);
}

TEST(FlipCard, TurningFaceShrinksOnlyAsFarAsItsBoxNeeds)
{
    const QSizeF size(460, 296);
    const QMarginsF shadowRoom(20, 20, 20, 28);
    const QRectF box(QPointF(0, 0), size);
    const QRectF card = box.marginsRemoved(shadowRoom);
    EXPECT_TRUE(FlipCard::fittedFaceTransform(size, 0, shadowRoom).isIdentity());
    double smallest = 1;
    for (double degrees = -90; degrees <= 90; degrees += 7.5) {
        SCOPED_TRACE(degrees);
        const QTransform fitted = FlipCard::fittedFaceTransform(size, degrees, shadowRoom);
        const QRectF shown = fitted.mapRect(card);
        // Edge-on at 90° the card is a line, which QRectF::contains would not count.
        EXPECT_GE(shown.left(), -1e-6);
        EXPECT_GE(shown.top(), -1e-6);
        EXPECT_LE(shown.right(), size.width() + 1e-6);
        EXPECT_LE(shown.bottom(), size.height() + 1e-6);
        EXPECT_EQ(fitted.map(box.center()), box.center());
        // Still a perspective: one edge of the card stays taller than the other.
        if (std::abs(degrees) > 1) {
            const double left = fitted.map(card.bottomLeft()).y() - fitted.map(card.topLeft()).y();
            const double right = fitted.map(card.bottomRight()).y() - fitted.map(card.topRight()).y();
            EXPECT_GT(std::abs(left - right), 1);
        }
        smallest = std::min(smallest, shown.height() / FlipCard::faceTransform(size, degrees).mapRect(card).height());
    }
    EXPECT_GT(smallest, 0.85) << "a mild shrink, never a jump to a small card";
}

} // namespace
} // namespace vimo
