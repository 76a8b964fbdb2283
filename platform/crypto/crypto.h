#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vimo::crypto {

inline constexpr qsizetype kChaChaKeySize = 32;
inline constexpr qsizetype kChaChaNonceSize = 12;
inline constexpr qsizetype kPoly1305TagSize = 16;

// HKDF with SHA-256 (RFC 5869). Throws vimo::Error when the library refuses.
QByteArray hkdfSha256(QByteArrayView secret, QByteArrayView salt, QByteArrayView info, qsizetype length);

// ChaCha20-Poly1305 (RFC 8439) without associated data. seal gives the ciphertext followed by the
// 16-byte tag and throws vimo::Error for a key or nonce of the wrong size; open gives nothing unless
// the tag matches.
QByteArray chaCha20Poly1305Seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext);
std::optional<QByteArray> chaCha20Poly1305Open(QByteArrayView key, QByteArrayView nonce, QByteArrayView sealed);

} // namespace vimo::crypto
