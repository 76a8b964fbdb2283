#pragma once

#include "platform/defaults/user_defaults.h"

#include <functional>

namespace vimo {

// This computer's sync identifier: the id of its own reading and the name of its cloud record.
// Made once, kept in the standard preferences, never changed afterwards.
class DeviceIdentity {
public:
    static constexpr char kKey[] = "vimo_link_device_id";
    static constexpr int kRetrySeconds = 5;

    // Blocks its caller for a while before the preferences are read again.
    using Wait = std::function<void()>;

    explicit DeviceIdentity(UserDefaults& standard, Wait waitBeforeRetry = sleepBeforeRetry);

    const QString& key() const { return m_key; }

    // The stored identifier, whatever it holds; a new upper-case UUID stored on first use (so this
    // may write). When none can be read, waits first while the preferences cannot be read
    // (waitForStoredValues).
    QString id();

    // Returns once the preferences can be read, saying once that it waits: while they cannot, the
    // identifier may well be stored there, and a new one would list this computer twice.
    void waitForStoredValues();

private:
    static void sleepBeforeRetry();

    UserDefaults& m_defaults;
    QString m_key;
    Wait m_waitBeforeRetry;
    // Only when the new identifier could not be stored: keeps it stable for this process.
    std::optional<QString> m_unsaved;
};

// Earlier versions kept the identifier under "vimo_link_mac_device_id". Copies it to the current key
// when only the older key holds one, so this computer keeps its id; the older key stays. Runs at
// start-up, before anything reads the identifier, in every mode.
void migrateDeviceIDKey(UserDefaults& standard);

} // namespace vimo
