#include "platform/clock/clock.h"
#include "platform/core/build_settings.h"
#include "platform/core/paths.h"
#include "platform/timer/qt_timers.h"
#include "widget_host/plugin_loader.h"
#include "widget_host/widget_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>

namespace vimo {
namespace {

// The application (another process) writes the cache and mirrors a palette; the running host's
// small widget follows: its top strip takes the palette's tint, then the leading tablet's colour,
// then that colour in the new palette.
TEST(EndToEnd, TheHostFollowsWhatTheApplicationWrites)
{
    auto loaded = loadWidgetPlugin(QStringLiteral(VIMO_WIDGET_PLUGIN));
    ASSERT_TRUE(std::holds_alternative<LoadedWidgetPlugin>(loaded));
    WidgetPlugin& plugin = *std::get<LoadedWidgetPlugin>(loaded).plugin;

    PlacedWidgetStore store(paths::configDirectory(QStringLiteral("end-to-end-host")));
    ASSERT_TRUE(store.add({QStringLiteral("w1"), WidgetFamily::systemSmall, QPoint(10, 10),
        {{QStringLiteral("cardStyle"), QStringLiteral("glass")}}}));
    const SystemClock clock;
    QtTimers timers;
    WidgetHost host({plugin, store, clock, timers, [] { return ColorScheme::dark; }, paths::appGroupDirectory(),
        QStringLiteral("true")});
    ASSERT_EQ(host.widgetCount(), 1u);

    const auto strip = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->inherits("vimo::WidgetWindow") && window->isVisible())
                return window->grab().toImage().pixelColor(85, 1);
        }
        return QColor();
    };
    const auto turnsTo = [&](const char* color) {
        return QTest::qWaitFor([&] { return strip() == QColor(QString::fromLatin1(color)); }, 20'000);
    };
    const auto write = [](const QStringList& arguments) {
        QProcess writer;
        writer.start(QStringLiteral(VIMO_WIDGET_CACHE_WRITER), arguments);
        return writer.waitForFinished(30'000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
    };

    ASSERT_TRUE(turnsTo("#8f8cff")) << strip().name().toStdString();
    ASSERT_TRUE(write({QStringLiteral("devices")}));
    ASSERT_TRUE(turnsTo("#a86bff")) << strip().name().toStdString();
    ASSERT_TRUE(write({QStringLiteral("palette"), QStringLiteral("ocean")}));
    ASSERT_TRUE(turnsTo("#1fc8d6")) << strip().name().toStdString();
}

} // namespace
} // namespace vimo
