// The page "数据备份恢复" driven as a clerk would: its three cards, the backup and restore
// through the file dialogs, and the JSON import through its source, confirmation and result
// dialogs.
#include "core/schema.h"
#include "maintenance/app_backup_dialogs.h"
#include "maintenance/backup_page.h"
#include "support/gui_helpers.h"
#include "support/test_context.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

namespace {
// Creates or truncates the file at path and writes the bytes unchanged, so a test can plant a
// non-database file or a hand-written JSON backup.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Clicks the button of that text in the next modal dialog of type T.
template <class T>
void answer(const QString& button_text, bool* ran, std::function<void(T*)> inspect = {}) {
    // The handler first lets inspect read the dialog's widgets while the dialog is still open,
    // then clicks the matching button; ran goes to on_dialog so the test can later check that the
    // dialog appeared.
    on_dialog<T>(
        [button_text, inspect](T* dialog) {
            if (inspect) inspect(dialog);
            // Clicks only when a button with that text was found.
            if (QPushButton* target = button(dialog, button_text)) target->click();
        },
        ran);
}
}  // namespace

// Each slot builds its own TestDataDir and database, so no state carries from one test to the
// next.
class TestBackupPage : public QObject {
    Q_OBJECT

private slots:
    void page_shows_its_three_cards();
    void backup_and_a_refused_restore_report_through_messages();
    void json_import_runs_through_its_dialogs();
    void a_backup_of_another_type_is_refused_before_the_confirmation();
};

