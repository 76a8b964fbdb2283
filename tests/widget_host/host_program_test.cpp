#include "widget_host/host_arguments.h"
#include "widget_host/plugin_loader.h"
#include "widget_host/render_command.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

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
    const QString empty = dir.filePath(QStringLiteral("empty.so"));
    const QString truncated = dir.filePath(QStringLiteral("truncated.so"));
    QFile whole(QStringLiteral(VIMO_WIDGET_PLUGIN));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    for (const auto& [name, size] : {std::pair(empty, 0), std::pair(truncated, 100'000)}) {
        QFile cut(name);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(size));
        whole.seek(0);
    }

    const std::pair<QString, const char*> refused[] = {
        {dir.filePath(QStringLiteral("missing.so")), "No widget plug-in at"},
        {text, "is no widget plug-in"},
        {dir.path(), "No widget plug-in at"},
        {QStringLiteral(VIMO_OTHER_INTERFACE_PLUGIN), "was built for another widget interface"},
        {QStringLiteral(VIMO_NO_ENTRY_LIBRARY), "without the widget plug-in entry point"},
        {truncated, "is damaged or is no library"},
        {empty, "is damaged or is no library"},
    };
    for (const auto& [path, reason] : refused) {
        const auto loaded = loadWidgetPlugin(path);
        ASSERT_TRUE(std::holds_alternative<QString>(loaded)) << path.toStdString();
        EXPECT_TRUE(std::get<QString>(loaded).contains(QString::fromLatin1(reason)))
            << std::get<QString>(loaded).toStdString();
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
        EXPECT_TRUE(std::holds_alternative<QString>(parseRenderArguments(arguments)))
            << arguments.join(u' ').toStdString();

    const auto parsed = parseRenderArguments(base
        + QStringList{
            "--preview", "--entry", "3", "--option", "palette=ocean", "--now", "2026-12-16T15:00:00Z", "--scale", "2"});
    ASSERT_TRUE(std::holds_alternative<RenderRequest>(parsed));
    const RenderRequest& request = std::get<RenderRequest>(parsed);
    EXPECT_TRUE(request.isPreview);
    EXPECT_EQ(request.entryIndex, 3);
    EXPECT_EQ(request.options.value(QStringLiteral("palette")), u"ocean");
    EXPECT_EQ(request.now, fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)));
    EXPECT_EQ(request.scale, 2);
}

