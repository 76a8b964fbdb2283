#include "settings/mac_diagnostics_view.h"

#include "model/look_keys.h"
#include "remote/widgets/lamp_dot_widget.h"
#include "settings/diagnostics_parts.h"
#include "settings/gradient_button.h"
#include "tests/settings/diagnostics_page_sources.h"
#include "tests/support/pixel_probes.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/symbols.h"
#include "ui_kit/tints.h"
#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

#include <functional>

namespace vimo {
namespace {

using Kind = UpdateState::Kind;

struct PageRig : test::DiagnosticsPageSources {
    int closes = 0;
    int reorders = 0;
    std::unique_ptr<MacDiagnosticsView> page;

    PageRig() : DiagnosticsPageSources(ColorScheme::dark) { }

    MacDiagnosticsView& open(int width = 640, QWidget* window = nullptr)
    {
        page = std::make_unique<MacDiagnosticsView>(
            sources(), [this] { ++closes; }, [this] { ++reorders; }, window);
        page->resize(width, 900);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }

    void settle() { QCoreApplication::processEvents(); }
};

// The text a tooltip shows: tooltips take a text for markup when it looks like markup.
QString shownToolTip(const QWidget& widget)
{
    const QString tip = widget.toolTip();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The shown label with exactly this text.
QLabel* labelWithText(const MacDiagnosticsView& page, const QString& text)
{
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisible())
            return label;
    }
    return nullptr;
}

TEST(DiagnosticsView, OpensClosedAndAsksForDiagnosticsOncePerAppearance)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    EXPECT_FALSE(page.lampsOpen());
    EXPECT_FALSE(page.cloudOpen());
    EXPECT_EQ(page.updateButton().title(), "Check for updates");
    EXPECT_TRUE(page.updateButton().isEnabled());
    EXPECT_FALSE(page.failureNote().isVisible());
    EXPECT_EQ(rig.store.refreshCount, 1);
    page.hide();
    page.show();
    EXPECT_EQ(rig.store.refreshCount, 2);

    // A new page starts idle, whatever the last one showed.
    rig.http.answer = HttpResponse{200, R"({"version":"2.0"})"};
    page.startUpdateCheck();
    rig.settle();
    EXPECT_EQ(page.updateButton().title(), "Download new version");
    PageRig again;
    EXPECT_EQ(again.open().updateButton().title(), "Check for updates");
}

TEST(DiagnosticsView, EscapeAndBackButtonCloseOnce)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    page.activateWindow();
    page.setFocus();
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(rig.closes, 1);
    QTest::mouseClick(&page.backButton(), Qt::LeftButton);
    EXPECT_EQ(rig.closes, 2);
}

// The home window shows the page in a window that is already active and where nothing holds the
// keyboard: Escape closes it all the same.
TEST(DiagnosticsView, EscapeClosesThePageInAWindowWhereNothingHasTheFocus)
{
    QWidget window;
    window.resize(640, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    PageRig rig;
    rig.open(640, &window);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(rig.closes, 1);
}

TEST(DiagnosticsView, UpdateButtonFollowsTheCheck)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    rig.http.hold = true;
    rig.http.answer = HttpFailure{"offline"};
    QTest::mouseClick(&page.updateButton(), Qt::LeftButton);
    EXPECT_EQ(page.updates().state().kind, Kind::checking);
    EXPECT_EQ(page.updateButton().title(), "Checking…");
    EXPECT_FALSE(page.updateButton().isEnabled());
    QTest::mouseClick(&page.updateButton(), Qt::LeftButton); // disabled: no second request
    EXPECT_EQ(rig.http.requests.size(), 1);
    // The symbol turns once a second on the frame timer.
    rig.timers.advance(0.25 - std::fmod(rig.clock.now(), 1.0) + 1);
    EXPECT_NEAR(page.updateButton().symbolTurn(), 90, 8);

    rig.http.release();
    rig.settle();
    EXPECT_EQ(page.updates().state().kind, Kind::failed);
    EXPECT_TRUE(page.failureNote().isVisible());
    EXPECT_EQ(page.updateButton().symbolTurn(), 0);
    EXPECT_TRUE(page.updateButton().isEnabled());

    // A new press hides the note for as long as the check runs.
    rig.http.answer = HttpResponse{200, R"({"version":"1.5"})"};
    QTest::mouseClick(&page.updateButton(), Qt::LeftButton);
    EXPECT_FALSE(page.failureNote().isVisible());
    rig.http.release();
    rig.settle();
    EXPECT_EQ(page.updateButton().title(), "Download new version");

    // Available: the press opens the download page and checks nothing.
    QTest::mouseClick(&page.updateButton(), Qt::LeftButton);
    EXPECT_EQ(rig.http.requests.size(), 2);
    EXPECT_EQ(rig.calls.log, QStringList{"open:https://vimolink.example/en/apps/vimo-link/download.html"});
}

