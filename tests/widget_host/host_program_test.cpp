#include "widget_host/plugin_loader.h"
#include "widget_host/render_command.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace vimo {
namespace {

struct HostRun {
    int exitCode;
    QString output;
    QString errors;
};

HostRun runHost(const QStringList& arguments)
{
    QProcess host;
    host.start(QStringLiteral(VIMO_WIDGET_HOST_PROGRAM), arguments);
    if (!host.waitForFinished(60'000))
        return {-1, {}, {}};
    return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
            QString::fromUtf8(host.readAllStandardOutput()), QString::fromUtf8(host.readAllStandardError())};
}

bool runCacheWriter(const QStringList& arguments)
{
    QProcess writer;
    writer.start(QStringLiteral(VIMO_WIDGET_CACHE_WRITER), arguments);
    return writer.waitForFinished(30'000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

TEST(PluginLoader, RefusesAnythingButAWidgetPluginOfThisInterface)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.so"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();

    const std::pair<QString, const char*> refused[] = {
        {dir.filePath(QStringLiteral("missing.so")), "No widget plug-in at"},
        {text, "is no widget plug-in"},
        {dir.path(), "No widget plug-in at"},
        {QStringLiteral(VIMO_OTHER_INTERFACE_PLUGIN), "was built for another widget interface"},
        {QStringLiteral(VIMO_NO_ENTRY_LIBRARY), "without the widget plug-in entry point"},
    };
    for (const auto& [path, reason] : refused) {
        const auto loaded = loadWidgetPlugin(path);
        ASSERT_TRUE(std::holds_alternative<QString>(loaded)) << path.toStdString();
        EXPECT_TRUE(std::get<QString>(loaded).contains(QString::fromLatin1(reason))) << std::get<QString>(loaded).toStdString();
    }

    auto loaded = loadWidgetPlugin(QStringLiteral(VIMO_WIDGET_PLUGIN));
    ASSERT_TRUE(std::holds_alternative<LoadedWidgetPlugin>(loaded)) << std::get<QString>(loaded).toStdString();
    const WidgetDeclaration declaration = std::get<LoadedWidgetPlugin>(loaded).plugin->declaration();
    EXPECT_TRUE(declaration.kind.endsWith(u".VimoLink.VimoLinkWidget"));
    EXPECT_EQ(declaration.displayName, u"Vimo Link");
    EXPECT_EQ(declaration.description, u"Battery of all your Apple devices, wherever they are.");
    EXPECT_EQ(declaration.families.size(), 4u);
    EXPECT_EQ(declaration.parameters.size(), 3u);
}

TEST(RenderArguments, RefuseWhatTheyCannotUse)
{
    const QStringList base{"--family", "small", "--scheme", "dark", "--request", "timeline", "-o", "x.png"};
    const QStringList refused[] = {
        {},
        {"--family", "small", "--scheme", "dark", "--request", "timeline"},
        base + QStringList{"--family", "huge"},
        base + QStringList{"--scheme", "Dark"},
        base + QStringList{"--request", "preview"},
        base + QStringList{"--entry", "-1"},
        base + QStringList{"--entry", "two"},
        base + QStringList{"--option", "=ring"},
        base + QStringList{"--now", "yesterday"},
        base + QStringList{"--now", "inf"},
        base + QStringList{"--scale", "0"},
        base + QStringList{"--scale", "nan"},
        base + QStringList{"--size", "2"},
        base + QStringList{"--scale"},
        QStringList{"--family", "small", "--scheme", "dark", "--request", "snapshot", "--entry", "1", "-o", "x.png"},
    };
    for (const QStringList& arguments : refused)
        EXPECT_TRUE(std::holds_alternative<QString>(parseRenderArguments(arguments))) << arguments.join(u' ').toStdString();

    const auto parsed = parseRenderArguments(base + QStringList{"--preview", "--entry", "3", "--option", "palette=ocean",
                                                                "--now", "2026-12-16T15:00:00Z", "--scale", "2"});
    ASSERT_TRUE(std::holds_alternative<RenderRequest>(parsed));
    const RenderRequest& request = std::get<RenderRequest>(parsed);
    EXPECT_TRUE(request.isPreview);
    EXPECT_EQ(request.entryIndex, 3);
    EXPECT_EQ(request.options.value(QStringLiteral("palette")), u"ocean");
    EXPECT_EQ(request.now, fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)));
    EXPECT_EQ(request.scale, 2);
}

TEST(RenderProgram, WritesTheEntryAtItsSizeOrExitsNonZero)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("w.png"));
    const HostRun ok = runHost({"render", "--family", "medium", "--scheme", "light", "--request", "snapshot", "--preview",
                            "--scale", "2", "-o", out});
    ASSERT_EQ(ok.exitCode, 0) << ok.output.toStdString();
    const QImage image(out);
    EXPECT_EQ(image.size(), QSize(728, 340));
    EXPECT_EQ(image.pixelColor(364, 170).alpha(), 255);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "outside the rounded corner";

    const QStringList failing[] = {
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "--entry", "4", "-o", out},
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "--option", "colour=red", "-o", out},
        {"render", "--family", "small", "--scheme", "dim", "--request", "timeline", "-o", out},
        {"--plugin", QStringLiteral(VIMO_OTHER_INTERFACE_PLUGIN), "render", "--family", "small", "--scheme", "dark",
         "--request", "timeline", "-o", out},
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "-o", dir.filePath("no/such/x.png")},
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "--option", "palette=Ocean", "-o", out},
        {"--plugin", QStringLiteral(VIMO_NO_ENTRY_LIBRARY), "render", "--family", "small", "--scheme", "dark",
         "--request", "timeline", "-o", out},
    };
    for (const QStringList& arguments : failing) {
        const HostRun run = runHost(arguments);
        EXPECT_NE(run.exitCode, 0) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.output.count(u'\n'), 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.startsWith(u"🔴 [WIDGET] ")) << run.output.toStdString();
        EXPECT_FALSE(run.errors.contains(u"plugin")) << "Qt took --plugin as its own: " << run.errors.toStdString();
    }
    const HostRun badValue =
        runHost({"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "--option", "palette=Ocean", "-o", out});
    EXPECT_TRUE(badValue.output.contains(u"Ocean") && badValue.output.contains(u"vimo, sunset, ocean, neon, pastel, graphite"))
        << badValue.output.toStdString();
}

// A charging phone read 10,000 s before now: the first entry shows it fresh, the next one, shown
// 900 s later, past the 10,800 s line: dimmed, without the charging colour, "3h ago". Each entry is
// drawn as it looks at its own date, as the first entry does then.
TEST(RenderProgram, DrawsEachTimelineEntryAtItsOwnDate)
{
    constexpr double kNow = 800'000'000;
    ASSERT_TRUE(runCacheWriter({QStringLiteral("charging-phone"), QString::number(kNow - 10'000, 'f', 0)}));
    QTemporaryDir dir;
    const auto rendered = [&](int entry, double now) {
        const QString out = dir.filePath(QStringLiteral("e%1-%2.png").arg(entry).arg(now, 0, 'f', 0));
        const HostRun run = runHost({"render", "--family", "large", "--scheme", "dark", "--request", "timeline",
                                     "--entry", QString::number(entry), "--now", QString::number(now, 'f', 0), "-o", out});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        return QImage(out);
    };
    const QImage fresh = rendered(0, kNow);
    const QImage later = rendered(1, kNow);
    ASSERT_FALSE(fresh.isNull());
    EXPECT_NE(fresh, later) << "both entries drawn at --now";
    EXPECT_EQ(later, rendered(0, kNow + 900));
    EXPECT_EQ(rendered(3, kNow), rendered(0, kNow + 2'700));
}

} // namespace
} // namespace vimo
