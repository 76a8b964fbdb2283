#include "model/device_list_writer.h"

#include "model/device_persistence.h"
#include "model/device_snapshot_json.h"
#include "model/widget_cache_service.h"
#include "platform/console/console.h"
#include "platform/core/error.h"
#include "platform/defaults/user_defaults.h"

namespace vimo {

DeviceListWriter::DeviceListWriter(Opener openDomains, WidgetCenter& widgets)
    : m_widgets(widgets), m_worker(std::move(openDomains), AtExit::finish)
{
}

DeviceListWriter::~DeviceListWriter() = default;

void DeviceListWriter::save(DeviceList devices)
{
    {
        const std::lock_guard lock(m_waiting->mutex);
        const bool taken = !m_waiting->devices;
        m_waiting->devices = std::move(devices);
        // A list still waiting is replaced; its job is already queued and takes the newest.
        if (!taken)
            return;
    }
    (void)m_worker.run([waiting = m_waiting, &widgets = m_widgets](UserDefaultsDomains& domains) {
        std::optional<DeviceList> next;
        {
            const std::lock_guard lock(waiting->mutex);
            next.swap(waiting->devices);
        }
        // Written again, a refused list would cost its encoding and the files' for nothing.
        if (!next || next == waiting->refused)
            return;
        if (write(domains, widgets, *next))
            waiting->refused.reset();
        else
            waiting->refused = std::move(next);
    });
}

void DeviceListWriter::waitForDone()
{
    m_worker.waitForDone();
}

bool DeviceListWriter::write(UserDefaultsDomains& domains, WidgetCenter& widgets, const DeviceList& devices)
{
    QByteArray encoded;
    try {
        encoded = encodeDeviceList(devices);
    } catch (const Error& error) {
        DevicePersistence::logSaveFailure(error);
        WidgetCacheService::logSaveFailure(error);
        return false;
    }
    const bool saved = DevicePersistence(domains.standard()).saveEncoded(encoded);
    return WidgetCacheService(domains, widgets).saveEncoded(encoded) && saved;
}

} // namespace vimo
