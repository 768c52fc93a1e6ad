// The master's decision on submitted records: update, skip, queue, insert, delete requests.
#include "sync_fixture.h"

#include "core/clock.h"
#include "core/json_text.h"
#include "sync/sync_submit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// Exercises the master's handling of submitted records, first by calling handle_sync_submit
// directly and then through the /api/submit HTTP route. The direct tests build a SubmitEnv first:
// it creates a data directory and database, pins the clock to STAMP, and seeds one resident and
// custom form 7. submit and count each open their own connection to that database. The HTTP tests
// use SyncFixture instead, whose key headers the server requires. Each test then checks both the
// JSON answer and the rows left in the target table and in pending_data.
struct Answer {
    int status;
    json body;
};

// Parses both the request and the answer with ordered_json, so comparing dump() strings also
// checks key order; malformed text makes json::parse throw rather than return.
Answer submit(const std::string& text) {
    const SyncJsonAnswer answer = handle_sync_submit(*open_db(), json::parse(text));
    return {answer.status, json::parse(answer.json_text)};
}

// Runs a single-value query on a fresh connection; a NULL result comes back as 0 through toInt.
int count(const QString& sql, const QVariantList& params = {}) {
    return open_db()->scalar(sql, params).toInt();
}

// The only time the test clock returns: rows whose sync_stamp or submit_time equals this were
// stamped by the server, not copied from the submitted data.
const QString STAMP = QStringLiteral("2026-03-01 08:00:00");

// Construct one per test before calling submit or count; the seeded resident is the table's first
// row, which is why the tests treat it as id 1.
class SubmitEnv {
public:
    // Declared before the constructor body runs, so the data directory exists before init_db uses
    // it.
    TestDataDir env;
    SubmitEnv() {
        init_db();
        // The format must match STAMP's text so the clock value and the compared strings agree.
        set_clock_for_tests([] { return QDateTime::fromString(STAMP, "yyyy-MM-dd HH:mm:ss"); });
        auto conn = open_db();
        conn->exec(
            "INSERT INTO resident (name, idcard, phone, gender, owner, sync_stamp) "
            "VALUES ('张三', '110101199001011234', '13800000000', '男', 'admin', 'old')");
        conn->exec("INSERT INTO custom_forms (id, form_name) VALUES (7, '走访记录')");
    }
    // Clears the pinned clock so a later test does not inherit a fixed time.
    ~SubmitEnv() { set_clock_for_tests({}); }
};
}  // namespace

