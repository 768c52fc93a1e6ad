// The start-up sequence: schema creation, column additions, seeds and the whole-file migration.
#include "core/config_store.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/migration.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "support/test_env.h"

#include <QtTest>
#include <memory>

namespace {
// Opens its own connection per call and returns the table's column names in their stored order,
// which the order checks compare exactly.
QStringList columns_of(const QString& db, const QString& table) {
    SqliteConnection conn(db);
    return table_columns(conn, table);
}

QString config_value(const QString& db, const QString& key) {
    return query_scalar(db, "SELECT value FROM sys_config WHERE key=?", {key}).toString();
}

// Everything a start could change: the schema text and every row of every table.
QString dump_database(const QString& db) {
    // Ordering by type then name gives the same dump for the same contents, and since sql holds
    // each CREATE statement, an added column or index shows up as well as any changed row.
    SqliteConnection conn(db);
    QString dump;
    for (const DbRow& table :
         conn.query("SELECT name, sql, type FROM sqlite_master ORDER BY type, name")) {
        dump += table.text(1) + "\n";
        if (table.text(2) != "table") continue;  // indexes and triggers hold no rows
        // Table names come from sqlite_master, so they are quoted rather than pasted in bare.
        const auto rows = conn.query("SELECT * FROM " + quote_identifier(table.text(0)));
        for (const DbRow& row : rows) {
            QStringList cells;
            // NULL is spelled out so a missing value and an empty string dump differently.
            for (const QVariant& v : row.values()) cells << (v.isNull() ? "NULL" : v.toString());
            dump += cells.join('|') + "\n";
        }
    }
    return dump;
}

// An old database with an account or not, and `rows` residents.
void make_database(const QString& path, bool with_account, int rows) {
    // Starts from no file so exec_sql builds the old layout from scratch: one config row, and
    // residents named r1 to rN from a recursive count.
    QFile::remove(path);
    // The final WHERE %1 > 0 matters for rows = 0: the recursive count yields i = 1 even then, and
    // without the filter one resident would be inserted.
    exec_sql(path,
             QString("CREATE TABLE sys_user (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT "
                     "UNIQUE, password TEXT, role TEXT);"
                     "CREATE TABLE resident (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);"
                     "CREATE TABLE sys_config (key TEXT PRIMARY KEY, value TEXT);"
                     "INSERT INTO sys_config VALUES ('sys_name', 'x');"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %1) "
                     "INSERT INTO resident (name) SELECT 'r' || i FROM n WHERE %1 > 0;")
                 .arg(rows));
    // The admin row is what makes the file read as having an account in the migration cases below.
    if (with_account)
        exec_sql(path,
                 "INSERT INTO sys_user (username, password, role) VALUES ('admin', 'p', 'admin')");
}

// setFileTime needs an open file, so it is opened read-write; the tests set times to order
// candidate databases by age and to check that a copy keeps its stamp.
void set_mtime(const QString& path, const QDateTime& when) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The distinct resident counts (7, 10, 300, 500) tell which source file ended up at a path.
qint64 resident_count(const QString& db) {
    return query_scalar(db, "SELECT COUNT(*) FROM resident").toLongLong();
}
}  // namespace

// Covers init_db on fresh, old, restarted and broken files, and migrate_database choosing, copying
// and backing up old databases.
class TstSchema : public QObject {
    Q_OBJECT
    // The old-database search looks in the program folder and beside it: a private one keeps
    // a village.db left in the build tree out of every case.
    std::unique_ptr<PrivateProgramDir> m_program;

private Q_SLOTS:
    // Qt Test calls init before and cleanup after every test function and every data row, so each
    // case gets a new private program folder.
    void init() { m_program = std::make_unique<PrivateProgramDir>(); }
    void cleanup() { m_program.reset(); }