TEST(DiagnosticsView, ClosingMidCheckTouchesNothing)
{
    PageRig rig;
    rig.open().startUpdateCheck();
    rig.http.hold = true;
    rig.page->startUpdateCheck();
    rig.page.reset();
    rig.http.release();
    rig.settle();
    EXPECT_EQ(rig.timers.pendingCount(), 0);
}

TEST(DiagnosticsView, HelpPillsInARowOrAColumn)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open(1000);
    const auto natural = [&] {
        qreal width = 16; // two gaps of 8
        for (const GradientButton* pill : page.helpPills().findChildren<GradientButton*>())
            width += pill->sizeHint().width();
        return width;
    };
    EXPECT_TRUE(page.helpPillsInRow());
    // Narrower than the row's natural width: a column, each pill as wide as the card.
    page.helpPills().resize(int(natural()) - 1, page.helpPills().height());
    EXPECT_FALSE(page.helpPillsInRow());
    page.helpPills().resize(int(natural()) + 1, page.helpPills().height());
    EXPECT_TRUE(page.helpPillsInRow());
}

// The server's and the store's changes show at once; the input trust, which nothing announces,
// at the next two-second tick.
TEST(DiagnosticsView, CompactDotsFollowTheServerAndStoreAtOnceAndTheTrustEveryTwoSeconds)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    ASSERT_EQ(page.compactDots().size(), 4);
    EXPECT_EQ(shownToolTip(*page.compactDots()[1]), "Local network: Listening");

    struct Change {
        const char* what;
        std::function<void()> make;
        int dot;
        const char* shown;
    };
    const Change changes[] = {
        {"the listener stops", [&] { rig.remote.setListening(false); }, 1, "Local network: Stopped"},
        {"a phone is paired",
            [&] {
                rig.remote.setPairedDevices({{QStringLiteral("p"), QStringLiteral("Phone"), 0}});
            },
            3, "iPhone: Paired, not connected"},
        {"it connects", [&] { rig.remote.setConnectedDeviceIDs({QStringLiteral("p")}); }, 3, "iPhone: Connected"},
        {"it leaves", [&] { rig.remote.setConnectedDeviceIDs({}); }, 3, "iPhone: Paired, not connected"},
        {"the store syncs", [&] { rig.store.setIsSyncing(true); }, 0, "iCloud sync: Syncing"},
        {"the store reports",
            [&] {
                rig.store.setIsSyncing(false);
                rig.store.setStatusText(QStringLiteral("Cloud waiting: offline"));
            },
            0, "iCloud sync: Cloud waiting: offline"},
    };
    for (const Change& change : changes) {
        change.make();
        EXPECT_EQ(shownToolTip(*page.compactDots()[change.dot]), QString::fromUtf8(change.shown)) << change.what;
    }
    EXPECT_EQ(page.compactDots()[1]->color(), VimoTheme::lowRed());

    rig.input.trusted = false;
    rig.timers.advance(1.9);
    EXPECT_EQ(shownToolTip(*page.compactDots()[2]), "Mac control: Allowed");
    rig.timers.advance(0.2);
    EXPECT_EQ(shownToolTip(*page.compactDots()[2]), "Mac control: Needs permission");
    page.hide();
    EXPECT_EQ(rig.timers.pendingCount(), 0);
}

