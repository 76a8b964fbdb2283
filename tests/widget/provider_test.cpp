#include "model/device_snapshot_json.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "widget/vimo_link_widget_provider.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::ConsoleCapture;
using test::FakeClock;
using test::FakeUserDefaultsDomains;

constexpr TimePoint kNow = 800'000'000;

// A clock that moves one second on after every reading, so two readings never agree.
class SteppingClock final : public Clock {
public:
    TimePoint now() const override { return m_next++; }
    double monotonicNow() const override { return 0; }

private:
    mutable TimePoint m_next = kNow;
};

class WidgetProvider : public ::testing::Test {
protected:
    void cache(const QByteArray& data)
    {
        domains.appGroupDomain.setValue(QStringLiteral("vimo_link_widget_devices"), data);
    }
    void cache(const DeviceList& devices) { cache(encodeDeviceList(devices)); }

    FakeUserDefaultsDomains domains;
    FakeClock clock{kNow};
    VimoLinkWidgetProvider provider{domains, clock};
    ConsoleCapture console;
};

TEST_F(WidgetProvider, PlaceholderShowsTheSamplesWithTheFallbackLookAndReadsNothing)
{
    cache(DeviceList{test::device("cached", kNow)});
    domains.appGroupDomain.setValue(QStringLiteral("vimo_palette"), QStringLiteral("ocean"));
    const VimoLinkWidgetEntry entry = provider.placeholder({WidgetFamily::systemLarge, true});

    EXPECT_EQ(entry.date, kNow);
    EXPECT_EQ(entry.look, WidgetLook{});
    EXPECT_EQ(entry.devices, VimoLinkWidgetProvider::sampleDevices(clock));
    EXPECT_EQ(domains.appGroupOpenCount, 0);
}

TEST_F(WidgetProvider, SampleDevicesAreBuiltOnceWithTheirBuildTime)
{
    const DeviceList& samples = VimoLinkWidgetProvider::sampleDevices(clock);
    FakeClock later(kNow + 5'000);
    EXPECT_EQ(&VimoLinkWidgetProvider::sampleDevices(later), &samples);
    ASSERT_EQ(samples.size(), 4);
    const QStringList names{samples[0].name, samples[1].name, samples[2].name, samples[3].name};
    EXPECT_EQ(names, (QStringList{"iPhone", "MacBook", "Apple Watch", "AirPods Pro"}));
    EXPECT_EQ(samples[2].type, DeviceType::appleWatch);
    EXPECT_EQ(samples[2].batteryLevel, 97);
    EXPECT_EQ(samples[0].batteryState, DeviceBatteryState::charging);
    EXPECT_EQ(samples[3].id, u"s4");
    for (const DeviceSnapshot& sample : samples) {
        EXPECT_EQ(sample.updatedAt, samples[0].updatedAt);
        EXPECT_FALSE(sample.detail || sample.seenOn || sample.systemVersion || sample.appVersion);
    }
}

TEST_F(WidgetProvider, SnapshotFallsBackToSamplesOnlyForAGalleryPreviewOfAnEmptyCache)
{
    const DeviceList cached{test::device("a", kNow - 60), test::device("b", kNow - 90)};
    struct Case {
        bool cached;
        bool preview;
        bool samples;
    };
    for (const Case c :
        {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}, Case{true, false, false}}) {
        domains.appGroupDomain.removeValue(QStringLiteral("vimo_link_widget_devices"));
        if (c.cached)
            cache(cached);
        domains.appGroupDomain.setValue(QStringLiteral("vimo_indicator"), QStringLiteral("bar"));
        const VimoLinkWidgetEntry entry = provider.snapshot({}, {WidgetFamily::systemMedium, c.preview});
        const DeviceList expected
            = c.samples ? VimoLinkWidgetProvider::sampleDevices(clock) : (c.cached ? cached : DeviceList{});
        EXPECT_EQ(entry.devices, expected) << c.cached << c.preview;
        EXPECT_EQ(entry.look.indicator, IndicatorStyle::bar) << "samples take the resolved look too";
        EXPECT_EQ(entry.date, kNow);
    }
}

TEST_F(WidgetProvider, TimelineMakesFourEntriesFromOneReadingAndReloadsAfterTheSecond)
{
    SteppingClock stepping;
    const VimoLinkWidgetProvider steppingProvider(domains, stepping);
    cache(DeviceList{test::device("a", kNow)});

    const VimoLinkWidgetTimeline timeline
        = steppingProvider.timeline({WidgetIndicatorOption::square, {}, {}}, {WidgetFamily::systemSmall, true});

    ASSERT_EQ(timeline.entries.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(timeline.entries[k].date, kNow + k * 900);
        EXPECT_EQ(timeline.entries[k].devices.size(), 1);
        EXPECT_EQ(timeline.entries[k].look.indicator, IndicatorStyle::square);
    }
    EXPECT_EQ(timeline.reloadAfter, kNow + 1 + 900);
}

TEST_F(WidgetProvider, TimelineOfAnEmptyCacheHasNoSamplesEvenInPreview)
{
    const VimoLinkWidgetTimeline timeline = provider.timeline({}, {WidgetFamily::systemSmall, true});
    ASSERT_EQ(timeline.entries.size(), 4);
    for (const VimoLinkWidgetEntry& entry : timeline.entries)
        EXPECT_TRUE(entry.devices.isEmpty());
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(WidgetProvider, UnknownTypeOrStateTextsLoadAsUnknown)
{
    cache(QByteArray(R"([{"id":"x","name":"Ring","type":"ring","batteryLevel":40,"batteryState":"sleeping",)"
                     R"("updatedAt":700000000}])"));
    const VimoLinkWidgetEntry entry = provider.snapshot({}, {});
    ASSERT_EQ(entry.devices.size(), 1);
    EXPECT_EQ(entry.devices[0].type, DeviceType::unknown);
    EXPECT_EQ(entry.devices[0].batteryState, DeviceBatteryState::unknown);
}

TEST_F(WidgetProvider, ACacheThatCannotBeReadIsOneErrorLinePerRequestAndNoDevices)
{
    const char* const corrupt[] = {"not json", R"({"id":"x"})", R"([{"id":"x"}])", "\"[]\""};
    for (const char* data : corrupt) {
        console.clear();
        cache(QByteArray(data));
        const VimoLinkWidgetEntry entry = provider.snapshot({}, {WidgetFamily::systemSmall, false});
        EXPECT_TRUE(entry.devices.isEmpty()) << data;
        ASSERT_EQ(console.lines().size(), 1) << data;
        EXPECT_TRUE(console.lines()[0].startsWith(u"🔴 [WIDGET] Failed to load widget cache: ")) << data;
    }
}

TEST_F(WidgetProvider, AnUnavailableStoreIsOneErrorLineAndTheFallbackLook)
{
    domains.appGroupAvailable = false;
    const VimoLinkWidgetTimeline timeline = provider.timeline({}, {});
    EXPECT_EQ(console.lines(), QStringList{"🔴 [WIDGET] App Group UserDefaults unavailable"});
    EXPECT_EQ(timeline.entries.first().look, WidgetLook{});
}

} // namespace
} // namespace vimo
