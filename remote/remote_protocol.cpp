#include "remote/remote_protocol.h"

#include "platform/core/error.h"
#include "platform/crypto/crypto.h"
#include "platform/crypto/random_source.h"

#include <QtEndian>

#include <array>

namespace vimo {
namespace {

constexpr std::string_view kPairingAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
static_assert(kPairingAlphabet.size() == 32, "a byte must map uniformly onto the alphabet");

} // namespace

QByteArray lengthPrefixedFrame(const QByteArray& payload)
{
    QByteArray frame(kFramePrefixSize + payload.size(), Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    std::copy(payload.cbegin(), payload.cend(), frame.begin() + kFramePrefixSize);
    return frame;
}

QByteArray counterNonce(quint64 counter, NonceDirection direction)
{
    QByteArray nonce(kBoxNonceSize, '\0');
    nonce[0] = char(quint8(direction) + 1);
    qToBigEndian(counter, nonce.data() + 4);
    return nonce;
}

QByteArray saltData(const QByteArray& peerNonce, const QByteArray& serverNonce)
{
    return peerNonce + serverNonce;
}

QByteArray deriveRemoteKey(const QByteArray& secret, const QByteArray& salt, QStringView info)
{
    return crypto::hkdfSha256(secret, salt, info.toUtf8(), kRemoteKeySize);
}

QByteArray randomBytes(RandomSource& random, qsizetype count)
{
    QByteArray bytes = random.bytes(count);
    if (bytes.size() != count)
        throw Error(QStringLiteral("The system's random generator gave too few bytes."));
    return bytes;
}

QString makePairingCode(RandomSource& random)
{
    const QByteArray draws = randomBytes(random, kPairingCodeLength);
    QString code;
    code.reserve(kPairingCodeLength);
    for (const char draw : draws)
        code.append(QLatin1Char(kPairingAlphabet[quint8(draw) % kPairingAlphabet.size()]));
    return code;
}

QString pairingLink(const QString& code)
{
    return QString::fromUtf16(kPairingLinkPrefix) + code;
}

QByteArray sealRemoteBox(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext)
{
    return nonce + crypto::chaCha20Poly1305Seal(key, nonce, plaintext);
}

std::optional<QByteArray> openRemoteBox(const QByteArray& key, const QByteArray& expectedNonce, const QByteArray& box)
{
    if (box.size() < kBoxNonceSize + kBoxTagSize || !box.startsWith(expectedNonce)
        || expectedNonce.size() != kBoxNonceSize)
        return std::nullopt;
    return crypto::chaCha20Poly1305Open(
        key, QByteArrayView(box).first(kBoxNonceSize), QByteArrayView(box).sliced(kBoxNonceSize));
}

} // namespace vimo
