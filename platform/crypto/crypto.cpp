#include "platform/crypto/crypto.h"

#include "platform/core/error.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

namespace vimo::crypto {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using KdfContext = std::unique_ptr<EVP_KDF_CTX, KdfContextFree>;

// Fetched once: an implicit fetch on every message would cost more than the cipher itself.
const EVP_CIPHER* chaCha20Poly1305()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}

const EVP_KDF* hkdf()
{
    static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return kdf;
}

const unsigned char* bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

unsigned char* bytes(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

// OpenSSL wants non-const pointers in its parameter lists even where it only reads.
void* mutableData(QByteArrayView view)
{
    return const_cast<char*>(view.data());
}

// One context per thread and direction, set up once and only re-keyed per message: a fresh
// context per message costs more than the cipher on a short message. Every use starts with a
// full key and nonce, so nothing of an earlier message carries over.
EVP_CIPHER_CTX* startCipher(QByteArrayView key, QByteArrayView nonce, bool encrypt)
{
    if (key.size() != kChaChaKeySize || nonce.size() != kChaChaNonceSize || !chaCha20Poly1305())
        return nullptr;
    thread_local CipherContext contexts[2];
    CipherContext& context = contexts[encrypt ? 1 : 0];
    if (!context) {
        context.reset(EVP_CIPHER_CTX_new());
        if (!context
            || EVP_CipherInit_ex2(context.get(), chaCha20Poly1305(), nullptr, nullptr, encrypt ? 1 : 0, nullptr) != 1) {
            context.reset();
            return nullptr;
        }
    }
    if (EVP_CipherInit_ex2(context.get(), nullptr, bytes(key), bytes(nonce), encrypt ? 1 : 0, nullptr) != 1)
        return nullptr;
    return context.get();
}

} // namespace

QByteArray hkdfSha256(QByteArrayView secret, QByteArrayView salt, QByteArrayView info, qsizetype length)
{
    KdfContext context(hkdf() ? EVP_KDF_CTX_new(const_cast<EVP_KDF*>(hkdf())) : nullptr);
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mutableData(secret), size_t(secret.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, mutableData(salt), size_t(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, mutableData(info), size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray key(length, Qt::Uninitialized);
    if (!context || EVP_KDF_derive(context.get(), bytes(key), size_t(key.size()), parameters) != 1)
        throw Error(QStringLiteral("The key could not be derived."));
    return key;
}

QByteArray chaCha20Poly1305Seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext)
{
    EVP_CIPHER_CTX* const context = startCipher(key, nonce, true);
    QByteArray sealed(plaintext.size() + kPoly1305TagSize, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_CipherUpdate(context, bytes(sealed), &written, bytes(plaintext), int(plaintext.size())) != 1
        || EVP_CipherFinal_ex(context, bytes(sealed) + written, &finalWritten) != 1
        || written + finalWritten != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, int(kPoly1305TagSize), bytes(sealed) + plaintext.size())
            != 1)
        throw Error(QStringLiteral("The message could not be sealed."));
    return sealed;
}

std::optional<QByteArray> chaCha20Poly1305Open(QByteArrayView key, QByteArrayView nonce, QByteArrayView sealed)
{
    if (sealed.size() < kPoly1305TagSize)
        return std::nullopt;
    EVP_CIPHER_CTX* const context = startCipher(key, nonce, false);
    const QByteArrayView ciphertext = sealed.first(sealed.size() - kPoly1305TagSize);
    const QByteArrayView tag = sealed.last(kPoly1305TagSize);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, int(kPoly1305TagSize), mutableData(tag)) != 1
        || EVP_CipherUpdate(context, bytes(plaintext), &written, bytes(ciphertext), int(ciphertext.size())) != 1
        || EVP_CipherFinal_ex(context, bytes(plaintext) + written, &finalWritten) != 1)
        return std::nullopt;
    return plaintext;
}

} // namespace vimo::crypto
