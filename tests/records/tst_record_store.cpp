// Reading, saving and deleting records with their custom values; the editor's field rules,
// master submission texts and the resident age rule.
#include "core/app_context.h"
#include "core/clock.h"
#include "core/schema.h"
#include "records/record_store.h"
#include "support/test_env.h"

#include <QtTest>
#include <stdexcept>

namespace {
// Two real low_income columns and one custom column.
const QList<ModuleColumn> LOW_INCOME{
    {"姓名", "name"}, {"家庭住址", "address"}, {"备注2", "custom_1"}};

// A master that records what it is sent and answers as scripted.
class FakeMaster : public QObject, public MasterServices {
public:
    // Scripted answers: connected feeds master_connected, fail_submit makes submits fail with
    // "超时", fail_delete fails the listed ids, and throw_error makes both calls throw. submitted
    // and deleted record what arrived.
    bool connected = true;
    bool fail_submit = false;
    QSet<qint64> fail_delete;
    bool throw_error = false;
    QList<FieldList> submitted;
    QList<qint64> deleted;

    bool master_connected() const override { return connected; }
    OpResult submit_data_to_master(const QString&, const FieldList& data) override {
        if (throw_error) throw std::runtime_error("连接中断");
        submitted << data;
        return {!fail_submit, fail_submit ? "超时" : "ok"};
    }
    OpResult delete_data_from_master(const QString&, qint64 id) override {
        if (throw_error) throw std::runtime_error("连接中断");
        deleted << id;
        return {!fail_delete.contains(id), QString()};
    }
    // No test here pulls tables, so this always answers with an empty result.
    OpResult pull_table(const QString&) override { return {}; }
};

QStringList keys_of(const FieldList& fields) {
    QStringList keys;
    for (const auto& f : fields) keys << f.first;
    return keys;
}
}  // namespace

class TestRecordStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void add_with_all_inputs_empty();
    void fields_are_data_not_sql();
    void edit_updates_stamp_and_replaces_custom_value();
    void edit_of_a_removed_record_fails();
    void unknown_column_fails_without_writing();
    void editor_pairs_data();
    void editor_pairs();
    void editor_pairs_keep_typed_brackets();
    void edit_values_and_detail();
    void detail_save_and_supporters();
    void failing_custom_value_saves_nothing();
    void submission_to_master();
    void delete_batch_skips_removed_rows();
    void delete_failure_commits_nothing();
    void delete_suffixes_data();
    void delete_suffixes();
    void missing_master_counts_as_not_connected();
    void resident_age_data();
    void resident_age();
    void resident_picker_list_and_filter();

private:
    // init() builds a fresh data directory for each test function, and cleanup() drops it.
    std::unique_ptr<TestDataDir> m_env;
    QString db() const { return m_env->db_path(); }
};

void TestRecordStore::init() {
    m_env = std::make_unique<TestDataDir>();
    init_db();
    // A frozen clock makes every sync_stamp equal 2026-03-01 08:00:00 unless a test sets another
    // time.
    set_clock_for_tests([] { return QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0)); });
}

void TestRecordStore::cleanup() {
    // The real clock is restored before the directory is removed.
    set_clock_for_tests({});
    m_env.reset();
}

void TestRecordStore::add_with_all_inputs_empty() {
    // The name, address and custom inputs are empty or whitespace only.
    const auto pairs = collect_editor_pairs(
        "low_income", LOW_INCOME,
        EditorInputs{
            {{"name", QString()}, {"address", "  "}, {"custom_1", ""}}, {}, {}, "0", {}, {}, {}});
    const auto saved = save_record("low_income", std::nullopt, pairs);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    // In SQLite, || with a NULL operand gives NULL. The result ||2026-03-01 08:00:00 therefore
    // shows that name and address were stored as empty text, not NULL.
    QCOMPARE(query_scalar(db(),
                          "SELECT name || '|' || address || '|' || sync_stamp FROM low_income "
                          "WHERE id = ?",
                          {saved.record_id})
                 .toString(),
             QString("||2026-03-01 08:00:00"));
    QCOMPARE(query_scalar(db(), "SELECT COUNT(*) FROM custom_data WHERE value = ''").toInt(), 1);
    // The master's copy holds the real columns plus sync_stamp. The custom value is left out.
    QCOMPARE(keys_of(saved.submitted), (QStringList{"name", "address", "sync_stamp"}));

    // No pair at all: a record holding only the stamp.
    const auto bare = save_record("low_income", std::nullopt, {});
    QVERIFY(bare.ok);
    QCOMPARE(query_scalar(db(), "SELECT sync_stamp FROM low_income WHERE id = ?", {bare.record_id})
                 .toString(),
             QString("2026-03-01 08:00:00"));
}

