// Database backup and restore: the copy is consistent and complete, a restore checks the file
// first and changes nothing when it refuses it, and keeps the current data as a safety copy.
#include "core/database.h"
#include "core/database_file.h"
#include "core/paths.h"
#include "core/schema.h"
#include "maintenance/database_backup.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {
// Creates or truncates the file and writes the bytes as they are.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Counts through a connection of its own on the given path, so any database file, including a
// copy, can be measured.
qint64 residents(const QString& db) {
    return query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM resident")).toLongLong();
}

// All count rows go in one transaction, so another reader sees either none of them or all of them;
// the multiple-of-100 check below rests on this.
void add_residents(const QString& db, int count, const QString& name) {
    SqliteConnection conn(db);
    DbTransaction transaction(conn);
    for (int i = 0; i < count; ++i)
        conn.exec(QStringLiteral("INSERT INTO resident (name) VALUES (?)"), {name});
    transaction.commit();
}
}  // namespace

class TestDatabaseBackup : public QObject {
    Q_OBJECT

private slots:
    void backup_copies_a_consistent_database_while_another_thread_writes();
    void backup_into_an_unwritable_folder_fails_and_leaves_no_file();
    void restore_refuses_what_is_no_database_of_ours_data();
    void restore_refuses_what_is_no_database_of_ours();
    void restore_puts_the_backup_in_place_and_keeps_the_current_database();
};

void TestDatabaseBackup::backup_copies_a_consistent_database_while_another_thread_writes() {
    TestDataDir dir;
    init_db();
    // The baseline is 500 rows; the backup may only add whole transactions of 100 on top of it.
    add_residents(dir.db_path(), 500, QStringLiteral("甲"));
    // Transactions of 100 rows each: a consistent copy holds a multiple of 100 new rows.
    std::atomic<bool> stop{false};
    // The writer opens a new connection for every batch and competes with the backup for the same
    // file.
    std::thread writer([&] {
        while (!stop) {
            add_residents(dir.db_path(), 100, QStringLiteral("乙"));
            QThread::msleep(1);  // lets the backup's log row in
        }
    });
    const QString target = dir.root() + QStringLiteral("/copy.db");
    const DatabaseCopyResult result = backup_database(target);
    // The writer stops only after the backup returns and is joined before any check, so nothing is
    // still writing while the copy is examined.
    stop = true;
    writer.join();
    QVERIFY2(result.ok, qPrintable(result.message.text));
    QCOMPARE(result.message.title, QStringLiteral("成功"));
    QCOMPARE(result.message.text, QStringLiteral("数据库已备份！"));
    QCOMPARE(query_scalar(target, QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    // For example, catching three of the writer's transactions gives 800 rows and (800 - 500) %
    // 100 = 0; a copy holding half a transaction, say 850 rows, would leave 50.
    QCOMPARE((residents(target) - 500) % 100, 0);
    // The copy is first written under a .copying name, and no file with that name may be left
    // over.
    QVERIFY(!QFile::exists(target + QStringLiteral(".copying")));
    QCOMPARE(stored(QStringLiteral("SELECT op_desc FROM sys_log WHERE op_type = '数据备份'")),
             QStringLiteral("备份到：") + target);
}

void TestDatabaseBackup::backup_into_an_unwritable_folder_fails_and_leaves_no_file() {
    TestDataDir dir;
    init_db();
    // No one, not even root, creates files in /proc.
    const DatabaseCopyResult result = backup_database(QStringLiteral("/proc/village_backup.db"));
    QVERIFY(!result.ok);
    QCOMPARE(result.message.title, QStringLiteral("失败"));
    // A failed backup leaves no temporary file behind either.
    QVERIFY(!QFile::exists(QStringLiteral("/proc/village_backup.db.copying")));
    // A failed backup writes no log row.
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE op_type = '数据备份'")),
             QStringLiteral("0"));
}

// Each row pairs a kind of bad input with a regular expression that the failure message must
// match.
void TestDatabaseBackup::restore_refuses_what_is_no_database_of_ours_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // a pattern of the message
    QTest::newRow("text file") << "text"
                               << "不是 SQLite 数据库文件";
    QTest::newRow("empty file") << "empty"
                                << "空文件";
    QTest::newRow("missing file") << "missing"
                                  << "文件不存在";
    QTest::newRow("database of another program") << "other"
                                                 << "缺少数据表";
    QTest::newRow("damaged database") << "damaged"
                                      << "已损坏|无法读取数据库备份";
    QTest::newRow("newer schema") << "newer"
                                  << "更新版本";
}

