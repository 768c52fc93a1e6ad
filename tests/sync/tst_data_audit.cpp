// Approval and rejection of queued entries, the detail fields and the batch summary.
#include "core/clock.h"
#include "core/database.h"
#include "core/schema.h"
#include "support/test_env.h"
#include "sync/audit.h"

#include <QtTest>

namespace {
// Inserts one row straight into pending_data and returns its id. The row gets a fixed submit time
// and an empty conflict_info. By default it is a pending "submit" from sub1.
qint64 queue(const QString& table, const QString& data_json, const QString& action = "submit",
             const QString& status = "pending", const QString& user = "sub1") {
    auto conn = open_db();
    conn->exec(
        "INSERT INTO pending_data (table_name, data_json, submit_user, submit_time, status, "
        "conflict_info, action) VALUES (?, ?, ?, '2026-03-01 07:00:00', ?, '', ?)",
        {table, data_json, user, status, action});
    return conn->last_insert_id();
}

// Reads the status of pending entry ID through a fresh connection.
QString status_of(qint64 id) {
    return open_db()->scalar("SELECT status FROM pending_data WHERE id=?", {id}).toString();
}
}  // namespace

class TstDataAudit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tests may fix the clock. Resetting it after each test keeps a fixed time from leaking into
    // the next one.
    void cleanup() { set_clock_for_tests({}); }

    void approval_inserts_with_the_submitter_as_owner() {
        TestDataDir env;
        init_db();
        // Approval writes this fixed time as the row's sync_stamp.
        set_clock_for_tests(
            [] { return QDateTime::fromString("2026-03-02 09:30:00", "yyyy-MM-dd HH:mm:ss"); });
        // The queued id, owner and sync_stamp are all replaced, and the key that is not a column
        // is dropped, as the checks below show.
        const qint64 pid = queue(
            "resident",
            R"({"id": 77, "name": "张三", "idcard": "110", "owner": "peer", "sync_stamp": "2020", "不是列": 1})");
        const auto [ok, message] = helintong::_do_approve_single(pid, "admin");
        QVERIFY(ok);
        QCOMPARE(message, QStringLiteral("数据已审核通过并加入数据库"));
        auto row = open_db()->query_one("SELECT id, name, owner, sync_stamp FROM resident");
        // The inserted row gets an id of its own, not 77.
        QVERIFY(row->text(0) != QStringLiteral("77"));
        QCOMPARE(row->text(1), QStringLiteral("张三"));
        QCOMPARE(row->text(2), QStringLiteral("sub1"));
        QCOMPARE(row->text(3), QStringLiteral("2026-03-02 09:30:00"));
        QCOMPARE(status_of(pid), QStringLiteral("approved"));
        // The log names the inserted columns. Neither id nor the unknown key appears among them.
        QCOMPARE(
            open_db()->scalar("SELECT op_desc FROM sys_log WHERE op_type='数据审核'").toString(),
            QStringLiteral("审核通过 #%1，表：resident，插入字段：name,idcard,owner,sync_stamp")
                .arg(pid));
        // Approved entries are final.
        QCOMPARE(helintong::_do_approve_single(pid).ok, false);
        // The refused second approval added no row.
        QCOMPARE(open_db()->scalar("SELECT COUNT(*) FROM resident").toInt(), 1);
        // An id with no entry behind it fails with a message.
        QCOMPARE(helintong::_do_approve_single(9999).message, QStringLiteral("数据不存在"));
    }

    void tables_without_owner_and_entries_without_columns() {
        TestDataDir env;
        init_db();
        open_db()->exec("INSERT INTO custom_forms (id, form_name) VALUES (3, 'f')");
        const qint64 form =
            queue("custom_form_data",
                  R"({"form_id": 3, "data_json": "{}", "owner": "x", "sync_stamp": "y"})");
        // Approval succeeds even though the entry carries owner and sync_stamp keys, and the row
        // lands with form_id 3.
        QVERIFY(helintong::_do_approve_single(form).ok);
        QCOMPARE(open_db()->scalar("SELECT COUNT(*) FROM custom_form_data WHERE form_id=3").toInt(),
                 1);

        // Besides id and owner this entry holds only a key that is no column, so nothing is left
        // to insert. It fails and stays pending.
        const qint64 useless = queue("resident", R"({"id": 1, "owner": "x", "foo": "bar"})");
        const auto [ok, message] = helintong::_do_approve_single(useless);
        QVERIFY(!ok);
        QCOMPARE(message, QStringLiteral("审核数据中没有可插入的有效字段（表：resident）"));
        QCOMPARE(status_of(useless), QStringLiteral("pending"));

        // A failing insert rolls back and leaves the entry waiting with the database's text.
        const qint64 broken = queue("custom_form_data", R"({"data_json": "{}"})");
        const auto failed = helintong::_do_approve_single(broken);
        QVERIFY(!failed.ok);
        // The failure message carries the database's NOT NULL text.
        QVERIFY(failed.message.contains("NOT NULL"));
        QCOMPARE(status_of(broken), QStringLiteral("pending"));
    }

    // Delete entries take the row id from the "id" key of data_json and remove that row on
    // approval.
    void delete_requests_on_approval() {
        TestDataDir env;
        init_db();
        open_db()->exec("INSERT INTO resident (id, name) VALUES (5, '李四')");
        // The extra "table" key is not needed; the next entry works without it.
        const qint64 pid = queue("resident", R"({"id": 5, "table": "resident"})", "delete");
        const auto [ok, message] = helintong::_do_approve_single(pid, "admin");
        QVERIFY(ok);
        QCOMPARE(message, QStringLiteral("删除审核通过，记录ID=5已从resident删除"));
        QCOMPARE(open_db()->scalar("SELECT COUNT(*) FROM resident").toInt(), 0);
        QCOMPARE(
            open_db()->scalar("SELECT op_desc FROM sys_log WHERE op_type='数据审核'").toString(),
            QStringLiteral("审核通过删除请求 #%1，表：resident，记录ID：5").arg(pid));
        // An already missing row still approves.
        const qint64 gone = queue("resident", R"({"id": 5})", "delete");
        QVERIFY(helintong::_do_approve_single(gone).ok);
        QCOMPARE(status_of(gone), QStringLiteral("approved"));
        // Without an id the delete is refused and the entry stays pending.
        const qint64 no_id = queue("resident", R"({"name": "x"})", "delete");
        QCOMPARE(helintong::_do_approve_single(no_id).message,
                 QStringLiteral("删除请求数据中缺少记录ID"));
        QCOMPARE(status_of(no_id), QStringLiteral("pending"));
    }

    // With two pending entries and one approved, count_pending_audit counts only the pending two.
    void rejection_and_counting() {
        TestDataDir env;
        init_db();
        const qint64 a = queue("resident", R"({"name": "a"})");
        queue("resident", R"({"name": "b"})");
        queue("resident", R"({"name": "c"})", "submit", "approved");
        QCOMPARE(count_pending_audit(), 2);
        // A null reason is stored as an empty string, and the log line ends right after the reason
        // label.
        QVERIFY(helintong::_do_reject_single(a, QString(), "admin"));
        QCOMPARE(status_of(a), QStringLiteral("rejected"));
        QCOMPARE(open_db()->scalar("SELECT reason FROM pending_data WHERE id=?", {a}).toString(),
                 QString(""));
        QCOMPARE(
            open_db()->scalar("SELECT op_desc FROM sys_log WHERE op_type='数据审核'").toString(),
            QStringLiteral("拒绝 #%1，原因：").arg(a));
        QCOMPARE(count_pending_audit(), 1);
        QVERIFY(!helintong::_do_reject_single(a, "again"));  // final state
        // The "pending" filter leaves one entry, while an empty status lists all three.
        QCOMPARE(list_pending_entries("pending").size(), 1);
        const auto all = list_pending_entries(QString());
        QCOMPARE(all.size(), 3);
        QVERIFY(all.first().id > all.last().id);  // newest first
    }

    // Each of the five keys becomes one field. Known columns get labels and an unknown key keeps
    // its own name. A null value becomes an empty value, and 1.5 reads as "1.5".
    void detail_fields_are_labelled() {
        TestDataDir env;
        init_db();
        PendingEntry entry;
        entry.table_name = "resident";
        entry.data_json =
            R"({"id": 3, "name": "张三", "owner": null, "sync_stamp": "s", "zzz": 1.5})";
        const QList<AuditField> fields = pending_detail_fields(entry);
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0].label, QStringLiteral("记录ID"));
        QCOMPARE(fields[1].label, QStringLiteral("姓名"));
        QCOMPARE(fields[1].value, QStringLiteral("张三"));
        QCOMPARE(fields[2].label, QStringLiteral("所属用户"));
        QCOMPARE(fields[2].value, QString());
        QCOMPARE(fields[3].label, QStringLiteral("同步时间戳"));
        QCOMPARE(fields[4].label, QStringLiteral("zzz"));
        QCOMPARE(fields[4].value, QStringLiteral("1.5"));
        // Text that is not JSON gives one raw-data field holding the text unchanged.
        entry.data_json = "not json {";
        const QList<AuditField> raw = pending_detail_fields(entry);
        QCOMPARE(raw.size(), 1);
        QCOMPARE(raw[0].label, QStringLiteral("原始数据"));
        QCOMPARE(raw[0].value, QStringLiteral("not json {"));
        // An unknown status comes back as it is, and an empty action counts as an addition.
        QCOMPARE(audit_status_text("pending"), QStringLiteral("待审核"));
        QCOMPARE(audit_status_text("odd"), QStringLiteral("odd"));
        QCOMPARE(audit_action_text("", false), QStringLiteral("新增"));
        QCOMPARE(audit_action_text("delete", true), QStringLiteral("删除请求"));
    }

    // With twelve failures, the summary lists the first ten as "#id: message" lines and then
    // counts the rest: 12 − 10 = 2. With no failures the summary is the counts line alone.
    void batch_summary_lists_ten_failures() {
        QList<std::pair<qint64, QString>> failures;
        for (int i = 1; i <= 12; ++i) failures.append({i, QStringLiteral("错误%1").arg(i)});
        const QString text = batch_approve_summary(3, failures);
        QVERIFY(text.startsWith(
            QStringLiteral("批量审核完成：成功 3 条，失败 12 条\n\n失败详情：\n#1: 错误1\n")));
        QVERIFY(text.contains(QStringLiteral("#10: 错误10")));
        QVERIFY(!text.contains(QStringLiteral("#11:")));
        QVERIFY(text.endsWith(QStringLiteral("\n... 还有 2 条")));
        QCOMPARE(batch_approve_summary(2, {}),
                 QStringLiteral("批量审核完成：成功 2 条，失败 0 条"));
    }
};

QTEST_GUILESS_MAIN(TstDataAudit)
#include "tst_data_audit.moc"