void TestRecordStore::fields_are_data_not_sql() {
    // Quotes, a statement separator, a comment marker and LIKE wildcards must all be stored
    // verbatim, in both the register table and custom_data.
    const QString hostile = "x', address = 'hacked'; DROP TABLE low_income; -- %_\"";
    const auto saved = save_record("low_income", std::nullopt,
                                   {{"name", hostile}, {"address", "a"}, {"custom_1", hostile}});
    QVERIFY(saved.ok);
    QCOMPARE(query_scalar(db(), "SELECT name FROM low_income").toString(), hostile);
    QCOMPARE(query_scalar(db(), "SELECT address FROM low_income").toString(), QString("a"));
    QCOMPARE(query_scalar(db(), "SELECT value FROM custom_data").toString(), hostile);
}

void TestRecordStore::edit_updates_stamp_and_replaces_custom_value() {
    const auto added =
        save_record("low_income", std::nullopt, {{"name", "张三"}, {"custom_1", "旧"}});
    set_clock_for_tests([] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)); });
    // The caller's sync_stamp "x" is overridden by the clock's time. The record keeps its id.
    const auto edited = save_record("low_income", added.record_id,
                                    {{"name", "李四"}, {"custom_1", "新"}, {"sync_stamp", "x"}});
    QVERIFY(edited.ok);
    QCOMPARE(edited.record_id, added.record_id);
    QCOMPARE(query_scalar(db(), "SELECT name || sync_stamp FROM low_income").toString(),
             QString("李四2026-03-02 09:00:00"));
    // A single value remains, so the old custom value was replaced rather than added.
    QCOMPARE(query_scalar(db(), "SELECT group_concat(value) FROM custom_data").toString(),
             QString("新"));
    // An edit's submission starts with the record id and carries only the real columns passed.
    // There is no stamp and no custom value, and the id value equals the record's id.
    QCOMPARE(keys_of(edited.submitted), (QStringList{"id", "name"}));
    QCOMPARE(edited.submitted.first().second.toLongLong(), added.record_id);

    // Each log call writes one sys_log row of type, description and module. They are concatenated
    // here in insertion order.
    log_record_added("低保户");
    log_record_edited("低保户");
    QCOMPARE(
        query_scalar(db(), "SELECT group_concat(op_type || op_desc || op_module, ',') FROM sys_log")
            .toString(),
        QString("新增在低保户新增记录低保户,编辑在低保户编辑记录低保户"));
}

void TestRecordStore::edit_of_a_removed_record_fails() {
    // Record 42 does not exist. Both with and without a real column the save fails and leaves no
    // custom_data row behind.
    for (const ColumnValues& pairs :
         {ColumnValues{{"name", "x"}, {"custom_1", "v"}}, ColumnValues{{"custom_1", "v"}}}) {
        const auto saved = save_record("low_income", 42, pairs);
        QVERIFY(!saved.ok);
        QCOMPARE(saved.message, QString("错误：未找到该记录"));
        QCOMPARE(query_scalar(db(), "SELECT COUNT(*) FROM custom_data").toInt(), 0);
    }
}

