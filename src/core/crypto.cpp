/*
 * Wraps OpenSSL's constant-time comparison, random generator, PBKDF2, HMAC and AES-256-GCM so
 * callers work only with QByteArray. The two bytes() overloads reinterpret a byte array's storage
 * as the unsigned-char pointers OpenSSL expects. Failures come back as an empty array or nullopt,
 * except a failing random generator, which throws CryptoError. Sealing writes the cipher text and
 * then the tag into one buffer, and opening splits that same layout apart again.
 */
#include "core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace {
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}
unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}
}  // namespace

bool constant_time_equal(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        // Still spend the comparison, so that the length is all that shows.
        CRYPTO_memcmp(a.constData(), a.constData(), size_t(a.size()));
        return false;
    }
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray random_bytes(int count) {
    QByteArray out(count, '\0');
    // For a count of 0 the generator is not called and an empty array comes back.
    if (count > 0 && RAND_bytes(bytes(out), count) != 1) throw CryptoError("系统随机数生成失败");
    return out;
}

QByteArray pbkdf2_sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                         int length) {
    QByteArray out(length, '\0');
    // OpenSSL returns 1 on success; any other result gives an empty array rather than a partly
    // written key.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt), int(salt.size()),
                          iterations, EVP_sha256(), length, bytes(out)) != 1)
        return {};
    return out;
}

QByteArray hmac_sha256(const QByteArray& key, const QByteArray& message) {
    // The buffer starts at the largest digest OpenSSL can produce and is cut to the length HMAC
    // reports, which is 32 for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(message),
              size_t(message.size()), bytes(digest), &length))
        return {};
    digest.truncate(int(length));
    return digest;
}

QByteArray aes256_gcm_seal(const QByteArray& key, const QByteArray& nonce,
                           const QByteArray& plain) {
    if (key.size() != 32 || nonce.size() != AES_GCM_NONCE_BYTES) return {};
    // The output is the plain size plus 16. For example, a 10-byte secret seals to 26 bytes, with
    // the cipher text at 0..9 and the tag at 10..25. GCM adds no padding, so Update writes all the
    // plain bytes.
    QByteArray cipher(plain.size() + AES_GCM_TAG_BYTES, '\0');
    const CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int tail = 0;
    // Each step runs only when the previous one succeeded. The tag is read only after Final and is
    // stored directly behind the cipher text.
    const bool ok =
        ctx &&
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), bytes(cipher), &len, bytes(plain), int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + len, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, AES_GCM_TAG_BYTES,
                            bytes(cipher) + plain.size()) == 1;
    return ok ? cipher : QByteArray();
}

std::optional<QByteArray> aes256_gcm_open(const QByteArray& key, const QByteArray& nonce,
                                          const QByteArray& cipher_and_tag) {
    if (key.size() != 32 || nonce.size() != AES_GCM_NONCE_BYTES ||
        cipher_and_tag.size() < AES_GCM_TAG_BYTES)
        return std::nullopt;
    // The last 16 bytes are the tag; for example, 26 input bytes leave 10 bytes of cipher text to
    // decrypt.
    const int cipher_size = int(cipher_and_tag.size()) - AES_GCM_TAG_BYTES;
    QByteArray tag = cipher_and_tag.right(AES_GCM_TAG_BYTES);
    QByteArray plain(cipher_size, '\0');
    const CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int tail = 0;
    // The expected tag has to be set before DecryptFinal, which is where GCM checks it. A mismatch
    // fails Final, and the decrypted bytes are then discarded.
    const bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(cipher_and_tag), cipher_size) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, AES_GCM_TAG_BYTES, bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &tail) == 1;
    if (!ok) return std::nullopt;
    return plain;
}
