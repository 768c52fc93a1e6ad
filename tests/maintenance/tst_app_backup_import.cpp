// The app backup's JSON import: the refusals of bad files, the rules of each kind of table,
// names from the file that never reach SQL, cancel with and without the safety copy, images only
// into the data folder, and the marker that outlives a crash.
#include "core/database.h"
#include "core/json_reader.h"
#include "core/paths.h"
#include "core/schema.h"
#include "maintenance/app_backup.h"
#include "maintenance/app_backup_import.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Creates the parent folders first; a failed open marks the test failed, but QVERIFY returns only
// from this helper, so the caller goes on.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The table name is joined into the SQL text; every caller passes a fixed name.
QString count_of(const QString& table) {
    return stored(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

// A backup of the given tables (JSON text of the "tables" object) at `path`.
std::unique_ptr<AppBackup> backup_file(const QString& path, const QByteArray& tables) {
    // Wraps the tables text in an object with the expected backup type, a time and a version; on
    // refusal load returns null and its message is printed as a warning.
    write_bytes(path, R"({"type": "village_full_backup", "backup_time": "2026-12-01 08:00:00",
                         "version": "2.1", "tables": )" +
                          tables + "}");
    UiMessage error;
    auto backup = AppBackup::load(path, &error);
    if (!backup) qWarning("%s", qPrintable(error.text));
    return backup;
}

// The local data the rules keep or replace.
void local_fixture(const QString& db) {
    // Three residents, a local admin with the hash local-hash, a clerk with id 5, the sync_secret
    // and sys_name settings and one log line: the rows the import rules later keep, replace or
    // append to.
    exec_sql(
        db,
        "INSERT INTO resident (id, name) VALUES (1, '旧一'), (2, '旧二'), (3, '旧三');"
        "INSERT OR REPLACE INTO sys_user (id, username, password, role) "
        "VALUES (1, 'admin', 'local-hash', 'admin'), (5, 'clerk', 'x', 'sub_user');"
        "INSERT OR REPLACE INTO sys_config (key, value) VALUES ('sync_secret', 'local-secret'), "
        "('sys_name', '本地村');"
        "INSERT INTO sys_log (op_type, op_desc) VALUES ('新增', '本地日志');");
}
}  // namespace

// Each slot makes its own temporary or test data folder, so no database state passes from one slot
// to the next.
class TestAppBackupImport : public QObject {
    Q_OBJECT

private slots:
    void load_refuses_bad_files_data();
    void load_refuses_bad_files();
    void source_folder_finds_the_json_and_the_images();
    void import_applies_the_rules_of_each_table();
    void rows_are_read_wherever_the_file_puts_them();
    void a_file_changed_after_the_check_rolls_back();
    void cancel_rolls_back_only_with_a_safety_copy_data();
    void cancel_rolls_back_only_with_a_safety_copy();
    void images_are_copied_only_into_the_data_folder();
};

// Each row gives the file content, the expected message title and the start of its text.
void TestAppBackupImport::load_refuses_bad_files_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");  // the start of the message
    QTest::newRow("not JSON") << QByteArray("{type:") << "文件错误"
                              << "JSON文件解析失败：";
    // Bytes that are not valid UTF-8 inside a string fail as a parse error, just like broken JSON.
    QTest::newRow("not UTF-8") << QByteArray(
                                      "{\"type\": \"village_full_backup\", \"x\": \"\xb4\xe5\"}")
                               << "文件错误"
                               << "JSON文件解析失败：";
    // The nesting depth gets its own message rather than a generic parse failure.
    QTest::newRow("deeply nested") << QByteArray(100000, '[') << "文件错误"
                                   << "JSON文件解析失败：嵌套层数超过";
    QTest::newRow("root is a list") << QByteArray("[1, 2]") << "格式错误"
                                    << "JSON文件格式不正确：根节点应为对象";
    // A wrong type is named in the message next to the expected one; a missing type shows as
    // empty.
    QTest::newRow("wrong type") << QByteArray(R"({"type": "other", "tables": {"a": []}})")
                                << "格式错误"
                                << "不支持的备份类型：other\n\n期望类型：village_full_backup";
    QTest::newRow("no type") << QByteArray(R"({"tables": {"a": []}})") << "格式错误"
                             << "不支持的备份类型：\n\n期望类型：village_full_backup";
    // An empty tables object and a tables list both give the same message.
    QTest::newRow("empty tables") << QByteArray(R"({"type": "village_full_backup", "tables": {}})")
                                  << "格式错误"
                                  << "备份文件中没有数据表（tables为空）";
    QTest::newRow("tables a list")
        << QByteArray(R"({"type": "village_full_backup", "tables": [1]})") << "格式错误"
        << "备份文件中没有数据表（tables为空）";
    // The file is read in a small window, but one text longer than any value may be is refused.
    QTest::newRow("a text too long")
        << R"({"type": "village_full_backup", "tables": {"a": [{"x": ")" +
               QByteArray(int(JsonReader::MAX_TOKEN_BYTES) + 1, 'a') + R"("}]}})"
        << "文件错误"
        << "JSON文件解析失败：单个值超过 64 MB";
}

