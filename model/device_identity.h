#pragma once

#include "platform/defaults/user_defaults.h"

namespace vimo {

// This computer's sync identifier: the id of its own reading and the name of its cloud record.
// Made once, kept in the standard preferences, never changed afterwards.
class DeviceIdentity {
public:
    static constexpr char kKey[] = "vimo_link_device_id";

    explicit DeviceIdentity(UserDefaults& standard);

    const QString& key() const { return m_key; }

    // The stored identifier, whatever it holds; a new upper-case UUID stored on first use (so this
    // may write).
    QString id();

private:
    UserDefaults& m_defaults;
    QString m_key;
    // Only when the new identifier could not be stored: keeps it stable for this process.
    std::optional<QString> m_unsaved;
};

// Earlier versions kept the identifier under "vimo_link_mac_device_id". Copies it to the current key
// when only the older key holds one, so this computer keeps its id; the older key stays. Runs at
// start-up, before anything reads the identifier, in every mode.
void migrateDeviceIDKey(UserDefaults& standard);

} // namespace vimo
