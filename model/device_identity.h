#pragma once

#include "platform/defaults/user_defaults.h"

#include <optional>

namespace vimo {

// This computer's sync identifier: the id of its own reading and the name of its cloud record.
// Made once, kept in the standard preferences, never changed afterwards.
class DeviceIdentity {
public:
    static constexpr char kKey[] = "vimo_link_device_id";

    enum class State {
        // The preferences cannot be read: the id may well be stored there, and a new one would
        // list this computer twice in the cloud. No id yet.
        unread,
        // The id is stored (read, or made and saved).
        saved,
        // Nothing was stored and the new id could not be saved: it holds for this process only,
        // and the next start would make another.
        unsaved,
    };

    explicit DeviceIdentity(UserDefaults& standard);

    const QString& key() const { return m_key; }

    // Reads the stored id (first copied from the older key, see migrateDeviceIDKey), or makes one
    // and stores it when none is stored; makes none while the preferences cannot be read. Never
    // waits. Call again to try once more: an unread id is looked for again, an unsaved one saved
    // again (unless an id turned up stored meanwhile, which then stays as it is for the next
    // start). Nothing more happens once saved.
    State settle();

    State state() const { return m_state; }
    // The id once settled, saved or not; nothing while unread.
    const std::optional<QString>& id() const { return m_id; }

private:
    UserDefaults& m_defaults;
    QString m_key;
    State m_state = State::unread;
    std::optional<QString> m_id;
};

// Earlier versions kept the identifier under "vimo_link_mac_device_id". Copies it to the current key
// when only the older key holds one, so this computer keeps its id; the older key stays.
// DeviceIdentity::settle() runs it before it first reads the identifier, in every mode.
void migrateDeviceIDKey(UserDefaults& standard);

} // namespace vimo