// Only the start of the text is compared, since parse messages add details after the prefix.
void TestAppBackupImport::load_refuses_bad_files() {
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.json"));
    write_bytes(path, content);
    UiMessage error;
    QVERIFY(!AppBackup::load(path, &error));
    QCOMPARE(error.title, title);
    QVERIFY2(error.text.startsWith(text), qPrintable(error.text));
}

void TestAppBackupImport::source_folder_finds_the_json_and_the_images() {
    QTemporaryDir dir;
    UiMessage error;
    // An empty folder holds no JSON at all and is refused.
    QVERIFY(!app_backup_source_from_folder(dir.path(), &error));
    QCOMPARE(error.title, QStringLiteral("文件夹错误"));
    QCOMPARE(error.text, QStringLiteral("所选文件夹中未找到data.json文件"));

    // Without data.json: the first .json of the tree, images beside it.
    write_bytes(dir.filePath("export/2026/b.json"), "{}");
    write_bytes(dir.filePath("export/2026/images/a.png"), "png");
    write_bytes(dir.filePath("export/z.json"), "{}");
    // z.json, one level higher, wins over 2026/b.json though it sorts after it; images_dir is the
    // images folder beside the chosen file, and empty when there is none.
    auto source = app_backup_source_from_folder(dir.path(), &error);
    QVERIFY(source);
    QCOMPARE(source->json_path, QDir(dir.path()).absoluteFilePath("export/z.json"));
    QCOMPARE(source->images_dir, QString());
    // With z.json gone, b.json is found and brings the images folder next to it.
    QFile::remove(dir.filePath("export/z.json"));
    source = app_backup_source_from_folder(dir.path(), &error);
    QCOMPARE(source->json_path, QDir(dir.path()).absoluteFilePath("export/2026/b.json"));
    QCOMPARE(source->images_dir, QDir(dir.path()).absoluteFilePath("export/2026/images"));

    // data.json and images of the chosen folder come first.
    write_bytes(dir.filePath("data.json"), "{}");
    write_bytes(dir.filePath("images/b.png"), "png");
    // A data.json in the chosen folder wins over every deeper JSON, and the folder's own images
    // are used.
    source = app_backup_source_from_folder(dir.path(), &error);
    QCOMPARE(source->json_path, QDir(dir.path()).absoluteFilePath("data.json"));
    QCOMPARE(source->images_dir, QDir(dir.path()).absoluteFilePath("images"));
}

