// The crypto file against published test vectors and its comparison's edge cases.
#include "core/crypto.h"

#include <QtTest>

class TstCrypto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constant_time_equal_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("token-1") << QByteArray("token-1") << true;
        // A null QByteArray and an empty one count as equal.
        QTest::newRow("both empty") << QByteArray() << QByteArray("") << true;
        QTest::newRow("last byte") << QByteArray("token-1") << QByteArray("token-2") << false;
        QTest::newRow("first byte") << QByteArray("xoken-1") << QByteArray("token-1") << false;
        QTest::newRow("prefix") << QByteArray("token") << QByteArray("token-1") << false;
        QTest::newRow("empty against some") << QByteArray() << QByteArray("a") << false;
        // The two values differ only after an embedded zero byte, so the comparison must use the
        // full length and not stop at the first zero.
        QTest::newRow("embedded zero") << QByteArray("a\0b", 3) << QByteArray("a\0c", 3) << false;
    }
    void constant_time_equal() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        // Each pair is checked in both orders, so a difference in length is caught whichever side
        // is shorter.
        QCOMPARE(::constant_time_equal(a, b), equal);
        QCOMPARE(::constant_time_equal(b, a), equal);
    }

    void random_bytes_are_fresh() {
        // Zero bytes requested gives an empty array.
        QCOMPARE(random_bytes(0), QByteArray());
        const QByteArray a = random_bytes(32);
        QCOMPARE(a.size(), 32);
        // Two draws of 32 bytes must differ, and neither may be all zeros.
        QVERIFY(a != random_bytes(32));
        QVERIFY(a != QByteArray(32, '\0'));
    }

    // RFC 4231 test case 2 and RFC 7914 (PBKDF2-HMAC-SHA256, "passwd"/"salt", 1 round).
    void published_vectors() {
        QCOMPARE(hmac_sha256("Jefe", "what do ya want for nothing?").toHex(),
                 QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
        QCOMPARE(pbkdf2_sha256("passwd", "salt", 1, 16).toHex(),
                 QByteArray("55ac046e56e3089fec1691c22544b605"));
    }

    void sealed_text_opens_only_unchanged() {
        // A 32-byte key gives AES-256. The nonce length comes from AES_GCM_NONCE_BYTES.
        const QByteArray key(32, 'k');
        const QByteArray nonce(AES_GCM_NONCE_BYTES, 'n');
        const QByteArray sealed = aes256_gcm_seal(key, nonce, "村委会");
        // The sealed form is the ciphertext plus the tag only. The nonce is not stored in it, so
        // opening needs the same nonce.
        QCOMPARE(sealed.size(), QByteArray("村委会").size() + AES_GCM_TAG_BYTES);
        QCOMPARE(aes256_gcm_open(key, nonce, sealed), std::optional<QByteArray>("村委会"));
        QByteArray bad = sealed;
        // Flipping one bit of the first byte must make opening fail, as must a different nonce
        // below.
        bad[0] = char(bad[0] ^ 1);
        QVERIFY(!aes256_gcm_open(key, nonce, bad));
        QVERIFY(!aes256_gcm_open(key, QByteArray(AES_GCM_NONCE_BYTES, 'm'), sealed));
        // A 16-byte key is refused, and seal returns an empty array.
        QVERIFY(aes256_gcm_seal(key.left(16), nonce, "x").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCrypto)
#include "tst_crypto.moc"
