// The assistant's security settings as stored and read back, and masking per value.
#include "assistant/security_manager.h"
#include "core/sqlite_db.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

// Checks how SecurityManager and the free functions masking_enabled_now, shown_idcard and
// shown_phone read the ai_security_config table in a scratch SQLite file. Each test function gets
// a new TestDataDir from init and loses it in cleanup, so each one starts with no table at all.
// The store and stored helpers write and read that table directly, beside the code under test, to
// set up switches and check what save_config wrote. The data-driven cases trace, value by value,
// how a stored switch is parsed and how long an ID or phone number must be before it is masked.
class TstSecurityManager : public QObject {
    Q_OBJECT

    TestDataDir* m_env = nullptr;

    // Creates the table on demand so a switch can be set before any SecurityManager has written
    // one; INSERT OR REPLACE on the primary key overwrites an earlier value for the same key.
    void store(const QString& key, const QString& value) {
        SqliteConnection conn(m_env->db_path());
        conn.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS ai_security_config "
                           "(config_key TEXT PRIMARY KEY, config_value TEXT)"));
        conn.exec(QStringLiteral("INSERT OR REPLACE INTO ai_security_config VALUES (?, ?)"),
                  {key, value});
    }
    // Returns an empty QString when the key has no row, because scalar's result then converts to
    // an empty string.
    QString stored(const QString& key) {
        SqliteConnection conn(m_env->db_path());
        return conn
            .scalar(QStringLiteral("SELECT config_value FROM ai_security_config WHERE "
                                   "config_key = ?"),
                    {key})
            .toString();
    }

private slots:
    // The data folder is created here so the SQLite file at db_path can be opened by the code
    // under test.
    void init() {
        m_env = new TestDataDir;
        QDir().mkpath(m_env->data_dir());
    }
    void cleanup() {
        delete m_env;
        m_env = nullptr;
    }

    // With no table, every setting falls back to its strictest default: masking on, read-only on,
    // and the full permission list allowed.
    void defaults_without_table() {
        const SecurityManager manager(m_env->db_path());
        QVERIFY(manager.mask_enabled());
        QVERIFY(manager.read_only());
        QCOMPARE(manager.allowed_tables(), ai_permission_table_names());
        QCOMPARE(ai_permission_table_names().size(), 37);
        QVERIFY(masking_enabled_now(m_env->db_path()));
    }

    // The settings page and the chat read a stored switch alike.
    void stored_switch_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        // The cases show that "0", "off", "false" and "no" turn a switch off regardless of case
        // and surrounding spaces, while "1", any other text and the empty string leave it on.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("OFF") << "OFF" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("no") << " no " << false;
        QTest::newRow("unknown keeps masking") << "yes please" << true;
        QTest::newRow("empty keeps masking") << "" << true;
    }
    // The same value is written to both keys, so mask_enabled and read_only, and the free
    // masking_enabled_now, must agree for every row.
    void stored_switch() {
        QFETCH(QString, value);
        QFETCH(bool, on);
        store(QStringLiteral("mask_enabled"), value);
        store(QStringLiteral("read_only"), value);
        const SecurityManager manager(m_env->db_path());
        QCOMPARE(manager.mask_enabled(), on);
        QCOMPARE(manager.read_only(), on);
        QCOMPARE(masking_enabled_now(m_env->db_path()), on);
    }

    void save_and_reload() {
        SecurityManager manager(m_env->db_path());
        // Arguments are the allowed tables, then the mask switch, then the read-only switch: false
        // is stored as "0" and true as "1", and the table list is joined with commas.
        QVERIFY(manager.save_config({QStringLiteral("party_member"), QStringLiteral("disabled")},
                                    false, true));
        QCOMPARE(stored(QStringLiteral("allowed_tables")), QStringLiteral("party_member,disabled"));
        QCOMPARE(stored(QStringLiteral("mask_enabled")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("read_only")), QStringLiteral("1"));
        const SecurityManager again(m_env->db_path());
        QVERIFY(!again.mask_enabled());
        QCOMPARE(again.allowed_tables(),
                 (QStringList{QStringLiteral("party_member"), QStringLiteral("disabled")}));
        QVERIFY(!masking_enabled_now(m_env->db_path()));

        // Every table ticked is stored as "every table".
        QVERIFY(manager.save_config(ai_permission_table_names(), true, false));
        // Saving the complete permission list stores an empty string, and an empty string reads
        // back as every table again.
        QCOMPARE(stored(QStringLiteral("allowed_tables")), QString());
        QCOMPARE(SecurityManager(m_env->db_path()).allowed_tables(), ai_permission_table_names());
        // save_config also updates the object it was called on, not just the database.
        QVERIFY(!manager.read_only());
    }

    // A failed save keeps what was loaded (here the settings are a view nobody can write).
    void failed_save_keeps_values() {
        {
            SqliteConnection conn(m_env->db_path());
            conn.exec(
                QStringLiteral("CREATE VIEW ai_security_config AS SELECT 'mask_enabled' "
                               "AS config_key, '0' AS config_value"));
        }
        // The view supplies mask_enabled as "0" but no read_only row, so read_only falls back to
        // its default of true.
        SecurityManager manager(m_env->db_path());
        QVERIFY(!manager.mask_enabled());
        // Writing into a view fails, so save_config returns false and the manager keeps the loaded
        // values instead of the ones passed in.
        QVERIFY(!manager.save_config({}, true, false));
        QVERIFY(!manager.mask_enabled());
        QVERIFY(manager.read_only());
    }

    void masking_data() {
        QTest::addColumn<QString>("idcard");
        QTest::addColumn<QString>("masked_idcard");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("masked_phone");
        // An ID keeps its first 6 and last 4 characters around four asterisks, and a phone keeps
        // its first 3 and last 4.
        QTest::newRow("full") << "110101199003071234"
                              << "110101****1234"
                              << "13800138000"
                              << "138****8000";
        // At 10 ID characters the kept 6 and 4 already cover the whole value, so nothing is hidden
        // but the asterisks are still inserted; the 7-character phone behaves the same with 3 and
        // 4.
        QTest::newRow("shortest masked") << "1101011990"
                                         << "110101****1990"
                                         << "8888123"
                                         << "888****8123";
        // One character shorter than those minimums, 9 for an ID and 6 for a phone, the value
        // comes back unchanged.
        QTest::newRow("too short") << "110101199"
                                   << "110101199"
                                   << "888812"
                                   << "888812";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void masking() {
        QFETCH(QString, idcard);
        QFETCH(QString, masked_idcard);
        QFETCH(QString, phone);
        QFETCH(QString, masked_phone);
        // shown_idcard and shown_phone take the database path and consult the switch on each call,
        // so no manager object is needed.
        QCOMPARE(shown_idcard(idcard, m_env->db_path()), masked_idcard);
        QCOMPARE(shown_phone(phone, m_env->db_path()), masked_phone);
        // Read per value: switched off, the next value is shown whole.
        store(QStringLiteral("mask_enabled"), QStringLiteral("off"));
        // Switching masking off through the database takes effect on the very next call, without
        // any cached state to reset.
        QCOMPARE(shown_idcard(idcard, m_env->db_path()), idcard);
        QCOMPARE(shown_phone(phone, m_env->db_path()), phone);
    }
};

QTEST_GUILESS_MAIN(TstSecurityManager)
#include "tst_security_manager.moc"