TEST(DiagnosticsView, ReportAndSupportInOrder)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    rig.store.setIsSyncing(true);
    page.contactSupport();
    ASSERT_EQ(rig.calls.log.size(), 2);
    // The system as it is, not named after another.
    EXPECT_TRUE(rig.calls.log[0].startsWith(
        "paste:Vimo Link for Mac 1.4 (20)\nDebian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64\n\n"));
    EXPECT_TRUE(rig.calls.log[0].contains("\niCloud sync: Syncing\nLocal network: Listening\n"));
    EXPECT_TRUE(rig.calls.log[0].endsWith("\nremote: No connections yet"));
    EXPECT_EQ(rig.calls.log[1], "open:https://vimolink.example/en/support.html");
    rig.calls.log.clear();
    page.copyReport();
    EXPECT_EQ(rig.calls.log, QStringList{"paste:" + page.reportText()});
    page.openWebsite();
    EXPECT_EQ(rig.calls.log.last(), "open:https://vimolink.example/en/apps/vimo-link/about.html");
}

TEST(DiagnosticsView, SectionsOpenAndShowTheirRows)
{
    PageRig rig;
    CloudDiagnostics diagnostics;
    diagnostics.userRecordName = "_0123456789abcdef";
    rig.store.setDiagnostics(diagnostics);
    MacDiagnosticsView& page = rig.open();
    page.toggleCloud();
    page.toggleLamps();
    rig.settle();
    EXPECT_TRUE(page.cloudOpen());
    EXPECT_TRUE(page.lampsOpen());
    QStringList texts;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->isVisible())
            texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains("_01234...cdef"));
    EXPECT_TRUE(texts.contains("Green — all good"));
    EXPECT_TRUE(texts.contains("No connections yet"));
    page.toggleCloud();
    EXPECT_FALSE(page.cloudOpen());
}

// Outside texts in tooltips read as written, whatever markup characters they hold.
TEST(DiagnosticsView, TooltipsShowTextsAsWritten)
{
    PageRig rig;
    const QString texts[] = {QStringLiteral("Tom & Jerry's \"store\""), QStringLiteral("<b>not bold</b> & more"),
        QStringLiteral("a &amp; b")};
    MacDiagnosticsView& page = rig.open();
    page.toggleCloud();
    for (const QString& text : texts) {
        rig.store.setStatusText(text);
        CloudDiagnostics diagnostics;
        diagnostics.lastError = text;
        rig.store.setDiagnostics(diagnostics);
        rig.timers.advance(MacDiagnosticsView::kLampRefreshSeconds);
        EXPECT_EQ(shownToolTip(*page.compactDots()[0]), "iCloud sync: " + text);
        EXPECT_EQ(shownToolTip(*page.cloudValues()[5]), text);
    }
}

TEST(DiagnosticsView, TextsTakeTheirOwnColours)
{
    PageRig rig;
    CloudDiagnostics diagnostics;
    diagnostics.accountStatus = "available";
    rig.store.setDiagnostics(diagnostics);
    MacDiagnosticsView& page = rig.open();
    page.toggleLamps();
    page.toggleCloud();
    rig.settle();
    const std::pair<const char*, DynamicColor> expected[] = {
        {"Diagnostics", VimoTheme::foreground()},
        {"Help", VimoTheme::foregroundSecondary()},
        {"Green — all good", VimoTheme::foregroundSecondary()},
        {"Shares this Mac’s battery with your other devices through iCloud.", VimoTheme::foregroundTertiary()},
        {"account", VimoTheme::foregroundTertiary()},
        {"available", VimoTheme::foregroundSecondary()},
        {"Couldn’t check. Check your internet connection.", VimoTheme::orange()},
    };
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        rig.appearance.set(scheme);
        for (const auto& [text, colour] : expected) {
            const QLabel* label = page.findChild<QLabel*>();
            for (QLabel* candidate : page.findChildren<QLabel*>()) {
                if (candidate->text() == QString::fromUtf8(text))
                    label = candidate;
            }
            ASSERT_EQ(label->text(), QString::fromUtf8(text));
            EXPECT_EQ(label->palette().color(QPalette::WindowText), colour.resolved(scheme)) << text;
        }
    }
}

