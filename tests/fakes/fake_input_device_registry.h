#pragma once

#include "platform/input_devices/input_device_registry.h"

namespace vimo::test {

class FakeInputDeviceRegistry final : public InputDeviceRegistry {
public:
    // nullopt: the lookup fails.
    std::optional<QList<InputDeviceProperties>> services = QList<InputDeviceProperties>();

    std::optional<QList<InputDeviceProperties>> accessoryServices() const override { return services; }
};

} // namespace vimo::test
