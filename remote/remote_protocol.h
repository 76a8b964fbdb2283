#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace vimo {

class RandomSource;

// The largest payload a frame may carry (inclusive).
inline constexpr quint32 kMaximumFramePayload = 65'536;
inline constexpr qsizetype kFramePrefixSize = 4;
inline constexpr qsizetype kRemoteKeySize = 32;
inline constexpr qsizetype kServerNonceSize = 16;
inline constexpr qsizetype kDeviceKeySize = 32;
inline constexpr qsizetype kBoxNonceSize = 12;
inline constexpr qsizetype kBoxTagSize = 16;
inline constexpr qsizetype kPairingCodeLength = 8;

inline constexpr char16_t kPairingInfo[] = u"vimolink/pair/v1";
inline constexpr char16_t kSessionInfo[] = u"vimolink/session/v1";
inline constexpr char16_t kPairingLinkPrefix[] = u"vimolink://pair?c=";

// Which way a sealed frame travels; the nonce's first byte is the direction + 1, so the two
// directions never share a nonce under the one key.
enum class NonceDirection : quint8 { toServer = 0, toPeer = 1 };

// The 4-byte big-endian payload length, then the payload.
QByteArray lengthPrefixedFrame(const QByteArray& payload);

QByteArray counterNonce(quint64 counter, NonceDirection direction);

// Peer nonce first, then the server's.
QByteArray saltData(const QByteArray& peerNonce, const QByteArray& serverNonce);

// HKDF-SHA256 to 32 bytes; info is used as its UTF-8 bytes.
QByteArray deriveRemoteKey(const QByteArray& secret, const QByteArray& salt, QStringView info);

// Throws vimo::Error when the system's generator fails: nothing may be made from weak bytes.
QByteArray randomBytes(RandomSource& random, qsizetype count);

// 8 characters from "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"; throws like randomBytes.
QString makePairingCode(RandomSource& random);
QString pairingLink(const QString& code);

// A sealed box: the 12-byte nonce, the ciphertext, the 16-byte tag. Sealing throws vimo::Error
// for a key that is not 32 bytes or a nonce that is not 12.
QByteArray sealRemoteBox(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext);
// The plaintext of a box that carries exactly expectedNonce and opens under key; nothing otherwise.
std::optional<QByteArray> openRemoteBox(const QByteArray& key, const QByteArray& expectedNonce, const QByteArray& box);

} // namespace vimo