void TestBackupPage::page_shows_its_three_cards() {
    TestDataDir dir;
    init_db();
    TestContext context;
    BackupPage page(nullptr, &context);
    QStringList texts;
    // findChildren searches recursively by default, so labels nested inside the cards are
    // collected too.
    for (QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
    for (const char* text :
         {"数据备份与恢复", "定期备份数据库，防止数据丢失", "App备份导入", "数据导出"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    QCOMPARE(button(&page, "从备份恢复")->objectName(), QStringLiteral("btnWarning"));
    QCOMPARE(button(&page, "从JSON导入恢复（app备份）")->objectName(), QStringLiteral("btnOrange"));
    QCOMPARE(button(&page, "一键全部导出")->objectName(), QStringLiteral("btnSuccess"));
    // The backup button only has to exist; its objectName is not checked.
    QVERIFY(button(&page, "备份数据库"));
}

void TestBackupPage::backup_and_a_refused_restore_report_through_messages() {
    TestDataDir dir;
    init_db();
    TestContext context;
    BackupPage page(nullptr, &context);
    // Answers queued on prompts are consumed in order by the page's file dialogs and message
    // boxes, and messages() lists what was shown as type|title|text.
    ScriptedPrompts prompts;
    const QString target = dir.root() + QStringLiteral("/b.db");
    prompts.file_answers << target;
    button(&page, "备份数据库")->click();
    QCOMPARE(prompts.messages(), QStringList{"info|成功|数据库已备份！"});
    QVERIFY(QFile::exists(target));

    // Clears the recorded backup message so that only the restore's prompts are compared below.
    prompts.clear();
    // Five bytes of text are no SQLite file, so the restore must refuse it after the clerk has
    // confirmed.
    write_bytes(dir.root() + "/notes.db", "hello");
    prompts.file_answers << dir.root() + "/notes.db";
    // Yes accepts the confirmation, so the refusal can only come from the file check.
    prompts.answers << QMessageBox::Yes;
    button(&page, "从备份恢复")->click();
    // The confirmation is the second recorded prompt, yet messages() below holds only the error,
    // so the confirmation is not counted among the messages.
    QCOMPARE(prompts.shown.at(1).title, QStringLiteral("确认恢复"));
    QCOMPARE(prompts.messages(),
             QStringList{"error|失败|所选文件不是数据库备份（不是 SQLite 数据库文件）"});
}

void TestBackupPage::json_import_runs_through_its_dialogs() {
    TestDataDir dir;
    init_db();
    // An existing row that the import must replace; the check at the end expects only 甲.
    exec_sql(dir.db_path(), "INSERT INTO resident (name) VALUES ('旧');");
    const QString json = dir.root() + QStringLiteral("/data.json");
    // Two tables: resident with one object row and one string row, and nothing, which the schema
    // does not have; there is no version field, hence 来源版本：未知.
    write_bytes(json, R"({"type": "village_full_backup", "backup_time": "2026-12-01",
        "tables": {"resident": [{"name": "甲"}, "坏行"], "nothing": []}})");
    TestContext context;
    BackupPage page(nullptr, &context);
    ScriptedPrompts prompts;
    prompts.file_answers << json;

    bool source_shown = false, confirm_shown = false, result_shown = false;
    QString confirm_text, details;
    bool safety_checked = false;
    // All three handlers are registered before the click, in the order the dialogs open.
    answer<BackupSourceDialog>("选择JSON文件", &source_shown);
    answer<ImportConfirmDialog>("确认导入", &confirm_shown, [&](ImportConfirmDialog* dialog) {
        confirm_text = dialog->findChild<QLabel*>("confirmText")->text();
        safety_checked = dialog->findChild<QCheckBox*>("safetyCopyCheck")->isChecked();
    });
    answer<ImportResultDialog>("关闭", &result_shown, [&](ImportResultDialog* dialog) {
        details = dialog->findChild<QPlainTextEdit*>("importDetails")->toPlainText();
    });
    button(&page, "从JSON导入恢复（app备份）")->click();
    // The result dialog comes last, so once it has run, the whole chain of dialogs has run;
    // QTRY_VERIFY keeps the event loop turning while it waits.
    QTRY_VERIFY(result_shown);
    QVERIFY(source_shown && confirm_shown);
    // The safety-copy box starts checked, and leaving it checked is what produces the
    // before_import copy counted at the end.
    QVERIFY(safety_checked);
    // The table count is 2 because the unknown table nothing is counted too.
    QVERIFY(confirm_text.contains(QStringLiteral(
        "备份文件：data.json\n包含表数：2 个\n备份时间：2026-12-01\n来源版本：未知")));
    // The string row 坏行 is skipped and reported under 非字典格式, while the single object row is
    // imported.
    QVERIFY2(details.contains(QStringLiteral("  ✓ resident（1条，跳过1条：非字典格式×1）")),
             qPrintable(details));
    QVERIFY(details.contains(QStringLiteral("  ⚠ nothing（表不存在）")));
    // group_concat returning exactly 甲 shows that the old row 旧 is gone and one row was inserted.
    QCOMPARE(stored("SELECT group_concat(name) FROM resident"), QStringLiteral("甲"));
    QCOMPARE(QDir(dir.data_dir()).entryList({"village.db.before_import_*"}).size(), 1);
}

void TestBackupPage::a_backup_of_another_type_is_refused_before_the_confirmation() {
    TestDataDir dir;
    init_db();
    const QString json = dir.root() + QStringLiteral("/data.json");
    write_bytes(json, R"({"type": "other", "tables": {"resident": []}})");
    TestContext context;
    BackupPage page(nullptr, &context);
    ScriptedPrompts prompts;
    prompts.file_answers << json;
    bool source_shown = false;
    // Only the source dialog gets a handler; with no handler for the confirmation, the type must
    // be refused before any confirmation appears.
    answer<BackupSourceDialog>("选择JSON文件", &source_shown);
    button(&page, "从JSON导入恢复（app备份）")->click();
    QVERIFY(source_shown);
    QCOMPARE(
        prompts.messages(),
        QStringList{"error|格式错误|不支持的备份类型：other\n\n期望类型：village_full_backup"});
}

QTEST_MAIN(TestBackupPage)
#include "tst_backup_page.moc"
