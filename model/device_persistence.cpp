#include "model/device_persistence.h"

#include "model/device_snapshot_json.h"
#include "platform/console/console.h"
#include "platform/core/error.h"
#include "platform/defaults/user_defaults.h"

namespace vimo {

DevicePersistence::DevicePersistence(UserDefaults& userDefaults, QString storageKey)
    : m_userDefaults(userDefaults), m_storageKey(std::move(storageKey))
{
}

void DevicePersistence::save(const DeviceList& devices)
{
    try {
        saveEncoded(encodeDeviceList(devices));
    } catch (const Error& error) {
        logSaveFailure(error);
    }
}

bool DevicePersistence::saveEncoded(const QByteArray& encoded)
{
    return m_userDefaults.setValue(m_storageKey, encoded);
}

void DevicePersistence::logSaveFailure(const Error& error)
{
    console::error("persistence", QStringLiteral("Failed to save devices: ") + error.description());
}

DeviceList DevicePersistence::load() const
{
    const auto data = m_userDefaults.data(m_storageKey);
    if (!data)
        return {};
    try {
        return decodeDeviceList(*data);
    } catch (const Error& error) {
        console::error("persistence", QStringLiteral("Failed to load devices: ") + error.description());
        return {};
    }
}

} // namespace vimo
