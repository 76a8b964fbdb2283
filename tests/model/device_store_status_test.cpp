#include "tests/fakes/fake_device_store_status.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace vimo {
namespace {

// Views redraw on every write, so a write of the same value must still notify.
TEST(DeviceStoreStatusTest, EveryAssignmentNotifiesAndReadsBackThroughItsProperty)
{
    test::FakeDeviceStoreStatus status;
    CloudDiagnostics diagnostics;
    diagnostics.lastError = QStringLiteral("offline");
    const struct {
        const char* property;
        const char* signal;
        std::function<void()> assign;
        QVariant expected;
    } cases[] = {
        {"statusText", SIGNAL(statusTextChanged()), [&] { status.setStatusText(QStringLiteral("Synced")); },
            QStringLiteral("Synced")},
        {"isSyncing", SIGNAL(isSyncingChanged()), [&] { status.setIsSyncing(true); }, true},
        {"diagnostics", SIGNAL(diagnosticsChanged()), [&] { status.setDiagnostics(diagnostics); },
            QVariant::fromValue(diagnostics)},
        {"audioDebug", SIGNAL(audioDebugChanged()), [&] { status.setAudioDebug(QStringLiteral("ok")); },
            QStringLiteral("ok")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        QSignalSpy changes(&status, c.signal);
        c.assign();
        c.assign();
        EXPECT_EQ(changes.count(), 2);
        EXPECT_EQ(status.property(c.property), c.expected);
    }
}

} // namespace
} // namespace vimo
