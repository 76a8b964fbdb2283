#include "tests/fakes/fake_timers.h"
#include "widget_host/widget_controller.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTest>

#include <atomic>

namespace vimo {
namespace {

class Entry final : public WidgetEntryView {
public:
    explicit Entry(TimePoint date) : m_date(date) { }
    TimePoint date() const override { return m_date; }
    void paint(QPainter&, const WidgetDrawing&) const override { }

private:
    TimePoint m_date;
};

// Answers timelines on the worker only when the test lets it.
class GatedPlugin final : public WidgetPlugin {
public:
    WidgetDeclaration declaration() const override { return {}; }
    WidgetEntryPointer placeholder(const WidgetContext&) override { return std::make_shared<Entry>(-1); }
    WidgetEntryPointer snapshot(const WidgetOptions&, const WidgetContext&) override { return nullptr; }
    WidgetTimeline timeline(const WidgetOptions& options, const WidgetContext&) override
    {
        gate.acquire();
        ++timelines;
        lastOptions = options.value(QStringLiteral("palette"));
        return {{std::make_shared<Entry>(timelines)}, 1e12};
    }
    void useClock(std::shared_ptr<const Clock>) override { }

    QSemaphore gate;
    std::atomic<int> timelines = 0;
    QString lastOptions;
};

TEST(WidgetController, ShowsThePlaceholderThenAsksOnceMoreForAReloadDuringARequest)
{
    test::FakeClock clock(0);
    test::FakeTimers timers(clock);
    GatedPlugin plugin;
    WidgetController controller(plugin, {QStringLiteral("w"), WidgetFamily::systemSmall, {}, {}}, clock, timers);
    EXPECT_EQ(controller.entry()->date(), -1);

    controller.reload();
    controller.setOptions({{QStringLiteral("palette"), QStringLiteral("ocean")}});
    plugin.gate.release(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.entry()->date() == 2; }, 10'000));
    EXPECT_EQ(plugin.timelines, 2) << "the reloads during the first request make one more";
    EXPECT_EQ(plugin.lastOptions, u"ocean");
}

} // namespace
} // namespace vimo