void TestRecordStore::unknown_column_fails_without_writing() {
    const auto saved =
        save_record("low_income", std::nullopt, {{"name", "x"}, {"name; DROP", "y"}});
    QVERIFY(!saved.ok);
    QVERIFY(saved.message.startsWith("错误："));
    QCOMPARE(query_scalar(db(), "SELECT COUNT(*) FROM low_income").toInt(), 0);
    // Only register tables are written, whatever the caller passes.
    for (const QString table :
         {"no_such_table", "sys_user", "resident\"; DROP TABLE resident; --"}) {
        QVERIFY(!save_record(table, std::nullopt, {{"username", "x"}}).ok);
        QVERIFY(!delete_records(table, {1}).ok);
        QCOMPARE(load_edit_values(table, LOW_INCOME, 1).status, ReadStatus::Failed);
    }
    QCOMPARE(query_scalar(db(), "SELECT COUNT(*) FROM sys_user WHERE username = 'x'").toInt(), 0);
}

void TestRecordStore::editor_pairs_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("labels");    // "label=column"
    QTest::addColumn<QStringList>("expected");  // "column=value"
    // The text equals a completion entry, so the household head keeps only the mapped name 张三.
    // phone is copied as typed.
    QTest::newRow("household head completion keeps the name")
        << "household" << QStringList{"户主=head_name", "联系电话=phone"}
        << QStringList{"head_name=张三", "phone=138"};
    // stage is a choice key and keeps its surrounding spaces, while the guardian's completion
    // entry is reduced to its name.
    QTest::newRow("guardian completion keeps the name")
        << "student" << QStringList{"监护人=guardian", "就读阶段=stage"}
        << QStringList{"guardian=张三", "stage= 小学 "};
    // Outside these tables the completion entry keeps its parenthesis. Only the outer blanks of
    // this pair are trimmed before comparing.
    QTest::newRow("other tables keep the parenthesis")
        << "low_income" << QStringList{"户主=head_name"} << QStringList{"head_name=张三（110101）"};
    // For resident, the group pair takes inputs.group_id ("3"), not the text "9", and comes after
    // every other pair. The column labelled 所属村组 yields no pair of its own.
    QTest::newRow("resident: group row last, 所属村组 has no row")
        << "resident" << QStringList{"姓名=name", "所属村组=group_id", "备注2=custom_9"}
        << QStringList{"name=王五", "custom_9=自定义", "group_id=3"};
    // A linked name adds the linked id as household_id right after it. The supporters column takes
    // supporters_json.
    QTest::newRow("moved-out child link and supporters")
        << "moved_out_children"
        << QStringList{"关联户主=household_name", "赡养抚养扶养人=supporters"}
        << QStringList{"household_name=赵六", "household_id=7", "supporters=[]"};
    // The column with an empty key yields no pair, even though texts has an entry under the empty
    // key.
    QTest::newRow("family relation links")
        << "family_relations"
        << QStringList{"户主1=household_name_1", "户主2=household_name_2", "空="}
        << QStringList{"household_name_1=甲", "household_id_1=1", "household_name_2=乙",
                       "household_id_2=2"};
}

void TestRecordStore::editor_pairs() {
    QFETCH(QString, table);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, expected);
    QList<ModuleColumn> columns;
    for (const QString& pair : labels)
        columns << ModuleColumn{pair.section('=', 0, 0), pair.section('=', 1)};
    EditorInputs inputs;
    inputs.texts = {{"head_name", " 张三（110101） "},
                    {"phone", "138"},
                    {"guardian", "张三（1）"},
                    {"stage", " 小学 "},
                    {"name", " 王五 "},
                    {"custom_9", "自定义"},
                    {"", "x"},
                    {"group_id", "9"}};
    inputs.choice_keys = {"stage"};
    inputs.supporters_json = "[]";
    inputs.group_id = "3";
    inputs.links = {{"household_name", {"7", "赵六"}},
                    {"household_name_1", {"1", "甲"}},
                    {"household_name_2", {"2", "乙"}}};
    inputs.completion_names = {{"张三（110101）", "张三"}, {"张三（1）", "张三"}};
    QStringList got;
    for (const auto& pair : collect_editor_pairs(table, columns, inputs))
        got << pair.first + "=" + pair.second;
    if (table == "low_income") got.first() = got.first().trimmed();
    QCOMPARE(got, expected);
}

