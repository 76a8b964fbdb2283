#include "settings/mac_diagnostics_view.h"

#include "remote/widgets/lamp_dot_widget.h"
#include "settings/gradient_button.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_device_store_status.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_http_client.h"
#include "tests/fakes/fake_input_access.h"
#include "tests/fakes/fake_outward_calls.h"
#include "tests/fakes/fake_preferred_languages.h"
#include "tests/fakes/fake_remote_control_state.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/in_memory_user_defaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace vimo {
namespace {

using Kind = UpdateState::Kind;

struct PageRig {
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    test::FakeInputAccess input;
    test::FakeRemoteControlState remote{input};
    test::FakeDeviceStoreStatus store;
    test::FakeUserDefaultsDomains domains;
    test::FakeAppearance appearance{ColorScheme::dark};
    test::FakeHostInfo host;
    test::OutwardCalls calls;
    test::FakePasteboard pasteboard{calls};
    test::FakeWebPages webPages{calls};
    test::FakeHttpClient http;
    test::FakePreferredLanguages languages;
    int closes = 0;
    int reorders = 0;
    std::unique_ptr<MacDiagnosticsView> page;

    PageRig() { remote.setListening(true); }

    MacDiagnosticsView& open(int width = 640, QWidget* window = nullptr)
    {
        page = std::make_unique<MacDiagnosticsView>(
            MacDiagnosticsView::Sources{store, remote, domains, appearance, timers, clock, host, pasteboard, webPages,
                                        {http, languages, "https://vimolink.example/", "1.4", "20", {}}},
            [this] { ++closes; }, [this] { ++reorders; }, window);
        page->resize(width, 900);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }

    void settle() { QCoreApplication::processEvents(); }
};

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

TEST(DiagnosticsView, CompactDotsFollowTheLampsEveryTwoSeconds)
{
    PageRig rig;
    MacDiagnosticsView& page = rig.open();
    ASSERT_EQ(page.compactDots().size(), 4);
    EXPECT_EQ(page.compactDots()[1]->color(), VimoTheme::chargingGreen());
    EXPECT_EQ(page.compactDots()[1]->toolTip(), "Local network: Listening");
    rig.remote.setListening(false);
    rig.timers.advance(1.9);
    EXPECT_EQ(page.compactDots()[1]->color(), VimoTheme::chargingGreen());
    rig.timers.advance(0.2);
    EXPECT_EQ(page.compactDots()[1]->color(), VimoTheme::lowRed());
    EXPECT_EQ(page.compactDots()[1]->toolTip(), "Local network: Stopped");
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
    EXPECT_TRUE(rig.calls.log[0].startsWith("paste:Vimo Link for Mac 1.4 (20)\nmacOS "));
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

} // namespace
} // namespace vimo
