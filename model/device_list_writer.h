#pragma once

#include "model/device_snapshot.h"
#include "platform/core/ordered_worker.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vimo {

class UserDefaultsDomains;
class WidgetCenter;

// Saves the device store's list away from the main thread, which only hands the list over and
// returns. One thread writes, in order: the list is encoded once, written into the standard domain
// and then the App Group domain (each file a complete, synced version), and the widgets are asked
// to reload. A list handed over while an older one still waits replaces it; the one being
// written is finished first. Every list handed over is written before the process ends, also when
// it exits without unwinding. Failures are logged as the local stores log them; a list that was
// just refused is not encoded again until it changes.
class DeviceListWriter {
public:
    // Opens the domains the writer uses, on its thread, before its first save: objects of their
    // own over the same files, since preferences objects belong to one thread.
    using Opener = std::function<std::unique_ptr<UserDefaultsDomains>()>;

    // widgets must be safe to call from another thread and outlive the writer.
    DeviceListWriter(Opener openDomains, WidgetCenter& widgets);
    // Waits until every list handed over is written.
    ~DeviceListWriter();

    DeviceListWriter(const DeviceListWriter&) = delete;
    DeviceListWriter& operator=(const DeviceListWriter&) = delete;

    void save(DeviceList devices);
    // Returns once every list handed over so far is written (quitting, and readers that must see
    // the files as saved).
    void waitForDone();

private:
    // The newest list handed over and not yet taken by the writer's thread.
    struct Waiting {
        std::mutex mutex;
        std::optional<DeviceList> devices;
        // The last list that could not be written whole; the writer's thread alone uses it.
        std::optional<DeviceList> refused;
    };

    // False when the list could not be encoded or either domain refused it.
    static bool write(UserDefaultsDomains& domains, WidgetCenter& widgets, const DeviceList& devices);

    WidgetCenter& m_widgets;
    std::shared_ptr<Waiting> m_waiting = std::make_shared<Waiting>();
    OrderedWorker<UserDefaultsDomains> m_worker;
};

} // namespace vimo
