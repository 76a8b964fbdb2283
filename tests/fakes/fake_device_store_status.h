#pragma once

#include "model/device_store_status.h"

namespace vimo::test {

// The store's status as a page sees it, set by hand; counts the refreshes asked for.
class FakeDeviceStoreStatus final : public DeviceStoreStatus {
public:
    FakeDeviceStoreStatus() : DeviceStoreStatus(QStringLiteral("Preparing"), CloudDiagnostics{}) { }

    using DeviceStoreStatus::setAudioDebug;
    using DeviceStoreStatus::setClockCheck;
    using DeviceStoreStatus::setDiagnostics;
    using DeviceStoreStatus::setIsSyncing;
    using DeviceStoreStatus::setProblem;
    using DeviceStoreStatus::setStatusText;

    int refreshCount = 0;
    void refreshDiagnostics() override { ++refreshCount; }
};

} // namespace vimo::test