// A row's state is medium 12 in the lamp's colour, so an orange or red state stands out.
TEST(DiagnosticsView, LampRowsShowTheirStateInTheLampsColour)
{
    PageRig rig;
    rig.remote.setListening(false);
    MacDiagnosticsView& page = rig.open();
    page.toggleLamps();
    const QList<TintedLabel*> states = page.lampStates();
    ASSERT_EQ(states.size(), 4);
    EXPECT_EQ(states[1]->text(), "· Stopped");
    EXPECT_EQ(states[1]->tint(), VimoTheme::lowRed());
    EXPECT_EQ(states[1]->font().pixelSize(), 12);
    EXPECT_EQ(states[1]->font().weight(), QFont::Medium);

    // A change shows at the next refresh.
    rig.remote.setListening(true);
    rig.timers.advance(MacDiagnosticsView::kLampRefreshSeconds);
    EXPECT_EQ(states[1]->text(), "· Listening");
    EXPECT_EQ(states[1]->tint(), VimoTheme::chargingGreen());
}

TEST(DiagnosticsView, SectionsHaveTheirSymbolsAndDividers)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    page.toggleLamps();
    rig.settle();
    const std::pair<const char*, const char16_t*> sections[]
        = {{"Home screen view", u"square.grid.2x2"}, {"Version & help", u"lifepreserver.fill"},
            {"Status lights", u"lightbulb.fill"}, {"Cloud details", u"icloud.fill"}};
    for (const auto& [title, symbol] : sections) {
        const QLabel* text = labelWithText(page, QString::fromUtf8(title));
        const QLabel* glyph = labelWithText(page, symbolLigature(symbol).toString());
        ASSERT_TRUE(text && glyph) << title;
        EXPECT_LT(glyph->mapTo(&page, QPoint()).x(), text->mapTo(&page, QPoint()).x()) << title;
        EXPECT_EQ(
            glyph->mapTo(&page, glyph->rect().center()).y() / 4, text->mapTo(&page, text->rect().center()).y() / 4)
            << title;
    }
    // One under the version block, one between the lamp list and its legend.
    EXPECT_EQ(page.cards()[1]->findChildren<Divider*>().size(), 1);
    EXPECT_EQ(page.cards()[2]->findChildren<Divider*>().size(), 1);
}

// Padding and spacing are measured between the cards, whose glow room overlaps.
TEST(DiagnosticsView, CardsStandPaddedAndSpacedAsDrawn)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open(720);
    rig.settle();
    const QList<VimoGlassCardFrame*> cards = page.cards();
    ASSERT_EQ(cards.size(), 4);
    const auto drawn
        = [&](const VimoGlassCardFrame* card) { return card->cardRect().translated(card->mapTo(&page, QPoint())); };
    const int viewportWidth = page.findChild<QScrollArea*>()->viewport()->width();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        EXPECT_DOUBLE_EQ(drawn(cards[i]).left(), 24) << i;
        EXPECT_DOUBLE_EQ(drawn(cards[i]).right(), viewportWidth - 24) << i;
        if (i > 0) {
            EXPECT_DOUBLE_EQ(drawn(cards[i]).top() - drawn(cards[i - 1]).bottom(), 14) << i;
        }
    }
    // The compact dots stand 8 apart.
    const QList<LampDotWidget*> dots = page.compactDots();
    for (qsizetype i = 1; i < dots.size(); ++i) {
        const qreal gap = dots[i]->dotRect().translated(dots[i]->mapTo(&page, QPoint())).left()
            - dots[i - 1]->dotRect().translated(dots[i - 1]->mapTo(&page, QPoint())).right();
        EXPECT_DOUBLE_EQ(gap, 8) << i;
    }
}

