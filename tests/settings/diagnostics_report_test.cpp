#include "settings/diagnostics_report.h"

#include "tests/fakes/fake_device_store_status.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_input_access.h"
#include "tests/fakes/fake_remote_control_state.h"
#include "ui_kit/tints.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(DiagnosticsReport, ICloudLampIsGreenWheneverNoSyncRunsAndRedWithTheProblemThatHoldsThisComputerBack)
{
    const QString shares = "Shares this Mac’s battery with your other devices through iCloud.";
    const QString problem = "Vimo Link can’t read its settings (…). Vimo Link tries again every 5 seconds.";
    const struct {
        bool syncing;
        QString status;
        QString problem;
        VimoPalette palette;
        QString state;
        QString detail;
        DynamicColor color;
    } cases[] = {
        {false, "Synced • 3 devices", {}, VimoPalette::vimo, "Synced • 3 devices", shares, VimoTheme::chargingGreen()},
        {false, "Cloud waiting: no account", {}, VimoPalette::ocean, "Cloud waiting: no account", shares,
            VimoTheme::chargingGreen()},
        {true, "Syncing 80%", {}, VimoPalette::vimo, "Syncing", shares, VimoTheme::blue()},
        {true, "Syncing 80%", {}, VimoPalette::neon, "Syncing", shares, blueTint(VimoPalette::neon)},
        {false, "Settings can’t be read — sync paused", problem, VimoPalette::vimo,
            "Settings can’t be read — sync paused", problem, VimoTheme::lowRed()},
        {true, "Syncing 80%", problem, VimoPalette::neon, "Syncing", problem, VimoTheme::lowRed()},
    };
    for (const auto& c : cases) {
        const StatusLamp lamp = iCloudLamp(c.syncing, c.status, c.problem, c.palette);
        EXPECT_EQ(lamp.id, "sync");
        EXPECT_EQ(lamp.title, "iCloud sync");
        EXPECT_EQ(lamp.state, c.state);
        EXPECT_EQ(lamp.detail, c.detail);
        EXPECT_EQ(lamp.color, c.color) << c.status.toStdString();
    }
}

TEST(DiagnosticsReport, LampsPutICloudBeforeTheRemoteOnes)
{
    test::FakeInputAccess input;
    test::FakeRemoteControlState remote(input);
    test::FakeDeviceStoreStatus store;
    const std::vector<StatusLamp> lamps = diagnosticsLamps(store, remote, VimoPalette::vimo);
    ASSERT_EQ(lamps.size(), 4u);
    EXPECT_EQ(lamps[0].id, "sync");
    EXPECT_EQ(lamps[0].state, "Preparing");
    store.setProblem("Vimo Link can’t save its settings.");
    EXPECT_EQ(diagnosticsLamps(store, remote, VimoPalette::vimo)[0].detail, "Vimo Link can’t save its settings.");
    const std::vector<StatusLamp> remoteLamps = remote.statusLamps(VimoPalette::vimo);
    EXPECT_EQ(std::vector<StatusLamp>(lamps.begin() + 1, lamps.end()), remoteLamps);
}

TEST(DiagnosticsReport, OperatingSystemText)
{
    test::FakeHostInfo host;
    host.system = "Debian GNU/Linux 12 (bookworm)";
    EXPECT_EQ(operatingSystemText(host), "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64");
}

StatusLamp lamp(const char* title, const char* state)
{
    return {"id", title, state, "detail", VimoTheme::chargingGreen()};
}

CloudDiagnostics diagnosticsWith(QString account, qint64 records, qint64 directory, QString error)
{
    CloudDiagnostics diagnostics;
    diagnostics.accountStatus = std::move(account);
    diagnostics.lastFetchRecordCount = records;
    diagnostics.lastDirectoryCount = directory;
    diagnostics.lastError = std::move(error);
    return diagnostics;
}

TEST(DiagnosticsReport, ReportLines)
{
    const CloudDiagnostics diagnostics;
    const struct {
        const char* name;
        SupportReportInputs inputs;
        QString report;
    } cases[] = {
        {"no lamps, defaults", {"1.0", 0, "Debian 12, kernel 6.1", {}, diagnostics, "No connections yet", {}},
            "Vimo Link for Mac 1.0 (0)\nDebian 12, kernel 6.1\n\n\naccount: unknown\nrecords: 0, directory: 0\n"
            "error: none\nremote: No connections yet"},
        {"three lamps",
            {"1.4", 20, "X",
                {lamp("Local network", "Listening"), lamp("Mac control", "Allowed"), lamp("iPhone", "Not paired yet")},
                diagnosticsWith("available", 12, 3, "none"), "12:00 · Paired Ana", {ClockCheck::Verdict::agrees, 0}},
            "Vimo Link for Mac 1.4 (20)\nX\n\nLocal network: Listening\nMac control: Allowed\niPhone: Not paired "
            "yet\n\n"
            "account: available\nrecords: 12, directory: 3\nerror: none\nremote: 12:00 · Paired Ana"},
        {"four lamps during a sync, texts with line feeds and percent signs",
            {"1.%2", -5, "X",
                {lamp("iCloud sync", "Syncing"), lamp("Local network", "Stopped"),
                    lamp("Mac control", "Needs permission"), lamp("iPhone", "Connected")},
                diagnosticsWith("unknown", 0, 0, "first\nsecond %1"), "x", {}},
            "Vimo Link for Mac 1.%2 (-5)\nX\n\niCloud sync: Syncing\nLocal network: Stopped\nMac control: Needs "
            "permission\n"
            "iPhone: Connected\n\naccount: unknown\nrecords: 0, directory: 0\nerror: first\nsecond %1\nremote: x"},
        {"a clock that looks wrong",
            {"1.0", 1, "X", {}, diagnostics, "x", {ClockCheck::Verdict::wrong, -40 * 86'400 - 3'000}},
            "Vimo Link for Mac 1.0 (1)\nX\n\n\naccount: unknown\nrecords: 0, directory: 0\nerror: none\n"
            "clock: looks 40 days behind; nothing expires\nremote: x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(supportReport(c.inputs), c.report) << c.name;
}

} // namespace
} // namespace vimo