TEST(HostArguments, NameWhatIsWrongWithTheHostsOwnAndTheRenderOptions)
{
    const QStringList render{"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "-o", "x.png"};
    const struct {
        QStringList arguments;
        const char* refusal;
    } refused[] = {
        {{"--scheme"}, "--scheme needs a value"},
        {{"--gallery", "--scheme"}, "--scheme needs a value"},
        {{"--scheme", "dim"}, "Bad value for --scheme: dim"},
        {{"--size", "2"}, "Unknown argument --size"},
        {{"--plugin"}, "--plugin needs a path"},
        {{"gallery"}, "Unknown argument gallery"},
        {render + QStringList{"--scheme"}, "--scheme needs a value"},
        {render + QStringList{"--family", "huge"}, "Bad value for --family: huge"},
        {{"render", "--family", "small"}, "render needs --family, --scheme, --request and -o"},
    };
    for (const auto& [arguments, refusal] : refused) {
        const auto parsed = parseHostArguments(arguments);
        ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(std::get<QString>(parsed).startsWith(QString::fromUtf8(refusal)))
            << std::get<QString>(parsed).toStdString();
    }

    const struct {
        QStringList arguments;
        QString plugin;
        bool gallery;
        std::optional<ColorScheme> scheme;
        bool render;
    } accepted[] = {
        {{}, {}, false, std::nullopt, false},
        {{"--gallery", "--scheme", "light"}, {}, true, ColorScheme::light, false},
        {{"--scheme", "dark", "--plugin", "/p.so"}, "/p.so", false, ColorScheme::dark, false},
        {QStringList{"--plugin", "/p.so"} + render, "/p.so", false, std::nullopt, true},
        {render + QStringList{"--plugin", "/p.so"}, "/p.so", false, std::nullopt, true},
    };
    for (const auto& [arguments, plugin, gallery, scheme, isRender] : accepted) {
        const auto parsed = parseHostArguments(arguments);
        ASSERT_TRUE(std::holds_alternative<HostArguments>(parsed)) << std::get<QString>(parsed).toStdString();
        const HostArguments& options = std::get<HostArguments>(parsed);
        EXPECT_EQ(options.pluginPath, plugin);
        EXPECT_EQ(options.showGallery, gallery);
        EXPECT_EQ(options.scheme, scheme);
        EXPECT_EQ(options.render.has_value(), isRender);
    }
}

TEST(RenderProgram, WritesTheEntryAtItsSizeOrExitsNonZero)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("w.png"));
    const QString empty = dir.filePath(QStringLiteral("empty.so"));
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    const HostRun ok = runHost({"render", "--family", "medium", "--scheme", "light", "--request", "snapshot",
        "--preview", "--scale", "2", "-o", out});
    ASSERT_EQ(ok.exitCode, 0) << ok.output.toStdString();
    const QImage image(out);
    EXPECT_EQ(image.size(), QSize(728, 340));
    EXPECT_EQ(image.pixelColor(364, 170).alpha(), 255);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "outside the rounded corner";

    const QStringList failing[] = {
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "--entry", "4", "-o", out},
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "--option", "colour=red", "-o",
            out},
        {"render", "--family", "small", "--scheme", "dim", "--request", "timeline", "-o", out},
        {"--plugin", QStringLiteral(VIMO_OTHER_INTERFACE_PLUGIN), "render", "--family", "small", "--scheme", "dark",
            "--request", "timeline", "-o", out},
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "-o",
            dir.filePath("no/such/x.png")},
        {"render", "--family", "small", "--scheme", "dark", "--request", "timeline", "--option", "palette=Ocean", "-o",
            out},
        {"--plugin", QStringLiteral(VIMO_NO_ENTRY_LIBRARY), "render", "--family", "small", "--scheme", "dark",
            "--request", "timeline", "-o", out},
        {"--plugin", empty, "render", "--family", "small", "--scheme", "dark", "--request", "timeline", "-o", out},
        {"--scheme"},
    };
    for (const QStringList& arguments : failing) {
        const HostRun run = runHost(arguments);
        EXPECT_NE(run.exitCode, 0) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.output.count(u'\n'), 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.startsWith(u"🔴 [WIDGET] ")) << run.output.toStdString();
        // Neither Qt's own line about a file it cannot map nor its taking --plugin as its own.
        EXPECT_FALSE(run.errors.contains(u"plugin")) << "Qt printed: " << run.errors.toStdString();
    }
    const HostRun badValue = runHost({"render", "--family", "small", "--scheme", "dark", "--request", "timeline",
        "--option", "palette=Ocean", "-o", out});
    EXPECT_TRUE(
        badValue.output.contains(u"Ocean") && badValue.output.contains(u"vimo, sunset, ocean, neon, pastel, graphite"))
        << badValue.output.toStdString();
}

// The mean difference of two images of one size over every channel of every pixel, of 255.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * first.width() * first.height());
}

// A render at any scale shows the whole widget: shrunk to one size, renders at different scales
// differ no more than two right ones at 2 and 1 do (about 1 of 255); a cut-off picture of the top
// left part differs by tens.
TEST(RenderProgram, EveryScaleShowsTheWholeWidget)
{
    ASSERT_TRUE(runCacheWriter({QStringLiteral("devices")}));
    QTemporaryDir dir;
    for (const QString family : {"small", "extraLarge"}) {
        const auto rendered = [&](const QString& scale) {
            const QString out = dir.filePath(family + scale + QStringLiteral(".png"));
            const HostRun run = runHost({"render", "--family", family, "--scheme", "dark", "--request", "timeline",
                "--now", "800000000", "--scale", scale, "-o", out});
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            return QImage(out);
        };
        const QImage whole = rendered(QStringLiteral("1"));
        ASSERT_FALSE(whole.isNull());
        for (const QString scale : {"0.55", "0.3", "2"}) {
            SCOPED_TRACE(QString(family + u' ' + scale).toStdString());
            const QImage image = rendered(scale);
            ASSERT_EQ(image.size(),
                QSize(int(std::ceil(whole.width() * scale.toDouble())),
                    int(std::ceil(whole.height() * scale.toDouble()))));
            const QImage& larger = image.width() > whole.width() ? image : whole;
            const QImage& smaller = image.width() > whole.width() ? whole : image;
            EXPECT_LT(
                meanDifference(smaller, larger.scaled(smaller.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                3);
        }
    }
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
