#pragma once
// Stored password form: "pbkdf2$<iterations>$<salt hex>$<PBKDF2-HMAC-SHA256 hex>".

#include <QString>

constexpr int PASSWORD_HASH_ITERATIONS = 100000;

// A fresh salt each time. Throws CryptoError when the system cannot give random bytes, so
// that no account is ever stored with a predictable salt.
QString hash_password(const QString& password);
bool is_hashed_password(const QString& value);
// Checks a typed password against a stored hashed or legacy plain value in constant time.
bool verify_password(const QString& stored, const QString& typed);
