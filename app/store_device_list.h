#pragma once

#include "app/device_list_source.h"

namespace vimo {

class MacDeviceStore;

// The device store as the details screen reads it.
class StoreDeviceList final : public DeviceListSource {
    Q_OBJECT
public:
    explicit StoreDeviceList(MacDeviceStore& store, QObject* parent = nullptr);

    DeviceList devices() const override;
    void removeDevice(const DeviceSnapshot& device) override;

private:
    MacDeviceStore& m_store;
};

} // namespace vimo
