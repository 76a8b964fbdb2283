// The read-backs of one state reply to a phone: volume, mute, display level, keyboard level and
// input readiness, against a null-sink sound server and a sysfs tree. Goal: 0.5 ms at most.
#include "platform/audio/pulse_output_volume.h"
#include "platform/brightness/sysfs_brightness_devices.h"
#include "platform/clock/clock.h"
#include "platform/input/xtest_synthetic_input.h"
#include "platform/input_trust/consent_input_trust.h"
#include "platform/input_trust/input_consent_file.h"
#include "platform/timer/qt_timers.h"
#include "remote/mac_input_controller.h"
#include "remote/mac_volume_controller.h"
#include "tests/support/power_supply_tree.h"
#include "tests/support/pulse_server.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace vimo {
namespace {

void BM_StateReplyReadBacks(benchmark::State& state)
{
    test::PulseServer pulse;
    test::PowerSupplyTree sysfs;
    QTemporaryDir consentFolder;
    if (!pulse.isRunning()
        || !sysfs.add(QStringLiteral("backlight/intel_backlight"),
            {{QStringLiteral("type"), "raw"}, {QStringLiteral("brightness"), "400"},
                {QStringLiteral("max_brightness"), "937"}})
        || !sysfs.add(QStringLiteral("leds/tpacpi::kbd_backlight"),
            {{QStringLiteral("brightness"), "1"}, {QStringLiteral("max_brightness"), "2"}})) {
        state.SkipWithError("no sound server or sysfs tree");
        return;
    }
    PulseOutputVolume output(pulse.address());
    MacVolumeController volume(output);
    QtTimers timers;
    SystemClock clock;
    XTestSyntheticInput input(clock); // the bench's own $DISPLAY, if any
    InputConsentFile consent(consentFolder.filePath(QStringLiteral("consent")));
    consent.grant();
    ConsentInputTrust trust(consent, input, [] {});
    SysfsBrightnessDevices brightness(QDBusConnection(QStringLiteral("vimo-bench-unconnected")), sysfs.root());
    MacInputController controller({input, trust, brightness, timers});

    for (auto _ : state) {
        benchmark::DoNotOptimize(volume.volume());
        benchmark::DoNotOptimize(volume.isMuted());
        benchmark::DoNotOptimize(controller.displayBrightness());
        benchmark::DoNotOptimize(controller.keyboardBrightness());
        benchmark::DoNotOptimize(controller.inputReady());
        benchmark::DoNotOptimize(controller.permissionHint());
    }
}
BENCHMARK(BM_StateReplyReadBacks)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vimo

BENCHMARK_MAIN();