    // On an empty data folder, init_db creates the fixed system tables plus every registry table,
    // seeds the name, developer and known_modules keys, and leaves no users and no enabled_modules
    // row, which reads as every module enabled.
    void first_start_creates_everything() {
        TestDataDir env;
        init_db();
        const QString db = env.db_path();
        QStringList expected_tables = {
            "sys_config",         "sys_log",          "sync_record",    "sys_update_log",
            "sys_user",           "pending_data",     "village_report", "financial_records",
            "cert_template",      "cert_record",      "column_config",  "custom_data",
            "custom_modules",     "menu_custom",      "dict_config",    "custom_forms",
            "custom_form_fields", "custom_form_data", "id_card_photos", "chat_history",
            "ai_security_config", "knowledge_docs"};
        expected_tables += registry_tables();
        SqliteConnection conn(db);
        for (const QString& table : expected_tables)
            QVERIFY2(table_exists(conn, table), qPrintable(table));
        QVERIFY(!table_exists(conn, "_write_test"));

        QCOMPARE(config_value(db, "sys_name"), QString("禾邻通"));
        QCOMPARE(config_value(db, "developer"), QString("砾舟软件开发工作室"));
        // value() would throw if the stored text did not parse as a list; the full registry list
        // marks every current module as known, which new_modules_are_enabled_once depends on.
        QCOMPARE(json_loads_list(config_value(db, "known_modules")).value(), module_names());
        QVERIFY(!conn.query_one("SELECT 1 FROM sys_config WHERE key='enabled_modules'"));
        QCOMPARE(conn.scalar("SELECT COUNT(*) FROM sys_user").toInt(), 0);
        QCOMPARE(conn.scalar("SELECT config_value FROM ai_security_config WHERE "
                             "config_key='mask_enabled'")
                     .toString(),
                 QString("1"));
        // The group column gets a column_config row for admin, labelled 所属村组, at order 9 and
        // hidden (visible 0).
        const auto group = conn.query_one(
            "SELECT user_name, display_name, order_index, visible, is_custom FROM column_config "
            "WHERE table_name='resident' AND column_key='group_id'");
        QVERIFY(group);
        QCOMPARE(group->text(0), QString("admin"));
        QCOMPARE(group->text(1), QString("所属村组"));
        QCOMPARE((*group)[2].toInt(), 9);
        QCOMPARE((*group)[3].toInt(), 0);
    }

