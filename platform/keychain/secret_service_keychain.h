#pragma once

#include "platform/keychain/keychain.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

namespace vimo {

// Generic-password items in the default collection of the freedesktop Secret Service. Items
// behind a lock count as absent: this store never unlocks a collection and never shows a prompt.
class SecretServiceKeychain final : public Keychain {
public:
    static constexpr int kCallTimeoutMs = 2'000;

    explicit SecretServiceKeychain(QDBusConnection bus);

    // True when the service answers and has a default collection to keep items in.
    static bool isReachable(const QDBusConnection& bus);

    bool deleteItem(const KeychainQuery& query) override;
    bool addItem(const KeychainQuery& query, const QByteArray& secret) override;
    std::optional<QByteArray> copyData(const KeychainQuery& query) override;

private:
    class Session;

    QDBusMessage call(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments) const;
    QStringList unlockedItems(const KeychainQuery& query) const;
    bool acceptPrompt(const QString& promptPath) const;

    QDBusConnection m_bus;
};

} // namespace vimo