class TstSyncSubmit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a request body, the expected HTTP status and the expected error text; every
    // one must leave the database untouched.
    void refused_requests_change_nothing_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no table") << R"({"data": {"name": "x"}})" << 400 << "缺少table或data";
        QTest::newRow("empty data")
            << R"({"table": "resident", "data": {}})" << 400 << "缺少table或data";
        QTest::newRow("accounts")
            << R"({"table": "sys_user", "data": {"username": "x", "role": "admin"}})" << 403
            << "非法的表名";
        QTest::newRow("settings")
            << R"({"table": "sys_config", "data": {"key": "sync_secret", "value": "x"}})" << 403
            << "非法的表名";
        // A delete aimed at a protected table is refused by the table check with 403 before any
        // delete handling could queue it.
        QTest::newRow("delete an account")
            << R"({"table": "sys_user", "action": "delete", "id": 1, "data": {"id": 1}})" << 403
            << "非法的表名";
        QTest::newRow("SQL in the table name")
            << R"({"table": "resident; DROP TABLE resident", "data": {"name": "x"}})" << 403
            << "非法的表名";
        QTest::newRow("table outside the whitelist")
            << R"({"table": "sqlite_master", "data": {"name": "x"}})" << 403 << "非法的表名";
        // A non-object data is reported as 500, not as a 400 like the missing-field cases.
        QTest::newRow("data is a list")
            << R"({"table": "resident", "data": [1, 2]})" << 500 << "data必须是JSON对象";
        QTest::newRow("delete without id")
            << R"({"table": "resident", "action": "delete", "data": {"name": "x"}})" << 400
            << "删除操作缺少id";
    }

    // Besides status and error, it checks that nothing was queued, the seeded resident still
    // stands alone, no account was added and the secret setting was not written.
    void refused_requests_change_nothing() {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        SubmitEnv env;
        // Read beforehand because init_db may seed accounts of its own; only a change in the count
        // matters.
        const int users = count("SELECT COUNT(*) FROM sys_user");
        const Answer answer = submit(body.toStdString());
        QCOMPARE(answer.status, status);
        QCOMPARE(from_std(answer.body["error"].get<std::string>()), error);
        QCOMPARE(count("SELECT COUNT(*) FROM pending_data"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM resident"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM sys_user"), users);
        QCOMPARE(count("SELECT COUNT(*) FROM sys_config WHERE key='sync_secret' AND value='x'"), 0);
    }

    // Covers the update path: id 1 exists, so the row changes in place and nothing is queued.
    void edits_of_stored_rows_apply_at_once() {
        SubmitEnv env;
        Answer answer = submit(R"({"table": "resident", "submit_user": "sub1",
            "data": {"id": 1, "phone": "13911111111", "no_such_column": "x", "sync_stamp": "peer"}})");
        // Comparing the whole dump proves the answer has exactly these keys in this order, with no
        // pending_id.
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body.dump(), json::parse(R"({"success": true, "action": "update", "id": 1,
            "need_review": false, "message": "数据已更新"})")
                                         .dump());
        auto row = open_db()->query_one("SELECT phone, sync_stamp, name FROM resident WHERE id=1");
        QCOMPARE(row->text(0), QStringLiteral("13911111111"));
        // The submitted "peer" stamp is replaced by the clock value, while the unknown column is
        // dropped without error.
        QCOMPARE(row->text(1), STAMP);
        // Columns absent from the data keep their stored value.
        QCOMPARE(row->text(2), QStringLiteral("张三"));
        QCOMPARE(count("SELECT COUNT(*) FROM pending_data"), 0);

        // An id that is not stored is a new record under a new id.
        answer = submit(R"({"table": "resident", "submit_user": "sub1",
            "data": {"id": 99, "name": "李四", "idcard": "220"}})");
        // Id 99 is ignored: the row gets the next id, 2, and a queue row already marked approved
        // is returned as pending_id.
        QCOMPARE(answer.body["need_review"].get<bool>(), false);
        QCOMPARE(answer.body["message"].get<std::string>(), std::string("数据已同步"));
        QCOMPARE(answer.body["id"].get<int>(), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM resident WHERE id=99"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM pending_data WHERE status='approved' AND id=?",
                       {answer.body["pending_id"].get<int>()}),
                 1);
    }

    // A record with the same ID number as a stored one is either skipped or queued, depending on
    // whether its other columns match.
    void duplicates_are_skipped_or_queued() {
        SubmitEnv env;
        // The same record apart from owner and sync_stamp: skipped, nothing written.
        Answer answer =
            submit(R"({"table": "resident", "submit_user": "sub1", "data": {"name": "张三",
            "idcard": "110101199001011234", "phone": "13800000000", "gender": "男", "owner": "sub1",
            "sync_stamp": "2020"}})");
        // Skipped because only owner and sync_stamp differ, and those two are not compared.
        QCOMPARE(answer.body["action"].get<std::string>(), std::string("skip"));
        QCOMPARE(answer.body["id"].get<int>(), 1);
        QCOMPARE(from_std(answer.body["message"].get<std::string>()),
                 QStringLiteral("完全相同数据（身份证号:110101199001011234），自动跳过"));
        QCOMPARE(count("SELECT COUNT(*) FROM pending_data"), 0);

        // A stored NULL does not equal a submitted empty value.
        answer = submit(
            R"({"table": "resident", "data": {"idcard": "110101199001011234", "name": "张三", "relation": ""}})");
        // The stored relation is NULL, the submitted one is "", and that counts as a difference,
        // so review is needed.
        QCOMPARE(answer.body["need_review"].get<bool>(), true);

        // One differing column: queued for review.
        answer = submit(R"({"table": "resident", "submit_user": "sub1", "data": {"name": "张三",
            "idcard": "110101199001011234", "phone": "13999999999"}})");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body["need_review"].get<bool>(), true);
        const QString conflict =
            QStringLiteral("身份证号重复（110101199001011234），数据有差异，需审核");
        QCOMPARE(from_std(answer.body["message"].get<std::string>()), conflict);
        // A queued conflict has no stored row yet, so the answer carries no id.
        QVERIFY(!answer.body.contains("id"));
        // The queue row records the submitter, the action, the clock time and the same conflict
        // text the answer shows.
        QCOMPARE(
            count("SELECT COUNT(*) FROM pending_data WHERE status='pending' AND conflict_info=? "
                  "AND submit_user='sub1' AND action='submit' AND submit_time=?",
                  {conflict, STAMP}),
            1);
        QCOMPARE(count("SELECT COUNT(*) FROM resident"), 1);

        // Name with phone: the similar-record rule and its text.
        answer = submit(
            R"({"table": "party_member", "data": {"姓名": "王五", "name": "王五", "phone": "1"}})");
        QCOMPARE(answer.body["need_review"].get<bool>(), false);
        answer = submit(
            R"({"table": "party_member", "data": {"name": "王五", "phone": "1", "nation": "汉"}})");
        // With no ID number, the same name and phone mark the second record as similar, and a
        // missing address is shown as "-".
        QCOMPARE(from_std(answer.body["message"].get<std::string>()),
                 QStringLiteral("检测到相似数据（姓名:王五，电话:1，地址:-），需审核"));
    }

    // contract has no identity columns, so nothing is compared and the record is inserted straight
    // away.
    void registers_without_identity_columns_insert_directly() {
        SubmitEnv env;
        // A key that tries to smuggle SQL is no column and is dropped.
        json body =
            json::parse(R"({"table": "contract", "submit_user": "sub1", "conflict_info": "来自手机",
            "data": {"contract_name": "鱼塘承包", "party_a": "村委会", "owner": "peer", "sync_stamp": "peer",
                     "idcard": "1"}})");
        // Set through the json API so the quote and semicolons reach the handler as one key; it is
        // not a known column and is dropped.
        body["data"]["name\"; DROP TABLE contract; --"] = "x";
        const SyncJsonAnswer raw = handle_sync_submit(*open_db(), body);
        const Answer answer{raw.status, json::parse(raw.json_text)};
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body["need_review"].get<bool>(), false);
        // The body's own conflict text stands when no candidate replaces it.
        QCOMPARE(from_std(answer.body["message"].get<std::string>()), QStringLiteral("来自手机"));
        auto row = open_db()->query_one("SELECT contract_name, owner, sync_stamp FROM contract");
        QVERIFY(row);
        QCOMPARE(row->text(0), QStringLiteral("鱼塘承包"));
        // The owner is taken from submit_user, not from the submitted "peer".
        QCOMPARE(row->text(1), QStringLiteral("sub1"));
        QCOMPARE(row->text(2), STAMP);
        const auto queued = open_db()->query_one("SELECT status, data_json FROM pending_data");
        QCOMPARE(queued->text(0), QStringLiteral("approved"));
        QVERIFY(queued->text(1).contains(QStringLiteral("鱼塘承包")));  // non-ASCII kept
    }

    // Delete requests: custom_form_data rows are deleted at once, while register records are
    // queued for approval.
    void delete_requests() {
        SubmitEnv env;
        auto conn = open_db();
        conn->exec("INSERT INTO custom_form_data (id, form_id, data_json) VALUES (5, 7, '{}')");
        Answer answer = submit(
            R"({"table": "custom_form_data", "action": "delete", "id": 5, "data": {"id": 5}})");
        // The direct delete reports how many rows it removed.
        QCOMPARE(answer.body.dump(), json::parse(R"({"success": true, "action": "delete", "id": 5,
            "need_review": false, "message": "数据已删除", "deleted": 1})")
                                         .dump());
        QCOMPARE(count("SELECT COUNT(*) FROM custom_form_data"), 0);

        answer = submit(R"({"table": "resident", "action": "delete", "submit_user": "sub1",
            "data": {"id": 1, "name": "张三", "idcard": "110", "phone": "138"}})");
        QCOMPARE(answer.body["need_review"].get<bool>(), true);
        QCOMPARE(from_std(answer.body["message"].get<std::string>()),
                 QStringLiteral("删除请求已提交，需主账号审核通过后生效"));
        QCOMPARE(count("SELECT COUNT(*) FROM resident"), 1);
        auto queued =
            conn->query_one("SELECT conflict_info, action, status, data_json FROM pending_data");
        // The queued text names the submitter and the table's label, then the identity fields in
        // the order name, ID number, phone.
        QCOMPARE(queued->text(0),
                 QStringLiteral("子账号sub1请求删除居民信息：姓名:张三，身份证号:110，电话:138"));
        QCOMPARE(queued->text(1), QStringLiteral("delete"));
        QCOMPARE(queued->text(2), QStringLiteral("pending"));
        // The match on a space after the colon follows how the queued JSON is serialized.
        QVERIFY(queued->text(3).contains(QStringLiteral("\"table\": \"resident\"")));

        // Only a phone is no identity: the id text is used.
        submit(R"({"table": "contract", "action": "delete", "id": 42, "data": {"phone": "138"}})");
        // Id 2 because this is the second queue row in this environment.
        QCOMPARE(conn->scalar("SELECT conflict_info FROM pending_data WHERE id=2").toString(),
                 QStringLiteral("子账号unknown请求删除记录ID=42"));
    }

    // Fields other than form_id are packed into data_json in submitted order, and submit_user and
    // submit_time are filled in.
    void form_records_are_completed() {
        SubmitEnv env;
        Answer answer = submit(R"({"table": "custom_form_data", "submit_user": "app",
            "data": {"form_id": 7, "走访对象": "张三", "情况": "良好"}})");
        QCOMPARE(answer.body["need_review"].get<bool>(), false);
        auto row = open_db()->query_one(
            "SELECT data_json, submit_user, submit_time, form_id FROM custom_form_data");
        QCOMPARE(row->text(0), QStringLiteral("{\"走访对象\": \"张三\", \"情况\": \"良好\"}"));
        QCOMPARE(row->text(1), QStringLiteral("app"));
        QCOMPARE(row->text(2), STAMP);
        // form_id reads back as text "7" through text().
        QCOMPARE(row->text(3), QStringLiteral("7"));

        // A failing insert keeps the queue row as a review (form_id may not be NULL).
        answer = submit(R"({"table": "custom_form_data", "data": {"备注": "缺表单"}})");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body["need_review"].get<bool>(), true);
        const QString message = from_std(answer.body["message"].get<std::string>());
        QVERIFY2(message.startsWith(QStringLiteral("插入失败：")) &&
                     message.endsWith(QStringLiteral("，需审核")),
                 qPrintable(message));
        QCOMPARE(count("SELECT COUNT(*) FROM pending_data WHERE status='pending'"), 1);
        // Only the first form record is stored.
        QCOMPARE(count("SELECT COUNT(*) FROM custom_form_data"), 1);
    }

    // Posts through the HTTP server and checks that the key headers are required and that
    // malformed JSON is rejected.
    void submissions_over_http() {
        SyncFixture f;
        auto c = f.client();
        auto result = c->Post(
            "/api/submit", f.key_headers(),
            R"({"table": "resident", "data": {"name": "赵六", "idcard": "330"}, "submit_user": "sub9"})",
            "application/json");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        const QJsonObject answer =
            QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
        QCOMPARE(answer.value("success").toBool(), true);
        // The new resident's owner comes from submit_user sub9.
        QCOMPARE(count("SELECT COUNT(*) FROM resident WHERE owner='sub9'"), 1);
        QCOMPARE(c->Post("/api/submit", f.key_headers(), "{not json", "application/json")->status,
                 400);
        // Without the key headers the server answers 401, and the count below shows nothing was
        // stored.
        QCOMPARE(c->Post("/api/submit", R"({"table": "resident", "data": {"name": "x"}})",
                         "application/json")
                     ->status,
                 401);
        QCOMPARE(count("SELECT COUNT(*) FROM resident"), 1);
    }

    // Peers key records by the register's labels as often as by column keys.
    void label_keyed_submissions_over_http() {
        SyncFixture f;
        open_db()->exec(
            "INSERT INTO resident (id, name, phone, house_no) VALUES (1, '张三', '138', '1号')");
        auto c = f.client();
        const auto post = [&](const char* body) {
            return c->Post("/api/submit", f.key_headers(), body, "application/json");
        };

        auto result = post(R"({"table": "resident", "submit_user": "sub1", "data": {"姓名": "李四",
            "身份证号": "110101199202021234", "联系电话": "13911111111", "门牌号": "8号"}})");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        // json_of and error_of parse the HTTP answer into a JSON object or its error text.
        const int new_id = json_of(result).value("id").toInt();
        auto row = open_db()->query_one(
            "SELECT name, idcard, phone, house_no FROM resident WHERE id=?", {new_id});
        QVERIFY(row);
        QCOMPARE(row->text(0), QStringLiteral("李四"));
        QCOMPARE(row->text(1), QStringLiteral("110101199202021234"));
        QCOMPARE(row->text(2), QStringLiteral("13911111111"));
        QCOMPARE(row->text(3), QStringLiteral("8号"));
        // The queued copy is keyed by columns, so an approval of it could store it too.
        QVERIFY(open_db()
                    ->scalar("SELECT data_json FROM pending_data")
                    .toString()
                    .contains(QStringLiteral("\"house_no\": \"8号\"")));

        // Each table has its own labels: the student's ID number is id_card.
        result = post(R"({"table": "student", "data": {"姓名": "小明", "身份证号": "330"}})");
        QCOMPARE(result->status, 200);
        QCOMPARE(count("SELECT COUNT(*) FROM student WHERE name='小明' AND id_card='330'"), 1);

        // An edit by label; a column key sent beside a label of its column wins.
        result = post(R"({"table": "resident", "data": {"id": 1, "联系电话": "13922222222",
            "门牌号": "标签", "house_no": "2号"}})");
        QCOMPARE(result->status, 200);
        QCOMPARE(json_of(result).value("message").toString(), QStringLiteral("数据已更新"));
        row = open_db()->query_one("SELECT name, phone, house_no FROM resident WHERE id=1");
        QCOMPARE(row->text(0), QStringLiteral("张三"));
        QCOMPARE(row->text(1), QStringLiteral("13922222222"));
        QCOMPARE(row->text(2), QStringLiteral("2号"));

        // Nothing the table knows: refused, nothing written, for a new record and an edit.
        const int residents = count("SELECT COUNT(*) FROM resident");
        const int queued = count("SELECT COUNT(*) FROM pending_data");
        // None of these bodies has a key the table maps to a column; owner alone does not count,
        // and id 99 with unknown keys is refused too.
        for (const char* body :
             {R"({"table": "resident", "data": {"外号": "小李", "户口": "农业"}})",
              R"({"table": "resident", "data": {"id": 1, "外号": "小李", "owner": "sub1"}})",
              R"({"table": "resident", "data": {"id": 99, "外号": "小李"}})"}) {
            result = post(body);
            QVERIFY(result);
            QCOMPARE(result->status, 400);
            QCOMPARE(error_of(result), QStringLiteral("没有可识别的字段"));
        }
        QCOMPARE(count("SELECT COUNT(*) FROM resident"), residents);
        QCOMPARE(count("SELECT COUNT(*) FROM pending_data"), queued);
        // The refused edit did not set the owner of row 1.
        QCOMPARE(count("SELECT COUNT(*) FROM resident WHERE id=1 AND owner IS NULL"), 1);
    }

    // Labels the office gave columns in 表头设置 name those columns too: the submitter's own
    // layout first, then labels the other layouts agree on; built-in labels and keys still win.
    void office_labels_over_http() {
        // The label rules, traced: sub1's own 门牌 picks house_no over admin's grid_worker, admin's
        // 联系电话 loses to the built-in phone label, and 网格长 means bank_name to admin but grid_worker
        // to clerk, so it names nothing.
        SyncFixture f;
        open_db()->exec(
            "INSERT INTO column_config (user_name, table_name, column_key, display_name, visible) "
            "VALUES ('admin', 'resident', 'idcard', '证件号', 1), "
            "('admin', 'resident', 'phone', '手机号', 1), "
            "('admin', 'resident', 'bank_card', '联系电话', 1), "
            "('sub1', 'resident', 'house_no', '门牌', 1), "
            "('admin', 'resident', 'grid_worker', '门牌', 1), "
            "('admin', 'resident', 'bank_name', '网格长', 1), "
            "('clerk', 'resident', 'grid_worker', '网格长', 1), "
            "('admin', 'resident', 'custom_1', '外号', 1)");
        auto c = f.client();
        const auto post = [&](const char* body) {
            return c->Post("/api/submit", f.key_headers(), body, "application/json");
        };
        auto result = post(R"({"table": "resident", "submit_user": "sub1", "data": {"姓名": "王二",
            "证件号": "110101199303031234", "联系电话": "138", "门牌": "5号",
            "网格长": "老王"}})");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        // The new row's id is reused to build the edit requests below.
        const int id = json_of(result).value("id").toInt();
        // "联系电话" stays the phone's label; the label two layouts disagree on names nothing.
        QCOMPARE(open_db()
                     ->scalar("SELECT idcard || '|' || phone || '|' || house_no || '|' || "
                              "COALESCE(bank_card, grid_worker, bank_name, '∅') FROM resident "
                              "WHERE id=?",
                              {id})
                     .toString(),
                 QStringLiteral("110101199303031234|138|5号|∅"));

        // The renamed ID number finds the stored record: the same record is skipped.
        result = post(R"({"table": "resident", "data": {"证件号": "110101199303031234",
            "姓名": "王二", "phone": "138", "house_no": "5号"}})");
        QCOMPARE(json_of(result).value("action").toString(), QStringLiteral("skip"));

        // An edit by another submitter's label; a custom column's label stores nothing.
        const std::string edit =
            R"({"table": "resident", "submit_user": "sub2", "data": {"id": )" + std::to_string(id);
        // sub2 has no layout of its own, so admin's 手机号 names phone; 外号 maps to custom_1, a custom
        // column, and stores nothing.
        result = post((edit + R"(, "手机号": "139", "外号": "小王"}})").c_str());
        QCOMPARE(result->status, 200);
        QCOMPARE(count("SELECT COUNT(*) FROM resident WHERE id=? AND phone='139'", {id}), 1);
        // With only the custom column's label left, no field is recognised and the edit is
        // refused.
        result = post((edit + R"(, "外号": "小王"}})").c_str());
        QCOMPARE(result->status, 400);
        QCOMPARE(error_of(result), QStringLiteral("没有可识别的字段"));
    }
};

// Runs every private slot as a test without creating a GUI application.
QTEST_GUILESS_MAIN(TstSyncSubmit)
#include "tst_sync_submit.moc"