void TestAppBackupImport::import_applies_the_rules_of_each_table() {
    TestDataDir dir;
    init_db();
    local_fixture(dir.db_path());
    // Nine tables: rows of several shapes for resident, a name carrying SQL, an SQLite internal
    // table, custom_data as an object with rows, the special sys_user, sys_log and sys_config, and
    // household with a number instead of rows.
    const auto backup = backup_file(dir.root() + "/data.json", R"({
        "resident": [{"id": 7, "name": "新一", "no_such_column": "x", "family_count": 4},
                     "plain string",
                     {"id": 8, "name": "新二"},
                     {"id": "abc", "name": "坏id"},
                     {"id": 7, "name": "新一改"},
                     {"no_such_column": 1}],
        "resident; DROP TABLE sys_user": [{"a": 1}],
        "sqlite_sequence": [{"name": "x", "seq": 1}],
        "custom_data": {"rows": [{"table_name": " ", "record_id": 1, "column_key": "custom_1"},
                                 {"table_name": "resident", "record_id": 7},
                                 {"table_name": "resident", "record_id": 7, "column_key": "c"}]},
        "village_groups": [{"group_name": "", "leader": "组长"}],
        "sys_user": [{"id": 1, "username": "admin", "password": "hacked", "role": "admin"},
                     {"id": 1, "username": "newclerk", "password": "p", "role": "sub_user"}],
        "sys_log": [{"id": 1, "op_type": "导入", "op_desc": "App日志"}],
        "sys_config": [{"key": "sync_secret", "value": "from-app"},
                       {"config_key": "sys_name", "config_value": "App村"}],
        "household": 5
    })");
    QVERIFY(backup);
    // Every key of tables counts, including the ones the import later skips, so the confirmation
    // shows 9.
    QCOMPARE(backup->tables().size(), 9);
    QVERIFY(app_backup_confirmation_text(*backup).contains(QStringLiteral("包含表数：9 个")));

    bool marker_seen = false;
    AppImportOptions options;
    // Called at the start of each table, and returning true lets the import go on; at index 1 the
    // notice must already mention before_import_, and once the import ends it is empty.
    options.table_progress = [&](int index, int, const QString&) {
        if (index == 1) marker_seen = interrupted_import_notice().contains("before_import_");
        return true;
    };
    const AppImportResult result =
        import_app_backup(*backup, app_backup_source_from_file(backup->path()), options);
    QCOMPARE(int(result.outcome), int(AppImportResult::Outcome::Done));
    QVERIFY(marker_seen);
    QCOMPARE(interrupted_import_notice(), QString());

    // The refused row's reason is the database's own error text.
    QCOMPARE(result.imported.at(0),
             QStringLiteral(
                 "resident（3条，跳过3条：非字典格式×1，datatype mismatch×1，无有效字段×1）"));
    // custom_data skips a blank table_name and a missing column_key; sys_user keeps the local
    // admin; sys_log is appended to, not replaced.
    QCOMPARE(result.imported.mid(1),
             (QStringList{"custom_data（1条，跳过2条：空table_name×1，空column_key×1）",
                          "village_groups（1条）", "sys_user（1条，保留本地admin）",
                          "sys_log（追加1条）", "sys_config（1条）"}));
    // The two names that are not tables of the database are skipped as unknown, and household is
    // skipped because its value is not a list of rows.
    QCOMPARE(result.skipped,
             (QStringList{"resident; DROP TABLE sys_user（表不存在）",
                          "sqlite_sequence（表不存在）", "household（没有数据行列表）"}));
    QCOMPARE(result.failed, QStringList());
    // Rows imported per table: resident 3 and the other five 1 each, 8 in all.
    QCOMPARE(result.total_records, 3 + 1 + 1 + 1 + 1 + 1);

    // The earlier residents are gone; a repeated id keeps its last row; unknown keys are dropped.
    QCOMPARE(stored("SELECT group_concat(id || ':' || name, ',') FROM resident ORDER BY id"),
             QStringLiteral("7:新一改,8:新二"));
    // sys_user ends with the local admin and newclerk and no longer holds the local clerk; the
    // backup's admin password is ignored, and newclerk, whose id 1 belongs to the local admin,
    // gets a higher id.
    QCOMPARE(count_of("sys_user"), QStringLiteral("2"));
    QCOMPARE(stored("SELECT password FROM sys_user WHERE username = 'admin'"),
             QStringLiteral("local-hash"));
    QVERIFY(stored("SELECT id FROM sys_user WHERE username = 'newclerk'").toInt() > 1);
    // Both the local and the imported log lines remain.
    QCOMPARE(stored("SELECT COUNT(*) FROM sys_log WHERE op_desc IN ('本地日志', 'App日志')"),
             QStringLiteral("2"));
    // sync_secret keeps its local value, while sys_name is replaced by the row that uses the
    // config_key and config_value columns.
    QCOMPARE(stored("SELECT value FROM sys_config WHERE key = 'sync_secret'"),
             QStringLiteral("local-secret"));
    QCOMPARE(stored("SELECT value FROM sys_config WHERE key = 'sys_name'"),
             QStringLiteral("App村"));
    QCOMPARE(count_of("household"), QStringLiteral("0"));
    // The import writes its own log line with the file path, the 6 imported tables and the 8
    // records.
    QCOMPARE(stored("SELECT op_desc FROM sys_log WHERE op_type = '数据导入'"),
             QStringLiteral("从JSON导入：%1，成功6表，共8条记录").arg(backup->path()));

    const QString details = app_import_details(result);
    QVERIFY(details.contains(QStringLiteral("【成功导入】\n  ✓ resident（3条")));
    QVERIFY(details.contains(
        QStringLiteral("【跳过】\n  ⚠ resident; DROP TABLE sys_user（表不存在）")));
    // The source here is the file alone, so no images folder is found and the details say so.
    QVERIFY(details.contains(QStringLiteral("⚠ 未检测到图片文件目录（images/）")));
    QVERIFY(details.contains(QStringLiteral("导入前备份：") + result.safety_copy));
    // The summary counts 6 imported, 3 skipped and 0 failed tables.
    QVERIFY(app_import_summary(result).startsWith(
        QStringLiteral("成功导入：6 个表\n总记录数：8 条\n跳过表：3 个\n失败表：0 个\n")));
}