// The keyboard's ring around a section header encloses its symbol and title, crossing no letter.
TEST(DiagnosticsView, HeaderRingsEncloseTheirTitles)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    for (const char* title : {"Status lights", "Cloud details"}) {
        SCOPED_TRACE(title);
        const QLabel* text = labelWithText(page, QString::fromUtf8(title));
        ASSERT_NE(text, nullptr);
        auto* header = qobject_cast<DisclosureHeader*>(text->parentWidget());
        ASSERT_NE(header, nullptr);
        for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != header; ++tabs) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &page, Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), header);
        ASSERT_TRUE(FocusMark::of(*header)->isShown());

        const QImage shot = page.grab().toImage();
        ASSERT_EQ(shot.devicePixelRatio(), 1.0);
        const auto onPage
            = [&](const QWidget& widget) { return widget.rect().translated(widget.mapTo(&page, QPoint())); };
        QRect letters = onPage(*text);
        for (const QLabel* label : header->findChildren<QLabel*>()) {
            if (label->mapTo(header, QPoint()).x() < text->mapTo(header, QPoint()).x())
                letters |= onPage(*label); // the symbol before the title
        }
        EXPECT_EQ(test::pixelsNear(shot, focusMarkColor(), 24, letters), 0) << "the ring crosses the title";
        // Ring on each side of the title, beyond its letters.
        const QRect around = onPage(*header).adjusted(-12, -12, 12, 12);
        const QRect above(around.left(), around.top(), around.width(), letters.top() - around.top());
        const QRect below(around.left(), letters.bottom() + 1, around.width(), around.bottom() - letters.bottom());
        const QRect before(around.left(), letters.top(), letters.left() - around.left(), letters.height());
        for (const QRect& side : {above, below, before})
            EXPECT_GT(test::pixelsNear(shot, focusMarkColor(), 24, side), 0) << "no ring beyond the title";
    }
}

// Drawn over the window's gradient: a faint circle with an outline, not an opaque square.
TEST(DiagnosticsView, BackButtonIsAFaintCircle)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    QImage button(page.backButton().size(), QImage::Format_ARGB32_Premultiplied);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        rig.appearance.set(scheme);
        button.fill(Qt::transparent);
        page.backButton().render(&button, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(button.size(), QSize(34, 34));
        EXPECT_EQ(qAlpha(button.pixel(1, 1)), 0) << "a corner outside the circle is painted";
        EXPECT_LT(qAlpha(button.pixel(9, 17)), 64) << "the circle is not faint";
        EXPECT_GT(qAlpha(button.pixel(17, 0)), 0) << "no outline";
    }
}

TEST(DiagnosticsView, PaletteChangeRecoloursTheLegend)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    page.toggleLamps();
    ASSERT_EQ(page.legendDots().size(), 5);
    EXPECT_EQ(page.legendDots()[3]->color(), purpleTint(VimoPalette::vimo));
    rig.domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("graphite"));
    EXPECT_EQ(page.legendDots()[3]->color(), purpleTint(VimoPalette::graphite));
}

// Values are fitted to the width they have, also after the window changes size.
TEST(DiagnosticsView, CloudValuesRefitWhenTheWidthChanges)
{
    PageRig rig;
    CloudDiagnostics diagnostics;
    diagnostics.lastError = QStringLiteral("The server could not be reached because the network connection was lost");
    rig.store.setDiagnostics(diagnostics);
    MacDiagnosticsView& page = rig.open(1000);
    page.toggleCloud();
    rig.settle();
    const QLabel& error = *page.cloudValues()[5];
    EXPECT_FALSE(error.text().contains(u'\n'));
    EXPECT_EQ(error.font().pixelSize(), 11);

    page.resize(420, 900);
    rig.settle();
    const qreal width = error.width();
    ASSERT_LT(width, 420);
    const QFontMetricsF metrics(error.font());
    for (const QString& line : error.text().split(u'\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    EXPECT_LE(error.text().count(u'\n'), 1);

    page.resize(1000, 900);
    rig.settle();
    EXPECT_FALSE(error.text().contains(u'\n'));
}

} // namespace
} // namespace vimo
