/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 into a "pbkdf2$" text form that carries the iteration
 * count, the salt and the digest. verify_password checks a typed password against that form, or
 * against a legacy plain value.
 */
#include "core/password_hash.h"

#include "core/crypto.h"

#include <QByteArray>
#include <QStringList>

namespace {
constexpr int SALT_BYTES = 16;
constexpr int DIGEST_BYTES = 32;

// Accepts only non-empty, even-length text of hex digits in either case, so that each pair of
// digits decodes to one whole byte.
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
    const QByteArray salt = random_bytes(SALT_BYTES);
    const QByteArray digest =
        pbkdf2_sha256(password.toUtf8(), salt, PASSWORD_HASH_ITERATIONS, DIGEST_BYTES);
    if (digest.isEmpty()) throw CryptoError("密码加密失败");
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(PASSWORD_HASH_ITERATIONS)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

bool is_hashed_password(const QString& value) {
    // A value from hash_password is 111 characters long: 7 for the prefix, 6 for 100000, 2
    // separators, 32 hex digits of salt and 64 of digest.
    return value.startsWith(QStringLiteral("pbkdf2$")) && value.size() > 80;
}

bool verify_password(const QString& stored, const QString& typed) {
    if (stored.startsWith(QStringLiteral("pbkdf2$"))) {
        const QStringList parts = stored.split(QLatin1Char('$'));
        // A form with more or fewer than four parts is a mismatch, not an error.
        if (parts.size() != 4) return false;
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations <= 0 || !is_lower_hex(parts[2]) || !is_lower_hex(parts[3]))
            return false;
        const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
        const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
        // The derived length follows the stored digest, so a stored value whose digest has another
        // length is still compared like for like.
        const QByteArray actual =
            pbkdf2_sha256(typed.toUtf8(), salt, iterations, int(expected.size()));
        return !actual.isEmpty() && constant_time_equal(actual, expected);
    }
    // Any stored value without the prefix is compared as plain text.
    return constant_time_equal(stored.toUtf8(), typed.toUtf8());
}
