#include "remote/peer_keys.h"

#include "platform/core/build_settings.h"

namespace vimo {

QString peerKeyAccount(const QString& deviceID)
{
    return QStringLiteral("peer.") + deviceID;
}

KeychainQuery keychainQuery(const QString& account)
{
    return {QString::fromLatin1(build::keychainService), account};
}

bool storePeerKey(Keychain& keychain, const QByteArray& key, const QString& account)
{
    // One replacing add: a refused store leaves the phone's older key in place.
    return keychain.addItem(keychainQuery(account), key);
}

std::optional<QByteArray> loadPeerKey(Keychain& keychain, const QString& account)
{
    return keychain.copyData(keychainQuery(account));
}

void deletePeerKey(Keychain& keychain, const QString& account)
{
    keychain.deleteItem(keychainQuery(account));
}

} // namespace vimo
