// Stored password form and its check.
#include "core/password_hash.h"

#include <QtTest>

namespace {
// Made with Python's hashlib.pbkdf2_hmac('sha256', '密码123', salt, 100000).
const QString KNOWN_HASH =
    "pbkdf2$100000$00112233445566778899aabbccddeeff$"
    "341412a38b3d3e455d975557c54747d22b5e0396362c6f3187f534e01d450c8e";
}  // namespace

class TstPassword : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The stored form is "pbkdf2$100000$" plus 32 hex of salt, "$" and 64 hex of digest. That
    // makes 7 + 7 + 32 + 1 + 64 = 111 characters, the size checked below.
    void new_hash_has_the_stored_form() {
        const QString hash = hash_password("密码123");
        QCOMPARE(hash.size(), 111);
        QVERIFY(QRegularExpression("^pbkdf2\\$100000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$")
                    .match(hash)
                    .hasMatch());
        QVERIFY(is_hashed_password(hash));
        QVERIFY(hash != hash_password("密码123"));  // fresh salt each time
        QVERIFY(verify_password(hash, "密码123"));
        QVERIFY(!verify_password(hash, "密码124"));
        // An empty typed password never matches a real hash.
        QVERIFY(!verify_password(hash, ""));
    }

    // Data-driven: runs once for each row of verify_cases_data, with the stored text, the typed
    // password and the expected result.
    void verify_cases() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, expected);
        QCOMPARE(verify_password(stored, typed), expected);
    }
    void verify_cases_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("expected");
        QTest::newRow("known hash") << KNOWN_HASH << "密码123" << true;
        QTest::newRow("known hash, wrong") << KNOWN_HASH << "密码12" << false;
        // A stored value that is not in the hashed form is compared as plain text, which is what
        // both legacy rows expect.
        QTest::newRow("legacy plain") << "admin123"
                                      << "admin123" << true;
        QTest::newRow("legacy plain, wrong") << "admin123"
                                             << "admin12" << false;
        // Each malformed hashed form gives false: an extra or missing part, non-numeric
        // iterations, a non-hex salt or an empty digest.
        QTest::newRow("five parts") << KNOWN_HASH + "$00"
                                    << "密码123" << false;
        QTest::newRow("three parts") << "pbkdf2$100000$abcd"
                                     << "密码123" << false;
        QTest::newRow("iterations not a number")
            << QString(KNOWN_HASH).replace("100000", "lots") << "密码123" << false;
        QTest::newRow("salt not hex")
            << QString(KNOWN_HASH).replace("0011", "zz11") << "密码123" << false;
        QTest::newRow("empty digest") << "pbkdf2$100000$0011$"
                                      << "" << false;
    }

    void hashed_form_recognition() {
        QVERIFY(is_hashed_password(KNOWN_HASH));
        QVERIFY(!is_hashed_password("pbkdf2$short"));
        QVERIFY(!is_hashed_password(""));
        // Length alone does not make a hash: a plain text of 100 letters is not recognised as one.
        QVERIFY(!is_hashed_password(QString(100, 'a')));
    }
};

// Nothing here needs widgets, so the tests run under a core application.
QTEST_GUILESS_MAIN(TstPassword)
#include "tst_password.moc"
