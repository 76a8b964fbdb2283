#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace vimo {

// Names one generic-password item: the application's service and an account within it. Both are
// data to the store, never parts of a path or a query language.
struct KeychainQuery {
    QString service;
    QString account;

    bool operator==(const KeychainQuery&) const = default;
};

// The user's store of secrets. Calls are synchronous, bounded by short timeouts, and come from
// one thread at a time: in the application, the keychain worker's (KeychainWorker), never the
// main thread. The store never unlocks itself and never prompts.
class Keychain {
public:
    virtual ~Keychain() = default;

    // False when no matching item could be removed (none existed, or the store refused).
    virtual bool deleteItem(const KeychainQuery& query) = 0;
    // Adds the item, replacing one with the same query; false when the store refused.
    virtual bool addItem(const KeychainQuery& query, const QByteArray& secret) = 0;
    // The secret of the one matching item; nothing when there is none or the store failed.
    virtual std::optional<QByteArray> copyData(const KeychainQuery& query) = 0;
};

// The Secret Service on sessionBus when it answers; otherwise the key file in fallbackDirectory,
// with one warning line that keys are kept unencrypted. Decided once, when called. With the
// Secret Service, keys that a launch without it left in the key file move into the service (and
// leave the file), so that the same items are found whichever store a launch had.
std::unique_ptr<Keychain> openKeychain(const QDBusConnection& sessionBus, const QString& fallbackDirectory);

} // namespace vimo
