#pragma once
// Every use of OpenSSL's crypto library: comparison of secrets, random bytes, password
// derivation, HMAC and the sealing of stored secrets. Nothing else includes OpenSSL.

#include <QByteArray>
#include <optional>
#include <stdexcept>

// A failure of the system's random generator: the caller gets an error, never a predictable
// value such as an all-zero salt.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compares two secrets, hashes or tokens in constant time: for equal lengths the time does
// not depend on where they differ; only a difference in length shows.
bool constant_time_equal(const QByteArray& a, const QByteArray& b);

// COUNT bytes from the system's cryptographic generator. Throws CryptoError when it fails.
QByteArray random_bytes(int count);

// PBKDF2-HMAC-SHA256; empty when OpenSSL refuses the parameters.
QByteArray pbkdf2_sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                         int length);
// HMAC-SHA256 of message keyed with key (32 bytes).
QByteArray hmac_sha256(const QByteArray& key, const QByteArray& message);

// AES-256-GCM with a 32-byte key and a 12-byte nonce: the cipher text followed by the 16-byte
// tag; empty on failure.
QByteArray aes256_gcm_seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain);
// The plain text, or nullopt when the tag does not match (tampered, wrong key) or on failure.
std::optional<QByteArray> aes256_gcm_open(const QByteArray& key, const QByteArray& nonce,
                                          const QByteArray& cipher_and_tag);
constexpr int AES_GCM_NONCE_BYTES = 12;
constexpr int AES_GCM_TAG_BYTES = 16;