// 李四（11） differs from the completion entry 李四（110）, so it stays as typed. Only an exact entry is
// reduced.
void TestRecordStore::editor_pairs_keep_typed_brackets() {
    // Only an entry of the completion list loses its "（ID）"; a bracket the clerk typed stays.
    const QList<ModuleColumn> columns{{"户主", "head_name"}};
    EditorInputs inputs;
    inputs.completion_names = {{"李四（110）", "李四"}};
    for (const QString& typed : {QStringLiteral("李四（已故）"), QStringLiteral("王五（外婆）"),
                                 QStringLiteral("李四（11）")}) {
        inputs.texts = {{"head_name", typed}};
        QCOMPARE(collect_editor_pairs("household", columns, inputs).value(0).second, typed);
    }
    inputs.texts = {{"head_name", "李四（110）"}};
    QCOMPARE(collect_editor_pairs("household", columns, inputs).value(0).second,
             QStringLiteral("李四"));
}

void TestRecordStore::edit_values_and_detail() {
    // The resident has a NULL phone, a group and one custom value.
    exec_sql(db(),
             "INSERT INTO village_groups (id, group_name) VALUES (3, '一组');"
             "INSERT INTO resident (id, name, house_no, phone, group_id) "
             "VALUES (5, '张三', '12号', NULL, '3');"
             "INSERT INTO custom_data (table_name, record_id, column_key, value) "
             "VALUES ('resident', 5, 'custom_1', '值')");
    const QList<ModuleColumn> columns{
        {"姓名", "name"}, {"联系电话", "phone"}, {"门牌号", "house_no"}, {"备注2", "custom_1"}};
    const auto values = load_edit_values("resident", columns, 5);
    QCOMPARE(values.status, ReadStatus::Ok);
    // NULL reads back as a non-null empty string. group_id is loaded although it is not among the
    // columns.
    QCOMPARE(values.edit_data.value("phone"), QString(""));
    QVERIFY(!values.edit_data.value("phone").isNull());
    QCOMPARE(values.edit_data.value("custom_1"), QString("值"));
    QCOMPARE(values.edit_data.value("group_id"), QString("3"));
    // old_house_no keeps the stored house number for the later save.
    QCOMPARE(values.old_house_no, QString("12号"));

    const auto gone = load_edit_values("resident", columns, 6);
    QCOMPARE(gone.status, ReadStatus::NotFound);
    QCOMPARE(gone.message, QString("未找到该记录"));

    const auto detail = load_detail_values("resident", columns, 5);
    // Detail values pair each label with its value in column order, so index 3 is the custom
    // column with its stored value.
    QCOMPARE(detail.detail_data.at(3), qMakePair(QString("备注2"), QString("值")));
    const auto generic = load_generic_detail("resident", columns, 5);
    QCOMPARE(generic.detail_data.at(0).second, QString("张三"));
    // The generic detail reads only the register row, so its custom column is empty.
    QVERIFY(generic.detail_data.at(3).second.isEmpty());  // custom values are not read here

    exec_sql(db(),
             "INSERT INTO moved_out_children (id, name, household_name, household_id) "
             "VALUES (1, '小红', '张三', '5')");
    const auto child = load_generic_detail("moved_out_children", {{"姓名", "name"}}, 1);
    // For moved_out_children the linked household_id is loaded into edit_data although the columns
    // list only name.
    QCOMPARE(child.edit_data.value("household_id"), QString("5"));
}

