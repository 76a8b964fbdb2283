#include "settings/diagnostics_page_model.h"

#include "model/look_keys.h"
#include "tests/settings/diagnostics_page_sources.h"
#include "ui_kit/tints.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace vimo {
namespace {

struct ModelRig : test::DiagnosticsPageSources {
    ModelRig() : DiagnosticsPageSources(ColorScheme::dark) { }

    MacUpdateChecker updates{sources().updates};
    DiagnosticsPageModel model{{store, remote, domains, host, updates}};
};

// Each 2-second reading redraws only the rows whose lamp changed.
TEST(DiagnosticsPageModel, ReadingsNameOnlyTheLampsThatChanged)
{
    ModelRig rig;
    rig.remote.setPairedDevices({{QStringLiteral("p1"), QStringLiteral("Phone"), 0}});
    const struct {
        const char* step;
        std::function<void()> change;
        std::vector<std::size_t> changed;
    } steps[] = {
        {"first reading", [] {}, {0, 1, 2, 3}},
        {"nothing new", [] {}, {}},
        {"listener stops", [&] { rig.remote.setListening(false); }, {1}},
        {"a sync starts", [&] { rig.store.setIsSyncing(true); }, {0}},
        {"trust withdrawn", [&] { rig.input.trusted = false; }, {2}},
        {"another palette recolours the sync's blue and the paired phone's purple",
            [&] { rig.domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("ocean")); },
            {0, 3}},
        {"the same again", [] {}, {}},
    };
    for (const auto& step : steps) {
        step.change();
        const DiagnosticsPageModel::LampReading reading = rig.model.readLamps();
        EXPECT_EQ(reading.changed, step.changed) << step.step;
        ASSERT_EQ(reading.lamps.size(), 4u);
    }
    EXPECT_EQ(rig.model.lamps()[3].color, purpleTint(VimoPalette::ocean));
}

TEST(DiagnosticsPageModel, CloudRowsInThePagesOrder)
{
    ModelRig rig;
    CloudDiagnostics diagnostics;
    diagnostics.accountStatus = "available";
    diagnostics.userRecordName = "_0123456789abcdef";
    diagnostics.lastFetchRecordCount = 12;
    diagnostics.lastDirectoryCount = 3;
    diagnostics.lastError = "none";
    rig.store.setDiagnostics(diagnostics);
    rig.remote.setLastEvent("12:00 · Paired Ana");
    const QList<DiagnosticsPageModel::CloudRow> expected = {
        {"account", "available"},
        {"user", "_01234...cdef"},
        {"device", diagnostics.shortLocalDeviceID()},
        {"records", "12"},
        {"directory", "3"},
        {"error", "none"},
        {"clock", "unknown"},
        {"remote", "12:00 · Paired Ana"},
    };
    EXPECT_EQ(rig.model.cloudRows(), expected);
}

// The clock's row says how far it looks off, whichever way, in the unit that reads best.
TEST(DiagnosticsPageModel, TheClockRowSaysHowFarThisComputersClockLooksOff)
{
    using Verdict = ClockCheck::Verdict;
    constexpr double kDay = 86'400;
    const struct {
        ClockCheck check;
        QString text;
    } cases[] = {
        {{Verdict::unconfirmed, 0}, "unknown"},
        {{Verdict::agrees, 0}, "right"},
        {{Verdict::wrong, -40 * kDay - 90}, "looks 40 days behind; nothing expires"},
        {{Verdict::wrong, 31 * kDay}, "looks 31 days ahead; nothing expires"},
        {{Verdict::wrong, 1.54 * kDay}, "looks 1.5 days ahead; nothing expires"},
        {{Verdict::wrong, -20 * 365.25 * kDay}, "looks 20 years behind; nothing expires"},
    };
    ModelRig rig;
    for (const auto& c : cases) {
        rig.store.setClockCheck(c.check);
        const QList<DiagnosticsPageModel::CloudRow> rows = rig.model.cloudRows();
        const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.label == "clock"; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->value, c.text);
    }
    EXPECT_TRUE(rig.model.reportText().contains("\nclock: looks 20 years behind; nothing expires\n"));
}

TEST(DiagnosticsPageModel, UpdateButtonAndReportFollowTheCheckerAndTheLamps)
{
    ModelRig rig;
    EXPECT_EQ(rig.model.updateButton().action, UpdateAction::check);
    rig.http.hold = true;
    auto running = rig.updates.check();
    EXPECT_EQ(rig.model.updateButton().action, UpdateAction::none);
    EXPECT_TRUE(rig.model.updateButton().turning);

    rig.remote.setListening(false);
    const QStringList lines = rig.model.reportText().split(u'\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], "Vimo Link for Mac 1.4 (20)");
    EXPECT_EQ(lines[1], "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64");
    EXPECT_EQ(lines[4], "Local network: Stopped");
    rig.http.release();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace vimo
