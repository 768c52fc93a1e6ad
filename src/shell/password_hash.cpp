/*
 * Hashes and checks passwords with PBKDF2-HMAC-SHA256 from OpenSSL. hash_password draws a 16-byte
 * random salt and stores the iteration count, the salt and a 32-byte digest as text in the form
 * pbkdf2$iterations$salthex$digesthex. verify_password parses that form, recomputes the digest
 * with the stored salt and iteration count, and compares the two in constant time. A stored value
 * without the pbkdf2$ prefix is compared directly with the typed text.
 */
#include "shell/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace {
constexpr int SALT_BYTES = 16;
constexpr int DIGEST_BYTES = 32;

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    QByteArray out(length, '\0');
    // PKCS5_PBKDF2_HMAC returns 1 on success; on any other result an empty array is returned,
    // which verify_password treats as a mismatch.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

bool equal_constant_time(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        // Still spend the comparison so that the length is all that leaks.
        CRYPTO_memcmp(a.constData(), a.constData(), size_t(a.size()));
        return false;
    }
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Accepts non-empty text of even length made only of digits and the letters a to f in either case,
// so fromHex below always sees whole bytes.
bool is_lower_hex(const QString& text) {
    if (text.isEmpty() || text.size() % 2) return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}
}  // namespace

QString hash_password(const QString& password) {
    QByteArray salt(SALT_BYTES, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SALT_BYTES);
    const QByteArray digest =
        pbkdf2(password.toUtf8(), salt, PASSWORD_HASH_ITERATIONS, DIGEST_BYTES);
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(PASSWORD_HASH_ITERATIONS)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

bool is_hashed_password(const QString& value) {
    // A value from hash_password is 105 characters plus the digits of the iteration count: 7 for
    // pbkdf2$, two separators, 32 salt and 64 digest hex digits. That is well above 80.
    return value.startsWith(QStringLiteral("pbkdf2$")) && value.size() > 80;
}

bool verify_password(const QString& stored, const QString& typed) {
    if (stored.startsWith(QStringLiteral("pbkdf2$"))) {
        const QStringList parts = stored.split(QLatin1Char('$'));
        if (parts.size() != 4) return false;
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations <= 0 || !is_lower_hex(parts[2]) || !is_lower_hex(parts[3]))
            return false;
        const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
        const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
        // The digest length comes from the stored hex, so 64 hex digits give 32 bytes, and the
        // recomputed digest has the same size as the expected one.
        const QByteArray actual = pbkdf2(typed.toUtf8(), salt, iterations, int(expected.size()));
        return !actual.isEmpty() && equal_constant_time(actual, expected);
    }
    return equal_constant_time(stored.toUtf8(), typed.toUtf8());
}
