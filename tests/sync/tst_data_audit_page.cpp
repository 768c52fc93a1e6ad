// The "数据审核" page on a temporary database: listing, selection, batches, detail dialog.
#include "core/database.h"
#include "core/schema.h"
#include "ui/app_style.h"
#include "ui/prompts.h"
#include "support/test_env.h"
#include "sync/data_audit_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {
// Like the other queue helper, except that status comes before action. CONFLICT goes into
// conflict_info, and the submitter is always sub1.
qint64 queue(const QString& table, const QString& data_json, const QString& status = "pending",
             const QString& action = "submit", const QString& conflict = QString()) {
    auto conn = open_db();
    conn->exec(
        "INSERT INTO pending_data (table_name, data_json, submit_user, submit_time, status, "
        "conflict_info, action) VALUES (?, ?, 'sub1', '2026-03-01 07:00:00', ?, ?, ?)",
        {table, data_json, status, conflict, action});
    return conn->last_insert_id();
}

// "title|text" of the last prompt, question or text input included.
QString last_shown(const ScriptedPrompts& script, int back = 0) {
    // Returns an empty string when fewer than BACK + 1 prompts were shown. BACK 0 is the latest
    // prompt and 1 the one before it.
    if (script.shown.size() <= back) return QString();
    const auto& shown = script.shown.at(script.shown.size() - 1 - back);
    return shown.title + "|" + shown.text;
}

// Clears the selection and then selects whole rows by index, so exactly ROWS end up selected. The
// current cell is left unchanged.
void select_rows(QTableWidget* table, const QList<int>& rows) {
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
}  // namespace

class TstDataAuditPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lists_by_status_and_batches_only_waiting_rows() {
        TestDataDir env;
        init_db();
        const qint64 a = queue("resident", R"({"name": "甲"})");
        const qint64 b = queue("resident", R"({"name": "乙"})", "approved");
        const qint64 c =
            queue("resident", R"({"id": 1})", "pending", "delete", "子账号sub1请求删除记录ID=1");
        // The page fills its table when it is built. The prompts raised by the actions below are
        // recorded in SCRIPT.
        DataAuditPage page("admin");
        ScriptedPrompts script;
        auto* table = page.findChild<QTableWidget*>("auditTable");
        auto* status = page.findChild<QComboBox*>("auditStatus");
        QVERIFY(table && status);
        // The default filter shows only pending entries, newest first, which is why c is row 0.
        QCOMPARE(table->rowCount(), 2);  // "待审核" first
        QCOMPARE(table->item(0, 0)->text(), QString::number(c));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("resident(删除)"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("resident(新增)"));
        // "全部" shows all three entries, with the approved b in row 1.
        status->setCurrentText(QStringLiteral("全部"));
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("已通过"));

        // Three selected, one already approved: a batch of two.
        select_rows(table, {0, 1, 2});
        // Answering No to the confirmation leaves both pending entries untouched.
        script.answers = {QMessageBox::No};
        page.batch_approve_pending();
        // Only the two pending rows count toward the batch; the approved row is left out.
        QCOMPARE(last_shown(script), QStringLiteral("批量审核|确定要批量通过 2 条待审核数据吗？"));
        QCOMPARE(
            open_db()->scalar("SELECT COUNT(*) FROM pending_data WHERE status='pending'").toInt(),
            2);

        // A blank batch reason becomes "批量拒绝".
        select_rows(table, {0, 1, 2});
        // A reason made only of spaces is replaced by the default reason. Both pending rows get
        // it, and b stays approved.
        script.text_answers = {QStringLiteral("   ")};
        page.batch_reject_pending();
        // The reason input is the prompt just before the success message.
        QCOMPARE(last_shown(script, 1),
                 QStringLiteral("批量拒绝原因|将拒绝 2 条数据，请输入拒绝原因："));
        QCOMPARE(last_shown(script), QStringLiteral("成功|已批量拒绝 2 条数据"));
        QCOMPARE(
            open_db()->scalar("SELECT COUNT(*) FROM pending_data WHERE reason='批量拒绝'").toInt(),
            2);
        QCOMPARE(open_db()->scalar("SELECT status FROM pending_data WHERE id=?", {b}).toString(),
                 QStringLiteral("approved"));
        Q_UNUSED(a);

        table->clearSelection();
        page.batch_approve_pending();
        // With nothing selected, the batch asks for a selection before doing anything.
        QCOMPARE(last_shown(script), QStringLiteral("提示|请先勾选待审核数据（复选框）"));
    }

    void single_actions_check_the_current_row() {
        TestDataDir env;
        init_db();
        queue("resident", R"({"name": "甲", "idcard": "1"})", "approved");
        const qint64 waiting = queue("resident", R"({"name": "乙", "idcard": "2"})");
        DataAuditPage page("admin");
        ScriptedPrompts script;
        auto* table = page.findChild<QTableWidget*>("auditTable");
        page.findChild<QComboBox*>("auditStatus")->setCurrentText(QStringLiteral("全部"));
        // With no current cell, the single actions ask for a row instead of acting.
        table->setCurrentCell(-1, -1);
        page.approve_pending();
        QCOMPARE(last_shown(script), QStringLiteral("提示|请先选择一条待审核数据"));
        // In "全部", row 1 holds the older, approved entry, because the list is newest first.
        table->setCurrentCell(1, 0);  // the approved one
        page.reject_pending();
        QCOMPARE(last_shown(script), QStringLiteral("提示|只能审核待审核状态的数据"));

        // Single rejection with an empty reason stores it empty; cancel changes nothing.
        table->setCurrentCell(0, 0);
        // A nullopt answer is a cancelled input, and the entry stays pending.
        script.text_answers = {std::nullopt};
        page.reject_pending();
        QCOMPARE(
            open_db()->scalar("SELECT status FROM pending_data WHERE id=?", {waiting}).toString(),
            QStringLiteral("pending"));
        table->setCurrentCell(0, 0);
        // An empty answer that is not a cancel rejects the entry with an empty reason.
        script.text_answers = {QString()};
        page.reject_pending();
        QCOMPARE(
            open_db()
                ->scalar("SELECT status || '/' || reason FROM pending_data WHERE id=?", {waiting})
                .toString(),
            QStringLiteral("rejected/"));
    }

    void batch_approval_lists_ten_failures() {
        TestDataDir env;
        init_db();
        // Twelve entries with no column of their table, one that can be applied.
        for (int i = 0; i < 12; ++i) queue("resident", R"({"foo": "bar"})");
        queue("resident", R"({"name": "好"})");
        DataAuditPage page("admin");
        ScriptedPrompts script;
        // Yes confirms the batch.
        script.answers = {QMessageBox::Yes};
        auto* table = page.findChild<QTableWidget*>("auditTable");
        // selectAll selects all thirteen pending rows.
        table->selectAll();
        page.batch_approve_pending();
        // The partial failure shows a warning whose text follows the batch summary rules: ten
        // failure lines, then the remaining two counted.
        QCOMPARE(script.last().kind, QStringLiteral("warning"));
        QCOMPARE(script.last().title, QStringLiteral("部分失败"));
        QVERIFY(script.last().text.startsWith(
            QStringLiteral("批量审核完成：成功 1 条，失败 12 条\n\n失败详情：\n#1: ")));
        QVERIFY(script.last().text.endsWith(QStringLiteral("\n... 还有 2 条")));
        QCOMPARE(script.last().text.count(
                     QStringLiteral("审核数据中没有可插入的有效字段（表：resident）")),
                 10);
        // After the reload only the twelve failed entries are listed; the applied one has gone.
        QCOMPARE(table->rowCount(), 12);  // the failures still wait
    }

    void detail_dialog_approves_the_row() {
        TestDataDir env;
        init_db();
        const qint64 pid =
            queue("resident", R"({"name": "丙", "idcard": "3", "phone": "138"})", "pending",
                  "submit", QStringLiteral("身份证号重复（3），数据有差异，需审核"));
        DataAuditPage page("admin");
        ScriptedPrompts script;
        QString title;
        QStringList labels;
        QString conflict;
        // The runner receives the built dialog instead of the dialog being shown. It reads the
        // title, field labels and conflict text, then returns Approve, which the page acts on.
        page.set_detail_runner([&](PendingDetailDialog& dialog) {
            title = dialog.windowTitle();
            auto* fields = dialog.findChild<QTableWidget*>("detailTable");
            for (int row = 0; row < fields->rowCount(); ++row)
                labels << fields->item(row, 0)->text();
            conflict = dialog.findChild<QLabel*>("conflictInfo")->text();
            const QString out = qEnvironmentVariable("HLT_SCREENSHOT_DIR");
            // A screenshot is saved only when HLT_SCREENSHOT_DIR is set.
            if (!out.isEmpty()) dialog.grab().save(out + "/pending_detail_dialog.png");
            return int(PendingDetailDialog::Approve);
        });
        auto* table = page.findChild<QTableWidget*>("auditTable");
        table->setCurrentCell(0, 0);
        page.view_pending_detail();
        QCOMPARE(title, QStringLiteral("数据详情 - resident（新增数据）"));
        // Only the three keys present in data_json become rows, in this order.
        QCOMPARE(labels, QStringList({"姓名", "身份证号", "联系电话"}));
        QCOMPARE(conflict, QStringLiteral("身份证号重复（3），数据有差异，需审核"));
        QCOMPARE(last_shown(script), QStringLiteral("成功|数据已审核通过并加入数据库"));
        QCOMPARE(script.last().kind, QStringLiteral("info"));
        QCOMPARE(open_db()->scalar("SELECT status FROM pending_data WHERE id=?", {pid}).toString(),
                 QStringLiteral("approved"));
        // After the approval the pending list is empty.
        QCOMPARE(table->rowCount(), 0);
    }

    void screenshot_with_queued_entries() {
        TestDataDir env;
        init_db();
        queue("resident", R"({"name": "张三", "idcard": "110101199001011234"})", "pending",
              "submit", QStringLiteral("身份证号重复（110101199001011234），数据有差异，需审核"));
        queue("resident", R"({"id": 8})", "pending", "delete",
              QStringLiteral("子账号sub1请求删除居民信息：姓名:李四"));
        queue("party_member", R"({"name": "王五", "phone": "1"})", "pending", "submit",
              QStringLiteral("检测到相似数据（姓名:王五，电话:1，地址:-），需审核"));
        // The style sheet applies to the whole application, so it is cleared at the end to keep it
        // from outliving this test.
        qApp->setStyleSheet(FLAT_QSS());
        DataAuditPage page("admin");
        page.resize(1000, 420);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QString out = qEnvironmentVariable("HLT_SCREENSHOT_DIR");
        if (!out.isEmpty()) page.grab().save(out + "/data_audit_page.png");
        // Three pending entries from two tables are listed, including the delete request.
        QCOMPARE(page.findChild<QTableWidget*>("auditTable")->rowCount(), 3);
        qApp->setStyleSheet(QString());
    }
};

// The page is made of widgets, so a full application object is needed.
QTEST_MAIN(TstDataAuditPage)
#include "tst_data_audit_page.moc"
