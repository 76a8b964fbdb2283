#include "model/device_list_writer.h"
#include "model/device_persistence.h"
#include "model/widget_cache_service.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/widget_center/widget_center.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/device_builder.h"
#include "tests/support/required_service.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vimo {
namespace {

using test::device;

// Holds the writer inside its first reload until released, and counts reloads, from any thread.
class HeldWidgetCenter final : public WidgetCenter {
public:
    void reloadAllTimelines() override
    {
        std::unique_lock lock(m_mutex);
        ++m_reloads;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    void waitForReloads(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_reloads >= count; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int reloads()
    {
        const std::lock_guard lock(m_mutex);
        return m_reloads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reloads = 0;
    bool m_released = false;
};

class DeviceListWriterTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString standardFolder = folder.filePath(QStringLiteral("standard"));
    QString groupFolder = folder.filePath(QStringLiteral("group"));
    HeldWidgetCenter widgets;

    DeviceListWriter::Opener opener()
    {
        return [this] { return std::make_unique<FileUserDefaultsDomains>(standardFolder, groupFolder); };
    }
    // What a reader sees in the files, as the application and the widget read them at start.
    DeviceList saved()
    {
        FileUserDefaultsDomains domains(standardFolder, groupFolder);
        return DevicePersistence(domains.standard()).load();
    }
    DeviceList cached()
    {
        FileUserDefaultsDomains domains(standardFolder, groupFolder);
        return WidgetCacheService(domains).load();
    }
};

TEST_F(DeviceListWriterTest, TheNewestListWaitingReplacesOlderOnesAndQuittingWaitsForIt)
{
    const DeviceList first{device(QStringLiteral("A"), 100, 10)};
    const DeviceList second{device(QStringLiteral("B"), 200, 20)};
    const DeviceList newest{device(QStringLiteral("C"), 300, 30), device(QStringLiteral("D"), 250, 40)};
    {
        DeviceListWriter writer(opener(), widgets);
        writer.save(first);
        widgets.waitForReloads(1); // the first is written and held in its reload
        EXPECT_EQ(saved(), first);
        EXPECT_EQ(cached(), first);
        writer.save(second);
        writer.save(newest);
        // Another main-thread writer of the same domain keeps its value beside the list.
        FileUserDefaultsDomains(standardFolder, groupFolder)
            .standard()
            .setValue(QStringLiteral("vimo_palette"), QStringLiteral("ocean"));
        widgets.release();
    } // quitting: the writer finishes what it was handed
    EXPECT_EQ(widgets.reloads(), 2) << "the older waiting list was written too";
    EXPECT_EQ(saved(), newest);
    EXPECT_EQ(cached(), newest);
    FileUserDefaultsDomains domains(standardFolder, groupFolder);
    EXPECT_EQ(domains.standard().string(QStringLiteral("vimo_palette")), QStringLiteral("ocean"));
}

TEST_F(DeviceListWriterTest, SavesInTheOrderHandedOverAndWaitsOnRequest)
{
    widgets.release();
    DeviceListWriter writer(opener(), widgets);
    DeviceList devices;
    for (int i = 0; i < 20; ++i) {
        devices.prepend(device(QStringLiteral("D%1").arg(i), 100 + i, i));
        writer.save(devices);
    }
    writer.waitForDone();
    EXPECT_EQ(saved(), devices);
    EXPECT_EQ(cached(), devices);
    EXPECT_GE(widgets.reloads(), 1);
    EXPECT_LE(widgets.reloads(), 20);
}

// A list larger than the files may hold is refused; handed over again unchanged, as the next
// heartbeat would, it is not encoded and offered to the files once more. A changed list is.
TEST_F(DeviceListWriterTest, AListJustRefusedIsNotWrittenAgainUntilItChanges)
{
    widgets.release();
    DeviceList small{device(QStringLiteral("A"), 100, 10)};
    DeviceList huge; // 13 MB of JSON, more than 16 MiB in the files
    for (int i = 0; i < 1300; ++i) {
        huge.append(device(QStringLiteral("H%1").arg(i), 100, 10));
        huge.last().name = QString(10'000, QChar(u'n'));
    }
    test::ConsoleCapture console;
    DeviceListWriter writer(opener(), widgets);
    const auto write = [&](const DeviceList& devices) {
        writer.save(devices);
        writer.waitForDone();
        return console.lines().size();
    };

    EXPECT_EQ(write(small), 0);
    const qsizetype refusals = write(huge);
    EXPECT_GE(refusals, 1);
    EXPECT_EQ(saved(), small);
    EXPECT_EQ(write(huge), refusals);
    huge.first().batteryLevel = 11;
    EXPECT_EQ(write(huge), 2 * refusals);
    small.first().batteryLevel = 12;
    EXPECT_EQ(write(small), 2 * refusals);
    EXPECT_EQ(saved(), small);
    EXPECT_EQ(cached(), small);
}

// A log-out on X11 kills the X server under the application, and Qt ends it with exit(1) from
// inside the event loop: main never unwinds, so no destructor waits for the writer.
TEST_F(DeviceListWriterTest, AListHandedOverIsWrittenWhenTheDisplayGoesAway)
{
    std::optional<test::XvfbServer> display(std::in_place);
    VIMO_REQUIRE_SERVICE(display->isRunning(), "Xvfb");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display->displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Everything is still in place when exit() ends the program; nothing of it leaked.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VIMO_DISPLAY_LOSS_HELPER), {standardFolder, groupFolder, QStringLiteral("PHONE")});
    const QDeadlineTimer deadline(60'000);
    QByteArray output;
    while (!output.contains("saved\n") && program.waitForReadyRead(int(deadline.remainingTime())))
        output += program.readAllStandardOutput();
    ASSERT_TRUE(output.contains("saved\n")) << "the program could not start on the X server";

    display.reset();
    ASSERT_TRUE(program.waitForFinished(int(deadline.remainingTime())));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1) << "Qt ends the program when its X server goes";
    const DeviceList written = saved();
    ASSERT_EQ(written.size(), 1) << "the list handed over before the exit was lost";
    EXPECT_EQ(written.first().id, QStringLiteral("PHONE"));
    EXPECT_EQ(written.first().batteryLevel, 42);
    EXPECT_EQ(cached(), written);
}

} // namespace
} // namespace vimo
