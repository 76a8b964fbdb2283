#pragma once

#include "platform/keychain/keychain.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vimo {

// The keychain account of a phone's device key: "peer." and the phone's id, unchanged.
QString peerKeyAccount(const QString& deviceID);

// The remote control's service (a build setting) and the account.
KeychainQuery keychainQuery(const QString& account);

// Replaces any key stored under the account; true when the new key was stored.
bool storePeerKey(Keychain& keychain, const QByteArray& key, const QString& account);
// Nothing when there is no key, the stored key is not 32 bytes long, or the keychain failed: each
// means the phone is not paired.
std::optional<QByteArray> loadPeerKey(Keychain& keychain, const QString& account);
// Whether anything was deleted does not matter to the callers.
void deletePeerKey(Keychain& keychain, const QString& account);

} // namespace vimo
