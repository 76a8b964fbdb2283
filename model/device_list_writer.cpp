#include "model/device_list_writer.h"

#include "model/device_persistence.h"
#include "model/device_snapshot_json.h"
#include "model/widget_cache_service.h"
#include "platform/console/console.h"
#include "platform/core/error.h"
#include "platform/defaults/user_defaults.h"

#include <mutex>
#include <optional>

namespace vimo {

struct DeviceListWriter::State {
    State(Opener openDomains, WidgetCenter& widgetCenter) : open(std::move(openDomains)), widgets(widgetCenter) {}

    Opener open;
    WidgetCenter& widgets;
    // Used on the writer's thread only.
    std::unique_ptr<UserDefaultsDomains> domains;

    std::mutex mutex;
    std::optional<DeviceList> waiting;
    bool writing = false;

    // Runs on the writer's thread until nothing waits.
    void drain()
    {
        if (!domains)
            domains = open();
        for (;;) {
            DeviceList next;
            {
                const std::lock_guard lock(mutex);
                if (!waiting) {
                    writing = false;
                    return;
                }
                next = std::move(*waiting);
                waiting.reset();
            }
            write(*domains, widgets, next);
        }
    }
};

DeviceListWriter::DeviceListWriter(Opener openDomains, WidgetCenter& widgets)
    : m_state(std::make_shared<State>(std::move(openDomains), widgets))
{
    // One thread: saves keep their order and the domains are never used from two threads at once.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

DeviceListWriter::~DeviceListWriter()
{
    waitForDone();
}

void DeviceListWriter::save(DeviceList devices)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->waiting = std::move(devices);
        if (m_state->writing)
            return;
        m_state->writing = true;
    }
    m_thread.start([state = m_state] { state->drain(); });
}

void DeviceListWriter::waitForDone()
{
    m_thread.waitForDone();
}

void DeviceListWriter::write(UserDefaultsDomains& domains, WidgetCenter& widgets, const DeviceList& devices)
{
    QByteArray encoded;
    try {
        encoded = encodeDeviceList(devices);
    } catch (const Error& error) {
        DevicePersistence::logSaveFailure(error);
        WidgetCacheService::logSaveFailure(error);
        return;
    }
    DevicePersistence(domains.standard()).saveEncoded(encoded);
    WidgetCacheService(domains, widgets).saveEncoded(encoded);
}

} // namespace vimo