void TestRecordStore::detail_save_and_supporters() {
    exec_sql(db(), "INSERT INTO low_income (id, name, address) VALUES (1, 'a', 'b')");
    // Values follow the column order and are trimmed. The third one is the custom value, which is
    // also saved.
    const auto saved = save_detail_values("low_income", LOW_INCOME, 1, {" 新名 ", "新址", " 自定 "});
    QVERIFY(saved.ok);
    QCOMPARE(saved.message, QString("保存成功"));
    QCOMPARE(query_scalar(db(), "SELECT name || address || sync_stamp FROM low_income").toString(),
             QString("新名新址2026-03-01 08:00:00"));
    // The detail offers custom values for editing, so saving writes them too.
    QCOMPARE(query_scalar(db(), "SELECT record_id || column_key || value FROM custom_data")
                 .toString(),
             QString("1custom_1自定"));
    // Record 2 does not exist, so the detail save fails.
    QVERIFY(!save_detail_values("low_income", LOW_INCOME, 2, {"x", "y", "z"}).ok);

    const QString json = "[{\"name\": \"张三\", \"idcard\": \"\", \"relation\": \"儿子\"}]";
    // The JSON text is stored and read back verbatim. A missing record reads as empty, and
    // household has no supporters column.
    const auto stored = save_supporters("low_income", 1, json);
    QVERIFY(stored.ok);
    QCOMPARE(stored.message, QString("赡养抚养扶养人信息已保存"));
    QCOMPARE(read_supporters("low_income", 1), json);
    QVERIFY(read_supporters("low_income", 9).isEmpty());
    QVERIFY(!save_supporters("household", 1, json).ok);  // no such column
}

void TestRecordStore::failing_custom_value_saves_nothing() {
    // A refused custom value must not leave the register row behind, nor count as saved.
    exec_sql(db(),
             "INSERT INTO low_income (id, name) VALUES (1, '旧');"
             "CREATE TRIGGER refuse BEFORE INSERT ON custom_data "
             "BEGIN SELECT RAISE(ABORT, '拒绝'); END");
    const auto added =
        save_record("low_income", std::nullopt, {{"name", "新人"}, {"custom_1", "v"}});
    QVERIFY(!added.ok);
    QVERIFY(added.message.contains("拒绝"));
    QVERIFY(!save_detail_values("low_income", LOW_INCOME, 1, {"新", "址", "v"}).ok);
    QCOMPARE(query_scalar(db(), "SELECT group_concat(name) FROM low_income").toString(),
             QString("旧"));
}

void TestRecordStore::submission_to_master() {
    const auto added =
        save_record("low_income", std::nullopt, {{"name", "张三"}, {"custom_1", "v"}});
    // With no services, or with services not connected, nothing is sent and no warning is
    // returned.
    QVERIFY(submit_saved_record(nullptr, "low_income", added).isEmpty());
    FakeMaster master;
    master.connected = false;
    QVERIFY(submit_saved_record(&master, "low_income", added).isEmpty());
    QVERIFY(master.submitted.isEmpty());

    master.connected = true;
    QVERIFY(submit_saved_record(&master, "low_income", added).isEmpty());
    // The master receives the saved submission: real columns plus the stamp, without the custom
    // value.
    QCOMPARE(keys_of(master.submitted.last()), (QStringList{"name", "sync_stamp"}));

    master.fail_submit = true;
    // On a failed submit the master's message is embedded in a two-line warning that says the data
    // stays local and is marked for sync.
    QCOMPARE(
        submit_saved_record(&master, "low_income", added),
        QString("数据已保存本地，但同步主账号失败：超时\n数据已标记待同步，下次连接后自动重试"));
    master.throw_error = true;
    // A thrown error gives no warning text here.
    QVERIFY(submit_saved_record(&master, "low_income", added).isEmpty());

    // The whole save of a resident's editor: the group row and the master's copy without id.
    master.throw_error = false;
    master.fail_submit = false;
    EditorInputs inputs;
    inputs.texts = {{"name", " 王五 "}, {"house_no", "8号"}};
    inputs.group_id = "2";
    const QList<ModuleColumn> columns{
        {"姓名", "name"}, {"门牌号", "house_no"}, {"所属村组", "group_id"}};
    // A new resident's save stores the group id from inputs.group_id. The master's copy lists
    // name, house number, group and stamp, with no id.
    const auto saved = save_editor_record("resident", columns, std::nullopt, inputs, &master);
    QVERIFY(saved.ok);
    QVERIFY(saved.sync_warning.isEmpty());
    QCOMPARE(query_scalar(db(), "SELECT name || house_no || group_id FROM resident WHERE id = ?",
                          {saved.record_id})
                 .toString(),
             QString("王五8号2"));
    QCOMPARE(keys_of(master.submitted.last()),
             (QStringList{"name", "house_no", "group_id", "sync_stamp"}));
    const auto failed = save_editor_record("resident", columns, 999, inputs, &master);
    QVERIFY(!failed.ok);
    QCOMPARE(failed.message, QString("错误：未找到该记录"));
}