    // Each row pins a created table's column order exactly, so reordering or inserting a column in
    // the schema breaks the matching row; moved_out_children, for one, has household_id between
    // sync_stamp and create_time.
    void column_order_of_created_tables() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        TestDataDir env;
        init_db();
        QCOMPARE(columns_of(env.db_path(), table), columns);
    }
    void column_order_of_created_tables_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("resident") << "resident"
                                  << QStringList({"id", "name", "idcard", "gender", "birth_date",
                                                  "phone", "house_no", "relation", "family_count",
                                                  "grid_worker", "group_id", "bank_name",
                                                  "bank_card", "owner", "sync_stamp", "create_time",
                                                  "update_time"});
        QTest::newRow("village_report")
            << "village_report"
            << QStringList({"id", "report_date", "title", "income_data", "expense_data",
                            "receipt_counts", "auditor", "reporter", "cashier", "created_at",
                            "updated_at", "report_rows", "income_total", "expense_total",
                            "bank_balance", "owner", "sync_stamp", "create_time", "update_time"});
        QTest::newRow("financial_records")
            << "financial_records"
            << QStringList({"id", "record_date", "category", "item_name", "amount", "handler",
                            "remark", "created_at", "owner", "sync_stamp", "create_time",
                            "update_time"});
        QTest::newRow("moved_out_children")
            << "moved_out_children"
            << QStringList({"id", "name", "gender", "phone", "current_address", "household_name",
                            "relation", "owner", "sync_stamp", "household_id", "create_time",
                            "update_time"});
        QTest::newRow("sys_log") << "sys_log"
                                 << QStringList({"id", "op_time", "op_user", "op_type", "op_desc",
                                                 "op_module", "op_ip", "synced", "source_user"});
    }

    // After user rows are added, a second init_db must leave schema text and every row identical,
    // so no seed, column_config row or config value may be written again once present.
    void second_start_changes_nothing() {
        TestDataDir env;
        init_db();
        exec_sql(env.db_path(),
                 "INSERT INTO sys_user (username, password, role) VALUES ('admin', 'x', 'admin');"
                 "INSERT INTO resident (name, grid_worker) VALUES ('张三', '李四');");
        const QString before = dump_database(env.db_path());
        init_db();
        QCOMPARE(dump_database(env.db_path()), before);
    }

    // Tables built with old, shorter layouts must gain the missing columns while keeping their
    // rows: new columns come after the old ones, take their defaults (synced 0, is_active 1,
    // parent_id 0, action submit, chunk_index 0) or stay NULL (op_module, gender, create_time,
    // update_time).
    void old_database_gains_columns_and_keeps_values() {
        TestDataDir env;
        exec_sql(env.db_path(),
                 "CREATE TABLE sys_config (key TEXT PRIMARY KEY, value TEXT);"
                 "CREATE TABLE sys_log (id INTEGER PRIMARY KEY AUTOINCREMENT, op_time TEXT, "
                 "op_user TEXT, op_type TEXT, op_desc TEXT);"
                 "INSERT INTO sys_log (op_time, op_user, op_type, op_desc) VALUES "
                 "('2020-01-01 00:00:00', 'admin', '登录', '旧日志');"
                 "CREATE TABLE sys_user (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT "
                 "UNIQUE, password TEXT, role TEXT);"
                 "INSERT INTO sys_user (username, password, role) VALUES ('admin', 'old', 'admin');"
                 "CREATE TABLE pending_data (id INTEGER PRIMARY KEY AUTOINCREMENT, table_name "
                 "TEXT, data_json TEXT, submit_user TEXT, submit_time TEXT, status TEXT DEFAULT "
                 "'pending', reason TEXT, conflict_info TEXT);"
                 "INSERT INTO pending_data (table_name, data_json) VALUES ('resident', '{}');"
                 "CREATE TABLE resident (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
                 "idcard TEXT);"
                 "INSERT INTO resident (name, idcard) VALUES ('张三', '110101199001011234');"
                 "CREATE TABLE knowledge_docs (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, "
                 "file_path TEXT, content TEXT, created_at TEXT);"
                 "INSERT INTO knowledge_docs (title, content) VALUES ('旧文档', '内容');");
        init_db();
        const QString db = env.db_path();
        SqliteConnection conn(db);
        const auto log =
            conn.query_one("SELECT op_desc, synced, op_module, source_user FROM sys_log");
        QCOMPARE(log->text(0), QString("旧日志"));
        QCOMPARE((*log)[1].toInt(), 0);
        QVERIFY((*log)[2].isNull());
        const auto user = conn.query_one("SELECT password, is_active, parent_id FROM sys_user");
        QCOMPARE(user->text(0), QString("old"));
        QCOMPARE((*user)[1].toInt(), 1);
        QCOMPARE((*user)[2].toInt(), 0);
        QCOMPARE(conn.scalar("SELECT action FROM pending_data").toString(), QString("submit"));
        const auto resident =
            conn.query_one("SELECT name, idcard, gender, create_time, update_time FROM resident");
        QCOMPARE(resident->text(0), QString("张三"));
        QCOMPARE(resident->text(1), QString("110101199001011234"));
        QVERIFY((*resident)[2].isNull() && (*resident)[3].isNull() && (*resident)[4].isNull());
        QCOMPARE(columns_of(db, "resident").mid(0, 3), QStringList({"id", "name", "idcard"}));
        QVERIFY(columns_of(db, "resident").contains("bank_card"));
        // knowledge_docs gains doc_name, doc_type and chunk_index, in that order, after its five
        // old columns.
        QCOMPARE(columns_of(db, "knowledge_docs"),
                 QStringList({"id", "title", "file_path", "content", "created_at", "doc_name",
                              "doc_type", "chunk_index"}));
        QCOMPARE(conn.scalar("SELECT chunk_index FROM knowledge_docs").toInt(), 0);
    }

    // known_modules records which modules existed at the last start; a registry module missing
    // from it counts as new and is appended to enabled_modules once. Here 党员管理 is new and joins
    // the end, while 居民信息, known but disabled, stays out.
    void new_modules_are_enabled_once() {
        TestDataDir env;
        init_db();
        QStringList known = module_names();
        known.removeAll("党员管理");
        QStringList enabled = known;
        enabled.removeAll("居民信息");  // disabled by the user
        QVERIFY(set_sys_config("known_modules", json_dumps_list(known)));
        QVERIFY(set_sys_config("enabled_modules", json_dumps_list(enabled)));
        init_db();
        QStringList expected = enabled;
        expected << "党员管理";
        QCOMPARE(get_sys_config("enabled_modules"), ConfigValue(json_dumps_list(expected)));
        // known_modules is rewritten to the full registry, so the next start treats 党员管理 as known.
        QCOMPARE(get_sys_config("known_modules"), ConfigValue(json_dumps_list(module_names())));

        // Disabled later by the user: stays disabled on the next start.
        expected.removeAll("党员管理");
        QVERIFY(set_sys_config("enabled_modules", json_dumps_list(expected)));
        init_db();
        // Because 党员管理 is now known, start-up leaves the user's choice alone.
        QCOMPARE(get_sys_config("enabled_modules"), ConfigValue(json_dumps_list(expected)));
    }

    // With no enabled_modules row every module is already on, so new modules only refresh
    // known_modules and no row is created.
    void new_modules_without_a_stored_list_create_no_row() {
        TestDataDir env;
        init_db();
        QVERIFY(set_sys_config("known_modules", "[\"居民信息\"]"));
        init_db();
        QVERIFY(!get_sys_config("enabled_modules").has_value());
        QCOMPARE(get_sys_config("known_modules"), ConfigValue(json_dumps_list(module_names())));
    }

    // Start-up swaps 农户档案 for 居户档案 in the system list, keeping its place; in sys_user it rewrites
    // 'a', whose list held only the old name, but leaves 'b', which already holds the new name,
    // the admin 'c', and the NULL of 'd' as they were.
    void legacy_module_name_is_replaced() {
        TestDataDir env;
        init_db();
        QVERIFY(set_sys_config("enabled_modules", "[\"农户档案\", \"居民信息\"]"));
        exec_sql(env.db_path(),
                 "INSERT INTO sys_user (username, role, enabled_modules) VALUES "
                 "('a', 'sub_user', '[\"农户档案\"]'), ('b', 'sub_user', '[\"农户档案\", "
                 "\"居户档案\"]'),"
                 "('c', 'admin', '[\"农户档案\"]'), ('d', 'sub_user', NULL)");
        init_db();
        QCOMPARE(get_sys_config("enabled_modules"), ConfigValue("[\"居户档案\", \"居民信息\"]"));
        const auto modules = [&](const QString& user) {
            return query_scalar(env.db_path(),
                                "SELECT enabled_modules FROM sys_user WHERE username=?", {user});
        };
        QCOMPARE(modules("a").toString(), QString("[\"居户档案\"]"));
        QCOMPARE(modules("b").toString(), QString("[\"农户档案\", \"居户档案\"]"));
        QCOMPARE(modules("c").toString(), QString("[\"农户档案\"]"));
        QVERIFY(modules("d").isNull());
    }

    // Start-up gives admin a resident group_id row one place after the smallest grid_worker index
    // across all users' resident rows and shifts the rows above that index; other tables are
    // untouched.
    void group_column_is_placed_after_grid_worker() {
        TestDataDir env;
        init_db();
        exec_sql(
            env.db_path(),
            "DELETE FROM column_config;"
            "INSERT INTO column_config (user_name, table_name, column_key, order_index) VALUES "
            "('admin', 'resident', 'name', 0), ('admin', 'resident', 'grid_worker', 8),"
            "('admin', 'resident', 'bank_name', 9), ('张三', 'resident', 'grid_worker', 5),"
            "('张三', 'resident', 'bank_card', 10), ('admin', 'student', 'name', 20)");
        init_db();
        const auto index_of = [&](const QString& user, const QString& table, const QString& key) {
            return query_scalar(env.db_path(),
                                "SELECT order_index FROM column_config WHERE user_name=? AND "
                                "table_name=? AND column_key=?",
                                {user, table, key})
                .toInt();
        };
        // Smallest grid_worker index is 5: every resident row above it moves up by one.
        QCOMPARE(index_of("admin", "resident", "group_id"), 6);
        // admin's grid_worker was 8, above 5, so it moves to 9 and no longer sits right before
        // group_id at 6.
        QCOMPARE(index_of("admin", "resident", "grid_worker"), 9);
        QCOMPARE(index_of("admin", "resident", "bank_name"), 10);
        // The second user's grid_worker is the minimum itself, not above it, so it stays at 5,
        // while that user's bank_card moves from 10 to 11.
        QCOMPARE(index_of("张三", "resident", "grid_worker"), 5);
        QCOMPARE(index_of("张三", "resident", "bank_card"), 11);
        QCOMPARE(index_of("admin", "resident", "name"), 0);
        // The student row is outside the resident table and keeps 20.
        QCOMPARE(index_of("admin", "student", "name"), 20);
        // Present for some user: never inserted or shifted again.
        const QString before = dump_database(env.db_path());
        init_db();
        QCOMPARE(dump_database(env.db_path()), before);
    }

    // Start-up deletes custom_modules rows whose name holds 测试 and menu_custom rows with 测试 in
    // either module_key or custom_name; '测试模块' and '我的测试' show that a leading and a trailing match
    // both go.
    void test_rows_of_custom_menus_are_removed() {
        TestDataDir env;
        init_db();
        exec_sql(
            env.db_path(),
            "INSERT INTO custom_modules (name, identifier) VALUES ('测试模块', 'a'), ('正式', 'b');"
            "INSERT INTO menu_custom (module_key, custom_name) VALUES ('x', '我的测试'),"
            "('测试key', 'y'), ('k', '保留');");
        init_db();
        QCOMPARE(
            query_scalar(env.db_path(), "SELECT group_concat(name) FROM custom_modules").toString(),
            QString("正式"));
        QCOMPARE(query_scalar(env.db_path(), "SELECT group_concat(custom_name) FROM menu_custom")
                     .toString(),
                 QString("保留"));
    }

    // A file of 4096 'x' bytes is not a SQLite database: init_db keeps it byte for byte as
    // .readonly_backup and builds a new, writable database carrying the seeded name.
    void unusable_database_is_kept_aside_and_replaced() {
        TestDataDir env;
        QDir().mkpath(env.data_dir());
        QFile garbage(env.db_path());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        init_db();
        QFile backup(env.db_path() + ".readonly_backup");
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), QByteArray(4096, 'x'));
        QVERIFY(check_db_writable(env.db_path()));
        QCOMPARE(config_value(env.db_path(), "sys_name"), QString("禾邻通"));
    }

    // A current database with an account and 300 residents is kept even though an old file beside
    // it holds 500: migrate_database returns false and makes no .empty_backup.
    void old_database_never_replaces_one_in_use() {
        TestDataDir env;
        make_database(env.root() + "/village.db", true, 500);
        make_database(env.db_path(), true, 300);
        QVERIFY(!migrate_database());
        QCOMPARE(resident_count(env.db_path()), 300);
        QVERIFY(!QFileInfo::exists(env.db_path() + ".empty_backup"));
    }

    // Without an account the current database counts as empty: init_db replaces it with the
    // 500-resident old file and keeps the 300-resident original as .empty_backup.
    void database_without_account_is_replaced_with_a_backup() {
        TestDataDir env;
        make_database(env.root() + "/village.db", true, 500);
        make_database(env.db_path(), false, 300);
        init_db();
        QCOMPARE(resident_count(env.db_path()), 500);
        QCOMPARE(resident_count(env.db_path() + ".empty_backup"), 300);
    }

    // A file that is not a database, or a damaged one, counts as empty as before and is kept
    // aside; an earlier backup of a former event is never overwritten.
    void unreadable_current_database_is_kept_aside_data() {
        // damage names the bytes to overwrite, empty for none; only the undamaged row is built
        // without an account, so the other two are empty only through their damage.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("earlier_backup");
        QTest::newRow("not a database") << "whole file" << false;
        QTest::newRow("damaged first page") << "first page" << false;
        QTest::newRow("no account, earlier backup kept") << "" << true;
    }
    void unreadable_current_database_is_kept_aside() {
        QFETCH(QString, damage);
        QFETCH(bool, earlier_backup);
        TestDataDir env;
        make_database(env.root() + "/village.db", true, 500);
        // The damaged files are built with an account, so only the overwrite can make them count
        // as empty.
        make_database(env.db_path(), !damage.isEmpty(), 300);
        if (!damage.isEmpty()) {
            QFile file(env.db_path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The first page holds the schema; its first 100 bytes are the file header.
            QVERIFY(file.seek(damage == "whole file" ? 0 : 100));
            // Overwrites up to offset 4096: from 0 the whole first 4096 bytes, from 100 the 3996
            // bytes after the header, so the header survives but the rest of the first page does
            // not.
            file.write(QByteArray(4096 - int(file.pos()), '\x5a'));
        }
        QFile original(env.db_path());
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Read after the damage, so the backup is compared with the exact bytes that were moved
        // aside.
        const QByteArray original_bytes = original.readAll();
        original.close();
        const QString backup = env.db_path() + ".empty_backup";
        // A backup from an earlier event already holds the name, so this one must go to
        // .empty_backup.1 and the first must keep its text.
        if (earlier_backup) {
            QFile first(backup);
            QVERIFY(first.open(QIODevice::WriteOnly));
            first.write("first event");
        }
        // true means the 500-resident old file now sits at the current path.
        QVERIFY(migrate_database());
        QCOMPARE(resident_count(env.db_path()), 500);
        QFile kept(earlier_backup ? backup + ".1" : backup);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original_bytes);
        if (earlier_backup) {
            QFile first(backup);
            QVERIFY(first.open(QIODevice::ReadOnly));
            QCOMPARE(first.readAll(), QByteArray("first event"));
        }
    }

    // Another connection (the sync server writing, say) holds the current database locked
    // past the busy timeout: it is not taken for empty, and the migration stops without
    // touching it.
    void locked_current_database_stops_the_migration() {
        TestDataDir env;
        make_database(env.root() + "/village.db", true, 500);
        make_database(env.db_path(), true, 300);
        {
            // The writer's exclusive transaction stays open until the end of this block.
            SqliteConnection writer(env.db_path());
            writer.exec_script("BEGIN EXCLUSIVE; INSERT INTO resident (name) VALUES ('new');");
            // database_accounts reports Busy rather than answering for a file it cannot read, and
            // migrate_database returns false on it.
            QCOMPARE(database_accounts(env.db_path()), AccountPresence::Busy);
            QVERIFY(!migrate_database());
        }
        // Still 300: the writer's uncommitted insert was not kept, and nothing was copied over the
        // file.
        QCOMPARE(resident_count(env.db_path()), 300);
        QVERIFY(!QFileInfo::exists(env.db_path() + ".empty_backup"));
        // With the writer gone, the same file reads as having an account.
        QCOMPARE(database_accounts(env.db_path()), AccountPresence::Present);
    }

    // With no current database, the old file in a subfolder named old is found and copied; the
    // copy's modification time matches the source's, three days back, within one second.
    void missing_database_is_copied_with_its_timestamp() {
        TestDataDir env;
        const QString old_db = env.root() + "/old/village.db";
        QDir().mkpath(env.root() + "/old");
        make_database(old_db, true, 7);
        const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
        set_mtime(old_db, stamp);
        QVERIFY(migrate_database());
        QCOMPARE(resident_count(env.db_path()), 7);
        QVERIFY(qAbs(QFileInfo(env.db_path()).lastModified().secsTo(stamp)) <= 1);
    }

    // choose_fullest_database prefers more data and falls back to the newer modification time on a
    // tie: with 10 residents each, b at one day old beats a at two; once a gains an 11th row, a
    // wins though older.
    void equal_counts_choose_the_newest() {
        TestDataDir env;
        const QString a = env.root() + "/a/village.db";
        const QString b = env.root() + "/b/village.db";
        QDir().mkpath(env.root() + "/a");
        QDir().mkpath(env.root() + "/b");
        make_database(a, true, 10);
        make_database(b, true, 10);
        exec_sql(b, "UPDATE resident SET name='from b'");
        set_mtime(a, QDateTime::currentDateTime().addDays(-2));
        set_mtime(b, QDateTime::currentDateTime().addDays(-1));
        QCOMPARE(choose_fullest_database({a, b}), QFileInfo(b).absoluteFilePath());
        exec_sql(a, "INSERT INTO resident (name) VALUES ('more')");
        // The insert bumped a's modification time, so it is set back to keep a the older file.
        set_mtime(a, QDateTime::currentDateTime().addDays(-2));
        QCOMPARE(choose_fullest_database({a, b}), QFileInfo(a).absoluteFilePath());
        // The search finds a in its subfolder and never lists the current database path.
        QVERIFY(helintong::_find_old_databases().contains(a));
        QVERIFY(!helintong::_find_old_databases().contains(env.db_path()));
    }

    // An account-less, resident-less file with sys_config emptied and a file that is not a
    // database both count as empty, so migrate_database returns false and creates no current
    // database.
    void nothing_to_migrate_from_empty_or_broken_files() {
        TestDataDir env;
        make_database(env.root() + "/village.db", false, 0);
        exec_sql(env.root() + "/village.db", "DELETE FROM sys_config");
        QDir().mkpath(env.root() + "/junk");
        QFile junk(env.root() + "/junk/village.db");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();
        QCOMPARE(helintong::_count_business_data(junk.fileName()), 0);
        QVERIFY(helintong::_is_database_empty(junk.fileName()));
        QVERIFY(!migrate_database());
        QVERIFY(!QFileInfo::exists(env.db_path()));
    }

    // Only t's 2 rows and sys_user's 1 count, giving 3: sys_config and _scratch are skipped, and
    // so is the sqlite_sequence row that AUTOINCREMENT on t creates.
    void business_count_skips_configuration_and_internal_tables() {
        TestDataDir env;
        const QString db = env.root() + "/count.db";
        exec_sql(db,
                 "CREATE TABLE sys_config (key TEXT, value TEXT); INSERT INTO sys_config VALUES "
                 "('a','b');"
                 "CREATE TABLE _scratch (x); INSERT INTO _scratch VALUES (1);"
                 "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, x); INSERT INTO t (x) "
                 "VALUES (1), (2);"
                 "CREATE TABLE sys_user (id); INSERT INTO sys_user VALUES (1);");
        QCOMPARE(helintong::_count_business_data(db), 3);
        QVERIFY(!helintong::_is_database_empty(db));
    }
};

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