// The rows are read from the file while importing: a "rows" list among other members, a list or
// object as a value, a repeated key, text with escapes.
void TestAppBackupImport::rows_are_read_wherever_the_file_puts_them() {
    TestDataDir dir;
    init_db();
    // village_groups is an object: the rows member under meta, the text old and the after member
    // are not taken as rows, and the list under the repeated rows key is.
    const auto backup = backup_file(dir.root() + "/data.json", R"({
        "village_groups": {"meta": {"rows": 1, "x": [[]]}, "rows": "old", "rows":
                             [{"group_name": "一组", "leader": ["甲", {"b": 1.5}]},
                              {"group_name": "二组\u0022\n", "leader": null}],
                           "after": [1, 2]},
        "resident": [{"id": 3, "name": "先", "name": "后", "extra": {"deep": [1]}}]
    })");
    QVERIFY(backup);
    // The row counts are known from the check, before any import: 2 groups and 1 resident.
    QCOMPARE(backup->tables().at(0).rows, 2);
    QCOMPARE(backup->tables().at(1).rows, 1);
    const AppImportResult result =
        import_app_backup(*backup, app_backup_source_from_file(backup->path()));
    QCOMPARE(result.imported, (QStringList{"village_groups（2条）", "resident（1条）"}));
    QCOMPARE(stored("SELECT group_concat(group_name || '=' || COALESCE(leader, 'null'), '|') "
                    "FROM (SELECT * FROM village_groups ORDER BY id)"),
             QStringLiteral("一组=[\"甲\",{\"b\":1.5}]|二组\"\n=null"));
    // With the name key repeated, the later value 后 is stored, and the unknown extra member does
    // not stop the row.
    QCOMPARE(stored("SELECT id || name FROM resident"), QStringLiteral("3后"));
}

// The file is read twice; one that changed in between fails the import, which goes back to the
// safety copy.
void TestAppBackupImport::a_file_changed_after_the_check_rolls_back() {
    TestDataDir dir;
    init_db();
    local_fixture(dir.db_path());
    // The backup is checked here, then the file is rewritten before each import: once without
    // village_groups, once cut off inside a resident row.
    const auto backup = backup_file(dir.root() + "/data.json",
                                    R"({"village_groups": [{"group_name": "一组"}],
                                        "resident": [{"id": 9, "name": "新"}]})");
    QVERIFY(backup);
    for (const QByteArray& tables :
         {QByteArray(R"({"resident": [{"id": 9, "name": "新"}]})"),
          QByteArray(R"({"village_groups": [{"group_name": "一组"}], "resident": [{"id": 9, )")}) {
        write_bytes(backup->path(), R"({"type": "village_full_backup", "tables": )" + tables + "}");
        const AppImportResult result =
            import_app_backup(*backup, app_backup_source_from_file(backup->path()));
        // Either change fails the import, which restores the safety copy: the three local
        // residents, no groups and no notice left behind; the second pass starts from that
        // restored state.
        QCOMPARE(int(result.outcome), int(AppImportResult::Outcome::RolledBack));
        QCOMPARE(count_of("resident"), QStringLiteral("3"));
        QCOMPARE(count_of("village_groups"), QStringLiteral("0"));
        QCOMPARE(interrupted_import_notice(), QString());
    }
}

// The rows choose whether a safety copy is made and where the progress callback cancels.
void TestAppBackupImport::cancel_rolls_back_only_with_a_safety_copy_data() {
    QTest::addColumn<bool>("safety_copy");
    QTest::addColumn<int>("cancel_at");  // the table position whose start cancels; 0: mid-table
    QTest::newRow("with copy, between tables") << true << 2;
    QTest::newRow("with copy, inside a table") << true << 0;
    QTest::newRow("without copy, between tables") << false << 2;
}