void TestRecordStore::delete_batch_skips_removed_rows() {
    exec_sql(db(),
             "INSERT INTO resident (id, name, house_no) VALUES (1, 'a', '1号'), (2, 'b', ''), "
             "(3, 'c', '3号'), (4, 'd', '4号');"
             "INSERT INTO custom_data (table_name, record_id, column_key, value) VALUES "
             "('resident', 1, 'custom_1', 'x'), ('resident', 3, 'custom_2', 'y'), "
             "('resident', 4, 'custom_1', 'keep'), ('low_income', 3, 'custom_1', 'keep')");
    // Rows bottom-up as the page passes them; record 2 and 99 were removed meanwhile.
    exec_sql(db(), "DELETE FROM resident WHERE id = 2");
    // Ids arrive bottom-up. Missing ids 99 and 2 are skipped, so 2 rows are deleted and house
    // numbers are collected in deletion order, 3 then 1. custom_data rows of the deleted residents
    // go, while resident 4's row and low_income's row 3 stay. One log line records the count.
    const auto result = delete_register_records("居民信息", "resident", {3, 99, 2, 1}, nullptr);
    QVERIFY(result.ok);
    QCOMPARE(result.deleted, 2);
    QCOMPARE(result.message, QString("已成功删除 2 条记录"));
    QCOMPARE(result.deleted_house_nos, (QStringList{"3号", "1号"}));
    QCOMPARE(query_scalar(db(), "SELECT group_concat(id) FROM resident").toString(), QString("4"));
    QCOMPARE(query_scalar(db(), "SELECT group_concat(value) FROM custom_data").toString(),
             QString("keep,keep"));
    QCOMPARE(query_scalar(db(), "SELECT op_type || op_desc || op_module FROM sys_log").toString(),
             QString("删除在居民信息批量删除2条记录居民信息"));

    // Other tables collect no house numbers.
    exec_sql(db(), "INSERT INTO children (id, name, house_no) VALUES (1, 'k', '5号')");
    // House numbers are collected only for the resident table.
    QVERIFY(delete_records("children", {1}).deleted_house_nos.isEmpty());
}

void TestRecordStore::delete_failure_commits_nothing() {
    // The trigger aborts the delete of id 2 after id 1 has gone. The whole batch rolls back, no
    // log row is written and the master is never asked.
    exec_sql(db(),
             "INSERT INTO low_income (id, name) VALUES (1, 'a'), (2, 'b');"
             "INSERT INTO custom_data (table_name, record_id, column_key, value) "
             "VALUES ('low_income', 1, 'custom_1', 'x');"
             "CREATE TRIGGER no_delete BEFORE DELETE ON low_income WHEN old.id = 2 "
             "BEGIN SELECT RAISE(ABORT, 'locked'); END;");
    FakeMaster master;
    const auto result = delete_register_records("低保户", "low_income", {1, 2}, &master);
    QVERIFY(!result.ok);
    QCOMPARE(result.message, QString("locked"));
    QCOMPARE(query_scalar(db(), "SELECT COUNT(*) FROM low_income").toInt(), 2);
    QCOMPARE(query_scalar(db(), "SELECT COUNT(*) FROM custom_data").toInt(), 1);
    QCOMPARE(query_scalar(db(), "SELECT COUNT(*) FROM sys_log").toInt(), 0);
    QVERIFY(master.deleted.isEmpty());
}

void TestRecordStore::delete_suffixes_data() {
    QTest::addColumn<int>("mode");  // 0 none, 1 unconnected, 2 all ok, 3 one fails, 4 throws
    QTest::addColumn<QString>("message");
    QTest::newRow("no services") << 0 << "已成功删除 2 条记录";
    QTest::newRow("not connected") << 1 << "已成功删除 2 条记录";
    QTest::newRow("all sent")
        << 2 << "已成功删除 2 条记录\n\n删除请求已提交主账号审核，审核通过后主账号数据才会删除";
    QTest::newRow("one failed")
        << 3
        << "已成功删除 2 条记录\n\n1条删除请求未提交主账号（本地已删除，下次连接后可手动同步）";
    QTest::newRow("error") << 4 << "已成功删除 2 条记录\n\n删除同步主账号失败：连接中断";
}