void TestDatabaseBackup::restore_refuses_what_is_no_database_of_ours() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestDataDir dir;
    init_db();
    add_residents(dir.db_path(), 3, QStringLiteral("甲"));
    const QString file = dir.root() + QStringLiteral("/backup.db");
    if (kind == "text") write_bytes(file, "这不是数据库\n");
    if (kind == "empty") write_bytes(file, "");
    // The missing kind writes nothing, so the path does not exist; other makes a valid SQLite file
    // without any of our tables.
    if (kind == "other") exec_sql(file, "CREATE TABLE photos (id INTEGER, path TEXT);");
    QString error;
    if (kind == "damaged" || kind == "newer")
        QVERIFY(snapshot_database(dir.db_path(), file, &error));
    if (kind == "newer") exec_sql(file, "PRAGMA user_version = 7;");
    if (kind == "damaged") {
        // A valid header over pages of noise.
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        // Keeps the first 100 bytes, the SQLite header, intact and overwrites the next 8192 bytes
        // with a single fill value.
        damaged.seek(100);
        damaged.write(QByteArray(8192, '\x5a'));
    }
    // A byte-for-byte image of the live database, taken before the restore attempt.
    const QByteArray before = [&] {
        QFile live(dir.db_path());
        live.open(QIODevice::ReadOnly);
        return live.readAll();
    }();

    const DatabaseCopyResult result = restore_database(file);
    QVERIFY(!result.ok);
    QCOMPARE(result.message.title, QStringLiteral("失败"));
    QVERIFY2(result.message.text.contains(QRegularExpression(reason)),
             qPrintable(result.message.text));
    QFile live(dir.db_path());
    QVERIFY(live.open(QIODevice::ReadOnly));
    QCOMPARE(live.readAll(), before);
    // A refused restore must not create a safety copy either.
    QCOMPARE(QDir(dir.data_dir()).entryList({"*before_restore*"}, QDir::Files), QStringList());
}

void TestDatabaseBackup::restore_puts_the_backup_in_place_and_keeps_the_current_database() {
    TestDataDir dir;
    init_db();
    add_residents(dir.db_path(), 2, QStringLiteral("旧"));
    const QString backup = dir.root() + QStringLiteral("/backup.db");
    // The backup holds 2 rows; after the next line the live database holds 7.
    QVERIFY(backup_database(backup).ok);
    add_residents(dir.db_path(), 5, QStringLiteral("新"));
    // The shared connection has read the current data; it must see the restored data after.
    QCOMPARE(db_query_one(QStringLiteral("SELECT COUNT(*) FROM resident"))->text(0),
             QStringLiteral("7"));

    const DatabaseCopyResult result = restore_database(backup);
    QVERIFY2(result.ok, qPrintable(result.message.text));
    // Only the beginning of the message is compared; any text after it is not checked.
    QVERIFY(result.message.text.startsWith(QStringLiteral("数据库已恢复，请重启软件！")));
    // Both a fresh connection and the shared one now count 2 rows.
    QCOMPARE(residents(dir.db_path()), 2);
    QCOMPARE(db_query_one(QStringLiteral("SELECT COUNT(*) FROM resident"))->text(0),
             QStringLiteral("2"));
    QVERIFY(QFileInfo(result.safety_copy).fileName().startsWith("village.db.before_restore_"));
    // The safety copy keeps the 7 rows the database held before the restore.
    QCOMPARE(residents(result.safety_copy), 7);
    // The log row lands in the restored database.
    QCOMPARE(stored(QStringLiteral("SELECT op_desc FROM sys_log WHERE op_type = '数据恢复'")),
             QStringLiteral("从备份恢复：") + backup);
}

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "tst_database_backup.moc"
