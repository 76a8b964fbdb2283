#include "model/device_list_writer.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/widget_center/widget_center.h"

#include <QGuiApplication>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

class NoWidgets final : public vimo::WidgetCenter {
public:
    void reloadAllTimelines() override { }
};

// Holds the writer's first step until the process has begun to exit, so that the save is surely
// still under way then. Never destroyed: it is used while the process exits.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

Gate& gate()
{
    static Gate* const made = new Gate;
    return *made;
}

void openGate()
{
    const std::lock_guard lock(gate().mutex);
    gate().open = true;
    gate().opened.notify_all();
}

} // namespace

// <standard folder> <App Group folder> <device id>: hands the writer a list holding that device,
// says "saved" and runs until the display goes.
int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: vimo_display_loss_helper <standard folder> <App Group folder> <device id>\n");
        return 2;
    }
    NoWidgets widgets;
    vimo::DeviceListWriter writer(
        [&arguments]() -> std::unique_ptr<vimo::UserDefaultsDomains> {
            std::unique_lock lock(gate().mutex);
            gate().opened.wait(lock, [] { return gate().open; });
            return std::make_unique<vimo::FileUserDefaultsDomains>(arguments.at(0), arguments.at(1));
        },
        widgets);
    // Registered after the writer was made: runs before anything the writer registered.
    std::atexit(openGate);

    vimo::DeviceSnapshot device;
    device.id = arguments.at(2);
    device.name = arguments.at(2);
    device.type = vimo::DeviceType::iPhone;
    device.batteryLevel = 42;
    device.batteryState = vimo::DeviceBatteryState::unplugged;
    device.updatedAt = 1'000;
    writer.save({device});
    std::printf("saved\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
