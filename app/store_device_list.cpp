#include "app/store_device_list.h"

#include "store/mac_device_store.h"

namespace vimo {

StoreDeviceList::StoreDeviceList(MacDeviceStore& store, QObject* parent) : DeviceListSource(parent), m_store(store)
{
    connect(&m_store, &MacDeviceStore::devicesChanged, this, &DeviceListSource::devicesChanged);
}

DeviceList StoreDeviceList::devices() const
{
    return m_store.devices();
}

void StoreDeviceList::removeDevice(const DeviceSnapshot& device)
{
    m_store.removeDevice(device);
}

} // namespace vimo
