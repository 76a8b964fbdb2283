#include "tests/fakes/fake_timers.h"
#include "tests/widget_host/colour_plugin.h"
#include "widget_host/options_dialog.h"
#include "widget_host/widget_gallery.h"
#include "widget_host/widget_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>

namespace vimo {
namespace {

class WidgetHostTest : public ::testing::Test {
protected:
    // Nothing of a test may answer into the next: requests end, dropped widgets go.
    void TearDown() override
    {
        plugin.timelineGate.release(100);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<WidgetHost> makeHost()
    {
        return std::make_unique<WidgetHost>(WidgetHost::Services{plugin, store, clock, timers,
            [] { return ColorScheme::dark; }, dir.filePath(QStringLiteral("group")), applicationProgram});
    }

    static WidgetWindow* widgetWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* widget = qobject_cast<WidgetWindow*>(window); widget && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    ColourPlugin plugin;
    PlacedWidgetStore store{dir.filePath(QStringLiteral("widgets"))};
    test::FakeClock clock{0};
    test::FakeTimers timers{clock};
    QString applicationProgram = QStringLiteral("true");
};

// Until the timeline for the new size arrives, the old entry keeps its old size; then size and
// drawing change together.
TEST_F(WidgetHostTest, ANewSizeShowsWithTheEntryMadeForIt)
{
    WidgetController controller(plugin, {QStringLiteral("w"), WidgetFamily::systemSmall, {}, {}}, clock, timers);
    WidgetWindow window(
        controller, [] { return ColorScheme::dark; }, clock);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return plugin.lastTimelineEntry && controller.entry() == plugin.lastTimelineEntry; }));
    const auto first = plugin.lastTimelineEntry;

    plugin.holdTimelines = true;
    controller.setFamily(WidgetFamily::systemLarge);
    window.grab();
    EXPECT_EQ(window.size(), QSize(170, 170));
    EXPECT_EQ(first->drawnFamily, WidgetFamily::systemSmall) << "the old entry drawn as large in the small window";

    plugin.timelineGate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.entry() != first; }));
    window.grab();
    EXPECT_EQ(window.size(), QSize(364, 382));
    EXPECT_EQ(plugin.lastTimelineEntry->drawnFamily, WidgetFamily::systemLarge);
}

TEST_F(WidgetHostTest, GalleryPreviewsFollowAReload)
{
    const auto host = makeHost();
    host->showGallery();
    const auto previewColours = [&] {
        QList<QColor> colours;
        for (const QLabel* label : host->gallery()->findChildren<QLabel*>()) {
            const QPixmap pixmap = label->pixmap();
            if (!pixmap.isNull())
                colours.append(pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2));
        }
        return colours;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewColours() == QList<QColor>(4, Qt::red); }))
        << previewColours().size();

    plugin.generation = 1;
    host->reloadAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewColours() == QList<QColor>(4, Qt::blue); }));
}

TEST_F(WidgetHostTest, RemovingTheLastWidgetOrClosingTheGalleryWithNoneQuits)
{
    ASSERT_TRUE(store.add({QStringLiteral("w"), WidgetFamily::systemSmall, QPoint(20, 20), {}}));
    {
        const auto host = makeHost();
        QSignalSpy quit(host.get(), &WidgetHost::quitRequested);
        ASSERT_NE(widgetWindow(), nullptr);
        Q_EMIT widgetWindow()->removeRequested();
        EXPECT_EQ(quit.count(), 1);
        EXPECT_TRUE(store.load().isEmpty());
    }
    QCoreApplication::processEvents(); // the removed window goes

    ASSERT_TRUE(store.add({QStringLiteral("v"), WidgetFamily::systemSmall, QPoint(20, 20), {}}));
    const auto host = makeHost();
    QSignalSpy quit(host.get(), &WidgetHost::quitRequested);
    host->showGallery();
    Q_EMIT widgetWindow()->removeRequested();
    EXPECT_EQ(quit.count(), 0) << "the gallery is still open";
    host->gallery()->close();
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(WidgetHostTest, AddedWidgetsDoNotCoverEachOther)
{
    const auto host = makeHost();
    for (int i = 0; i < 3; ++i)
        host->add(WidgetFamily::systemMedium);
    const QList<PlacedWidget> placed = store.load();
    ASSERT_EQ(placed.size(), 3);
    for (qsizetype i = 0; i < placed.size(); ++i) {
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            EXPECT_FALSE(
                QRect(placed[i].position, QSize(364, 170)).intersects(QRect(placed[j].position, QSize(364, 170))))
                << i << " and " << j;
        }
    }
}

// The application started by a click writes to its own output, not to the host's.
TEST_F(WidgetHostTest, AClickStartsTheApplicationWithoutTheHostsOutput)
{
    const QString script = dir.filePath(QStringLiteral("application"));
    const QString report = dir.filePath(QStringLiteral("outputs"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nout=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                  "printf '%s\\n' \"$out\" > '%1.part' && mv '%1.part' '%1'\n")
                       .arg(report)
                       .toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    applicationProgram = script;
    ASSERT_TRUE(store.add({QStringLiteral("w"), WidgetFamily::systemSmall, QPoint(20, 20), {}}));
    const auto host = makeHost();
    ASSERT_NE(widgetWindow(), nullptr);
    QTest::mouseClick(widgetWindow(), Qt::LeftButton, {}, QPoint(50, 50));

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(report); }, 20'000));
    QFile outputs(report);
    ASSERT_TRUE(outputs.open(QIODevice::ReadOnly));
    EXPECT_EQ(outputs.readAll(), QByteArray("/dev/null\n/dev/null\n"));
}

TEST(OptionsDialog, AsksForItsPreviewOffTheGuiThread)
{
    QSemaphore started;
    QSemaphore gate;
    std::atomic<bool> finished = false;
    std::atomic<bool> onGuiThread = true;
    OptionsDialog::Preview preview{[&](const WidgetOptions&) -> WidgetEntryPointer {
                                       onGuiThread = QThread::currentThread() == qApp->thread();
                                       started.release();
                                       const bool released = gate.tryAcquire(1, 30'000);
                                       finished = true;
                                       return released ? std::make_shared<ColourEntry>(Qt::green) : nullptr;
                                   },
        [](const WidgetEntryView& entry) {
            QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            entry.paint(painter, {QRectF(0, 0, 40, 40), 0, {}, WidgetFamily::systemSmall, ColorScheme::dark, 0});
            return image;
        }};
    OptionsDialog dialog({}, {}, preview);
    ASSERT_TRUE(started.tryAcquire(1, 30'000));
    EXPECT_FALSE(finished) << "the dialog waited for its preview";
    EXPECT_FALSE(onGuiThread);
    gate.release();
    const auto shown = [&] {
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                return label->pixmap().toImage().pixelColor(20, 20) == QColor(Qt::green);
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(shown));
}

} // namespace
} // namespace vimo