void TestRecordStore::delete_suffixes() {
    QFETCH(int, mode);
    QFETCH(QString, message);
    exec_sql(db(), "INSERT INTO low_income (id, name) VALUES (1, 'a'), (2, 'b')");
    FakeMaster master;
    // Modes: 0 passes no services, 1 is disconnected, 3 fails the delete of id 2, and 4 throws.
    // The message suffix depends on the mode.
    master.connected = mode != 1;
    master.fail_delete = mode == 3 ? QSet<qint64>{2} : QSet<qint64>{};
    master.throw_error = mode == 4;
    const auto result =
        delete_register_records("低保户", "low_income", {2, 1}, mode ? &master : nullptr);
    QCOMPARE(result.message, message);
    // With all deletes accepted, the master gets the ids in the order passed.
    if (mode == 2) QCOMPARE(master.deleted, (QList<qint64>{2, 1}));
}

void TestRecordStore::missing_master_counts_as_not_connected() {
    // A null services pointer counts as not connected.
    QVERIFY(!master_is_connected(nullptr));
    FakeMaster master;
    QVERIFY(master_is_connected(&master));
    master.connected = false;
    QVERIFY(!master_is_connected(&master));
}

void TestRecordStore::resident_age_data() {
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("age");
    // Ages are taken on 2026-03-01: 2026-1990 = 36 once the birthday has come, counting the day
    // itself, otherwise 35.
    QTest::newRow("birthday passed") << "1990-02-28"
                                     << "36";
    QTest::newRow("birthday today") << "1990-03-01"
                                    << "36";
    QTest::newRow("birthday ahead") << "1990-03-02"
                                    << "35";
    QTest::newRow("digits only") << "19900302"
                                 << "35";
    QTest::newRow("chinese form") << "1990年03月02日"
                                  << "35";
    // Without two-digit month and day the date is not parsed, so the age is empty.
    QTest::newRow("one-digit month") << "1990-3-2"
                                     << "";
    QTest::newRow("year and month") << "1990-03"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
    // Characters after the date, such as a time, are ignored.
    QTest::newRow("extra digits ignored") << "1990-03-01 12:00"
                                          << "36";
}

void TestRecordStore::resident_age() {
    QFETCH(QString, birth);
    QFETCH(QString, age);
    // The leading :: selects the free function, which the slot's name would otherwise hide.
    QCOMPARE(::resident_age(birth, QDate(2026, 3, 1)), age);
}

void TestRecordStore::resident_picker_list_and_filter() {
    exec_sql(db(),
             "INSERT INTO resident (name, idcard, birth_date, phone) VALUES "
             "('张三', '110X', '1990-01-01', '1'), ('张三', '220', NULL, '2'), ('Li', '', '', '')");
    // Ages are computed against the given date. Li comes first, and the two 张三 follow in insertion
    // order.
    const auto residents = load_resident_choices(QDate(2026, 3, 1));
    QCOMPARE(residents.size(), 3);
    QCOMPARE(residents.at(0).value("name"), QString("Li"));
    // The filter trims its text and ignores case ("110x" finds 110X, "li" finds Li). It matches
    // names or ID numbers and returns indexes, and an empty filter returns every resident.
    QCOMPARE(filter_resident_choices(residents, " 张三 ").size(), 2);  // both namesakes listed
    QCOMPARE(filter_resident_choices(residents, "110x"), (QList<int>{1}));
    QCOMPARE(filter_resident_choices(residents, "li"), (QList<int>{0}));
    QCOMPARE(filter_resident_choices(residents, "").size(), 3);
    QCOMPARE(residents.at(1).value("age"), QString("36"));
    // A NULL birth date gives an empty age.
    QVERIFY(residents.at(2).value("age").isEmpty());
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_record_store.moc"
