#pragma once

#include "model/device_snapshot.h"
#include "model/stored_ids.h"

#include <map>
#include <optional>

namespace vimo {

class UserDefaultsDomains;

// Device id to the stored text of the user's accessory type, in the order the store is written.
// Values are kept as texts: one that names no type counts as no choice but survives rewrites.
using AccessoryTypeOverrideMap = std::map<QString, QString, CanonicalIdOrder>;

// The user's choices of what each accessory is, kept as one text ("A1=car;B2=speaker") in the App
// Group domain so that the widget, which only reads it, sees the same kinds. Nothing is cached:
// every call opens the domain and reads the text afresh.
class AccessoryTypeOverrides {
public:
    static constexpr char kKey[] = "vimo_accessory_types";

    explicit AccessoryTypeOverrides(UserDefaultsDomains& domains);

    // Empty when the App Group cannot be opened or holds no text; malformed pieces are skipped.
    AccessoryTypeOverrideMap loadAccessoryTypeOverrides() const;

    // None when the device has no entry or its value names no type.
    std::optional<AccessoryType> accessoryTypeOverride(const QString& deviceID) const;

    // Sets the device's choice, or removes it for none, and rewrites the whole text (the empty
    // text when nothing is left). An id that is empty or holds a separator of the stored id lists
    // (";", "=", ",") would not read back as itself, so it is refused and the store stays as it
    // was. An App Group that cannot be opened swallows the write.
    void setAccessoryTypeOverride(std::optional<AccessoryType> type, const QString& deviceID);

private:
    UserDefaultsDomains& m_domains;
};

// The device's choice among entries loaded once, for views that draw many devices: none when the
// device has no entry or its value names no type.
std::optional<AccessoryType> accessoryTypeOverride(const AccessoryTypeOverrideMap& entries, const QString& deviceID);

} // namespace vimo