void TestAppBackupImport::cancel_rolls_back_only_with_a_safety_copy() {
    QFETCH(bool, safety_copy);
    QFETCH(int, cancel_at);
    TestDataDir dir;
    init_db();
    local_fixture(dir.db_path());
    QByteArray many = "[";
    // 2500 resident rows make that table long enough to report progress inside it with index 0.
    for (int i = 1; i <= 2500; ++i) many += (i > 1 ? "," : "") + QByteArray(R"({"name": "批量"})");
    many += "]";
    const auto backup =
        backup_file(dir.root() + "/data.json",
                    R"({"village_groups": [{"group_name": "一组"}], "resident": )" + many + "}");
    QVERIFY(backup);
    AppImportOptions options;
    options.safety_copy = safety_copy;
    options.table_progress = [cancel_at](int index, int, const QString&) {
        // Returning false cancels: with cancel_at 2 at the start of resident, the second table,
        // after village_groups is done; with 0 at the first call made inside a table.
        return cancel_at == 0 ? index != 0 : index != cancel_at;
    };
    const AppImportResult result =
        import_app_backup(*backup, app_backup_source_from_file(backup->path()), options);
    QVERIFY(result.cancelled);
    QCOMPARE(count_of("resident"), QStringLiteral("3"));
    QCOMPARE(interrupted_import_notice(), QString());
    // With a copy the whole import is undone, including the group and the import log line; without
    // one the finished village_groups stays and the outcome is Done even though cancelled is set.
    if (safety_copy) {
        QCOMPARE(int(result.outcome), int(AppImportResult::Outcome::RolledBack));
        QCOMPARE(result.message.title, QStringLiteral("已回滚"));
        QCOMPARE(result.message.text,
                 QStringLiteral("导入被取消或失败，已从备份恢复原数据库。\n\n备份文件：") +
                     result.safety_copy);
        QCOMPARE(count_of("village_groups"), QStringLiteral("0"));
        QCOMPARE(stored("SELECT COUNT(*) FROM sys_log WHERE op_type = '数据导入'"),
                 QStringLiteral("0"));
    } else {
        QCOMPARE(int(result.outcome), int(AppImportResult::Outcome::Done));
        QCOMPARE(result.imported, QStringList{"village_groups（1条）"});
        QCOMPARE(count_of("village_groups"), QStringLiteral("1"));
    }
}

void TestAppBackupImport::images_are_copied_only_into_the_data_folder() {
    TestDataDir dir;
    init_db();
    const QString folder = dir.root() + QStringLiteral("/app_backup");
    // The folder holds data.json and an images tree: an upper-case .JPG, a .webp two levels down,
    // a text file and a symbolic link to a file outside the folder; an older r1.JPG is already in
    // the data folder.
    write_bytes(folder + "/data.json",
                R"({"type": "village_full_backup", "tables": {"resident": []}})");
    write_bytes(folder + "/images/id_cards/r1.JPG", "jpeg");
    write_bytes(folder + "/images/custom_form_files/f/p.webp", "webp");
    write_bytes(folder + "/images/notes.txt", "not an image");
    write_bytes(dir.data_dir() + "/id_cards/r1.JPG", "old");
    write_bytes(dir.root() + "/secret.png", "outside");
    QVERIFY(QFile::link(dir.root() + "/secret.png", folder + "/images/link.png"));

    UiMessage error;
    const auto source = app_backup_source_from_folder(folder, &error);
    QVERIFY(source);
    const auto backup = AppBackup::load(source->json_path, &error);
    QVERIFY(backup);
    const AppImportResult result = import_app_backup(*backup, *source);
    // Three images are found, the link among them and the text file not; the link is refused, so 2
    // are copied.
    QVERIFY(result.images_dir_found);
    QCOMPARE(result.images_found, 3);
    QCOMPARE(result.images_copied, 2);
    QCOMPARE(result.image_failures, QStringList{"link.png: 符号链接不导入"});
    // The existing r1.JPG is overwritten with the backup's bytes.
    QFile replaced(dir.data_dir() + "/id_cards/r1.JPG");
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QCOMPARE(replaced.readAll(), QByteArray("jpeg"));
    // Paths below images/ keep their place below the data folder, and neither the text file nor
    // the link ends up there.
    QVERIFY(QFile::exists(dir.data_dir() + "/custom_form_files/f/p.webp"));
    QVERIFY(!QFile::exists(dir.data_dir() + "/notes.txt"));
    QVERIFY(!QFile::exists(dir.data_dir() + "/link.png"));
    QVERIFY(
        app_import_details(result).contains(QStringLiteral("  图片存储目录：") + dir.data_dir()));
}

QTEST_GUILESS_MAIN(TestAppBackupImport)
#include "tst_app_backup_import.moc"
