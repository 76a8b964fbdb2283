#pragma once

#include "model/device_snapshot.h"

namespace vimo {

class Error;
class UserDefaults;

// The device store's list, kept in the standard preferences so the window shows the last known
// devices at once after a restart.
class DevicePersistence {
public:
    static constexpr char kStorageKey[] = "vimo_link_devices";

    explicit DevicePersistence(UserDefaults& userDefaults, QString storageKey = QString::fromLatin1(kStorageKey));

    const QString& storageKey() const { return m_storageKey; }

    // A failure is logged and leaves the stored list as it was.
    void save(const DeviceList& devices);
    // The same with the list already encoded (encodeDeviceList), so that one encoding serves the
    // widget cache too. False when the preferences refused it.
    bool saveEncoded(const QByteArray& encoded);
    // What save() prints when the list cannot be encoded.
    static void logSaveFailure(const Error& error);
    // Stored order; empty when nothing is stored or the stored data are unreadable (logged).
    DeviceList load() const;

private:
    UserDefaults& m_userDefaults;
    QString m_storageKey;
};

} // namespace vimo
