#include "remote/peer_keys.h"

#include "platform/core/build_settings.h"
#include "platform/crypto/crypto.h"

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
    // A key of any other length was never made by pairing; an empty one would be anyone's.
    std::optional<QByteArray> key = keychain.copyData(keychainQuery(account));
    if (key && key->size() != crypto::kChaChaKeySize)
        return std::nullopt;
    return key;
}

void deletePeerKey(Keychain& keychain, const QString& account)
{
    keychain.deleteItem(keychainQuery(account));
}

} // namespace vimo
