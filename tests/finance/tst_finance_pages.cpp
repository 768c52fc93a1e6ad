// The ledger page with its entry dialog, and the report list with the report editor, on the
// real widgets.
#include "core/config_store.h"
#include "core/database.h"
#include "core/module_registry.h"
#include "core/paths.h"
#include "core/schema.h"
#include "finance/financial_record_dialog.h"
#include "finance/financial_report_page.h"
#include "finance/ledger_table_model.h"
#include "finance/report_edit_dialog.h"
#include "finance/report_export.h"
#include "finance/report_page.h"
#include "office/csv_file.h"
#include "platform/open_with_desktop.h"
#include "shell/page_factory.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {
// Runs open() with a handler for the next dialog of type T installed through on_dialog, so act can
// drive the modal dialog while open() is still blocked in it. The flag handed to on_dialog must be
// set by the time open() returns; if the click never opens a T dialog, the check fails.
template <typename T, typename Open, typename Act>
void with_modal(Open open, Act act) {
    bool done = false;
    on_dialog<T>(act, &done);
    open();
    QVERIFY(done);
}

// Returns the three summary cards in index order. The values below show the order is income,
// expense, balance: for example ¥1,200.50 − ¥0.30 gives ¥1,200.20.
QStringList cards(const FinancialReportPage& page) {
    return {page.card_text(0), page.card_text(1), page.card_text(2)};
}

// Column 3 of the ledger model holds the item name, as the comparisons show. The list follows the
// model's row order.
QStringList items(const LedgerTableModel* model) {
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r) texts << model->index(r, 3).data().toString();
    return texts;
}

// Compares the name in column 1 exactly and returns the first match, or -1. With duplicate names,
// such as the two "1、" rows, only the first is found.
int row_of(QTableWidget* table, const QString& item) {
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 1)->text() == item) return r;
    return -1;
}

// Reads the amount in column 2. An absent row gives a readable "<missing>" text instead of
// touching row -1, so a QCOMPARE shows what was not found.
QString amount_of(QTableWidget* table, const QString& item) {
    const int r = row_of(table, item);
    return r < 0 ? QStringLiteral("<missing>") : table->item(r, 2)->text();
}

// Writing the amount cell is enough to make the editor recalculate; the checks right after each
// call see the new totals. An unknown item fails with its name as the message.
void type_amount(QTableWidget* table, const QString& item, const QString& text) {
    const int r = row_of(table, item);
    QVERIFY2(r >= 0, qPrintable(item));
    table->item(r, 2)->setText(text);
}

// Snapshots every cell as text so two tables can be compared whole. Every cell must hold an item.
QList<QStringList> table_texts(QTableWidget* table) {
    QList<QStringList> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->columnCount(); ++c) row << table->item(r, c)->text();
        rows << row;
    }
    return rows;
}
}  // namespace

// Drives the finance pages and dialogs as real widgets. Message boxes and file choosers are
// answered by ScriptedPrompts.
class TstFinancePages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The clock is fixed at 2026-11-15, so the month period is 2026-11-01 to 2026-11-30.
    void ledger_page_lists_filters_edits_and_exports() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        TestClock clock(QDateTime(QDate(2026, 11, 15), QTime(10, 0)));
        // The 2026-12-01 row lies outside the month. The 0.1 and 0.2 expenses must sum to exactly
        // 0.30.
        exec_sql(env.db_path(),
                 "INSERT INTO financial_records (record_date, category, item_name, amount, "
                 "handler) VALUES ('2026-11-30', '收入', '土地租金', 1200.5, '王会计'),"
                 "('2026-11-15', '支出', '办公用品', 0.1, '李出纳'),"
                 "('2026-11-14', '支出', '打印纸', 0.2, '李出纳'),"
                 "('2026-12-01', '收入', '下月', 9, '王会计')");
        FinancialReportPage page(QStringLiteral("财务报表"));
        QAbstractItemModelTester tester(page.model());
        // Rows come newest date first: 11-30, 11-15, 11-14.
        QCOMPARE(items(page.model()), (QStringList{"土地租金", "办公用品", "打印纸"}));
        QCOMPARE(cards(page), (QStringList{"¥1,200.50", "¥0.30", "¥1,200.20"}));
        // Column 0 is hidden; the visible amount in column 4 carries thousands separators but no
        // currency sign.
        QVERIFY(page.table()->isColumnHidden(0));
        QCOMPARE(page.model()->index(0, 4).data().toString(), QStringLiteral("1,200.50"));

        // With only expenses shown, income drops to ¥0.00 and the balance becomes 0 − 0.30 =
        // −0.30.
        page.category_combo()->setCurrentText("支出");
        QCOMPARE(cards(page), (QStringList{"¥0.00", "¥0.30", "¥-0.30"}));
        page.category_combo()->setCurrentText("全部");
        page.search_edit()->setText("李出纳");
        // The keyword search is applied on Return; here it matches the handler, not the item.
        QTest::keyClick(page.search_edit(), Qt::Key_Return);
        QCOMPARE(items(page.model()), (QStringList{"办公用品", "打印纸"}));
        page.search_edit()->clear();
        // The quarter runs October to December, so the December row joins the three November ones:
        // 4 rows.
        page.dimension_combo()->setCurrentText("季度");
        QCOMPARE(page.model()->rowCount(), 4);
        // The day period is 2026-11-15 only, which holds just 办公用品.
        page.dimension_combo()->setCurrentText("日");
        QCOMPARE(items(page.model()), QStringList{"办公用品"});
        page.dimension_combo()->setCurrentText("月");

        // Editing and deleting need a current row.
        button(&page, "编辑")->click();
        button(&page, "删除")->click();
        QCOMPARE(scripted.messages(),
                 (QStringList{"warning|提示|请先选中一行", "warning|提示|请先选中一行"}));

        // Adding: amount 0 is refused and nothing is stored; then the entry is saved.
        scripted.clear();
        // The first save still has amount 0, is refused, and the dialog stays open. The new date
        // defaults to the fixed clock's day.
        with_modal<FinancialRecordDialog>(
            [&] { button(&page, "新增记录")->click(); },
            [&](FinancialRecordDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("新增财务记录"));
                QCOMPARE(dialog->date_edit()->date(), QDate(2026, 11, 15));
                dialog->item_edit()->setText("出租收入");
                dialog->save();
                QVERIFY(dialog->isVisible());
                dialog->category_combo()->setCurrentText("收入");
                dialog->amount_spin()->setValue(100);
                dialog->handler_edit()->setText("王会计");
                dialog->save();
            });
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|金额必须大于0"});
        // Income grows from 1,200.50 to 1,300.50 by the 100 just saved.
        QCOMPARE(cards(page).first(), QStringLiteral("¥1,300.50"));
        // Four fixture rows plus one: the refused save stored nothing.
        QCOMPARE(stored("SELECT count(*) FROM financial_records"), QStringLiteral("5"));

        // Editing the current row loads it.
        page.table()->setCurrentIndex(page.model()->index(0, 1));
        with_modal<FinancialRecordDialog>(
            [&] { button(&page, "编辑")->click(); },
            [&](FinancialRecordDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("编辑财务记录"));
                QCOMPARE(dialog->item_edit()->text(), QStringLiteral("土地租金"));
                QCOMPARE(dialog->amount_spin()->value(), 1200.5);
                QCOMPARE(dialog->date_edit()->date(), QDate(2026, 11, 30));
                dialog->amount_spin()->setValue(1200);
                dialog->save();
            });
        // Lowering 1200.5 to 1200 lowers income from 1,300.50 to 1,300.00.
        QCOMPARE(cards(page).first(), QStringLiteral("¥1,300.00"));

        // Deleting asks first.
        scripted.clear();
        page.table()->setCurrentIndex(page.model()->index(0, 1));
        // The first click is answered No and deletes nothing, so 4 rows remain. The second click
        // is answered Yes.
        scripted.answers << QMessageBox::No << QMessageBox::Yes;
        button(&page, "删除")->click();
        QCOMPARE(scripted.shown.last().text, QStringLiteral("确定要删除记录「土地租金」吗？"));
        QCOMPARE(page.model()->rowCount(), 4);
        button(&page, "删除")->click();
        QCOMPARE(items(page.model()), (QStringList{"出租收入", "办公用品", "打印纸"}));

        // The export writes what is shown, under the period's name.
        scripted.clear();
        // The file chooser is scripted to return this path.
        const QString path = env.root() + "/ledger.csv";
        scripted.file_answers << path;
        button(&page, "导出Excel")->click();
        QCOMPARE(scripted.messages(), QStringList{"info|成功|已导出到：" + path});
        QString error;
        const auto rows = read_csv(path, &error);
        QVERIFY2(rows, qPrintable(error));
        // In the CSV, row 0 carries the period, and row 3 is the first entry after the title,
        // blank and header rows. The third row from the end is the income sum: 100.00 once 土地租金 is
        // gone.
        QCOMPARE(rows->first().value(1), QStringLiteral("期间：2026-11-01 至 2026-11-30"));
        QCOMPARE(rows->value(3).value(2), QStringLiteral("出租收入"));
        QCOMPARE(rows->value(rows->size() - 3).value(3), QStringLiteral("100.00"));

        // A target that cannot be written is reported.
        scripted.clear();
        scripted.file_answers << path + "/x.csv";  // below a file: not writable, even by root
        button(&page, "导出Excel")->click();
        // The failure reaches the user as an error box whose text starts with the fixed prefix.
        QCOMPARE(scripted.last().kind, QStringLiteral("error"));
        QVERIFY(scripted.last().text.startsWith("导出失败："));
    }

    // Covers the report editor's calculated rows, row insertion and deletion, and saving then
    // reopening.
    void report_editor_calculates_saves_and_reopens() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // The configured system name is prefixed to the editor's title.
        set_sys_config("sys_name", "幸福村");
        // std::nullopt opens a new, unsaved report; owner frees the dialog at the end of the test.
        auto* editor = new ReportEditDialog(std::nullopt);
        std::unique_ptr<ReportEditDialog> owner(editor);
        QCOMPARE(editor->findChild<QLabel*>("pageTitle")->text(),
                 QStringLiteral("幸福村财务报帐单"));
        QTableWidget* income = editor->table(ReportSide::INCOME);
        QTableWidget* expense = editor->table(ReportSide::EXPENSE);

        // A leaf amount rolls up into its group and the income total. The expense side's bank
        // balance follows income minus expense: 100 − 0 = 100.00.
        type_amount(income, "2、出租收入", "100");
        QCOMPARE(amount_of(income, "(一)经营收入"), QStringLiteral("100.00"));
        QCOMPARE(amount_of(income, "三、本期收入合计"), QStringLiteral("100.00"));
        QCOMPARE(amount_of(expense, "三、本期银行存款余额"), QStringLiteral("100.00"));
        // Text that is no amount counts as 0 and is flagged by a tooltip, so the group stays at
        // 100.00.
        type_amount(income, "3、服务收入", "abc");
        QCOMPARE(amount_of(income, "(一)经营收入"), QStringLiteral("100.00"));
        QCOMPARE(income->item(row_of(income, "3、服务收入"), 2)->toolTip(),
                 QStringLiteral("无法识别的金额，按0计算"));
        // 30 flows up through 干部报销 and 管理费用, and the balance becomes 100 − 30 = 70.00.
        type_amount(expense, "①村干", "30");
        QCOMPARE(amount_of(expense, "1、干部报销"), QStringLiteral("30.00"));
        QCOMPARE(amount_of(expense, "(二)管理费用"), QStringLiteral("30.00"));
        QCOMPARE(amount_of(expense, "三、本期银行存款余额"), QStringLiteral("70.00"));
        // Calculated rows cannot be typed over.
        QVERIFY(!(income->item(row_of(income, "(一)经营收入"), 2)->flags() & Qt::ItemIsEditable));

        // A calculated row is refused as the place of a new row, and cannot be deleted.
        income->setCurrentCell(row_of(income, "(一)经营收入"), 1);
        button(editor, "➕ 新增收入行")->click();
        button(editor, "🗑️ 删除选中收入行")->click();
        QCOMPARE(scripted.messages(),
                 (QStringList{"warning|提示|请选择一个数据行（合计行和单独行不能新增子项）",
                              "warning|提示|合计行不能删除"}));

        // A new cadre row goes after the last cadre row and counts in both totals.
        expense->setCurrentCell(row_of(expense, "②组干"), 1);
        button(editor, "➕ 新增支出行")->click();
        const int added = row_of(expense, "新增项目");
        QCOMPARE(added, row_of(expense, "④监委") + 1);
        QCOMPARE(expense->currentRow(), added);
        QCOMPARE(expense->item(added + 1, 0)->text(), QString::number(added + 2));  // renumbered
        expense->item(added, 1)->setText("⑤村医");
        // The new row's 12.34 joins 30 in 干部报销: 42.34.
        expense->item(added, 2)->setText("12.34");
        expense->item(added, 3)->setText("2");
        QCOMPARE(amount_of(expense, "1、干部报销"), QStringLiteral("42.34"));
        // Two same-named rows with their own amounts.
        const int first_other = row_of(expense, "1、");
        expense->item(first_other, 2)->setText("1");
        int second_other = first_other + 1;
        while (expense->item(second_other, 1)->text() != "1、") ++second_other;
        expense->item(second_other, 2)->setText("2");

        editor->date_edit()->setText("2026年11月");
        editor->auditor_edit()->setText("张审核");
        scripted.clear();
        // The first save assigns report_id; the second save must update that report, leaving one
        // stored row.
        button(editor, "保存")->click();
        QCOMPARE(scripted.messages(), QStringList{"info|成功|报账单保存成功！"});
        const auto id = editor->report_id();
        QVERIFY(id);
        button(editor, "保存")->click();  // a second save updates the same report
        QCOMPARE(stored("SELECT count(*) FROM village_report"), QStringLiteral("1"));
        // Snapshots are taken before closing so the reopened dialog can be compared cell by cell.
        const QList<QStringList> income_rows = table_texts(income);
        const QList<QStringList> expense_rows = table_texts(expense);
        button(editor, "关闭")->click();
        QCOMPARE(editor->result(), int(QDialog::Accepted));

        // Deleting a row in the reopened report, after checking it is the saved one.
        ReportEditDialog reopened(*id);
        QCOMPARE(table_texts(reopened.table(ReportSide::INCOME)), income_rows);
        QCOMPARE(table_texts(reopened.table(ReportSide::EXPENSE)), expense_rows);
        QCOMPARE(reopened.date_edit()->text(), QStringLiteral("2026年11月"));
        QCOMPARE(reopened.auditor_edit()->text(), QStringLiteral("张审核"));
        QTableWidget* reopened_expense = reopened.table(ReportSide::EXPENSE);
        reopened_expense->setCurrentCell(row_of(reopened_expense, "⑤村医"), 1);
        // Deleting a data row asks first; after Yes, 12.34 leaves the total, which drops back to
        // 30.00.
        scripted.answers << QMessageBox::Yes;
        button(&reopened, "🗑️ 删除选中支出行")->click();
        QCOMPARE(row_of(reopened_expense, "⑤村医"), -1);
        QCOMPARE(amount_of(reopened_expense, "1、干部报销"), QStringLiteral("30.00"));
    }

    // Covers the saved-report list: selection checks, xlsx export that opens the target's folder,
    // and deletion.
    void report_page_lists_deletes_and_exports() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // Export needs the template next to the database, so it is copied from the source tree's
        // resources.
        QVERIFY(QFile::copy(
            qEnvironmentVariable("HLT_SOURCE_DIR") + "/resources/" + REPORT_TEMPLATE_NAME,
            DB_DIR() + "/" + REPORT_TEMPLATE_NAME));
        // Report 2 holds unreadable income and empty expense data; the list shows zeros for it
        // rather than failing.
        exec_sql(env.db_path(),
                 "INSERT INTO village_report (id, report_date, income_data, expense_data, "
                 "created_at) VALUES (1, '十月', '{\"三、本期收入合计\": \"1234.5\"}', "
                 "'{\"一、本期支出合计\": \"34.5\", \"三、本期银行存款余额\": \"1200\"}', "
                 "'2026-10-31 10:00:00'), (2, '十一月', 'oops', '', '2026-11-30 10:00:00')");
        QStringList opened;
        // Restores the real folder opener when the test leaves, including on an early return from
        // a failed check.
        struct RestoreOpener {
            ~RestoreOpener() { ReportEditDialog::open_folder = open_with_desktop; }
        } restore;
        // Records the folder instead of opening a desktop window.
        ReportEditDialog::open_folder = [&](const QString& folder) {
            opened << folder;
            return true;
        };
        ReportPage page(QStringLiteral("报账单"));
        QTableWidget* table = page.table();
        // The newer report comes first. Amounts are formatted with separators and two decimals, so
        // 1234.5 shows as 1,234.50.
        QCOMPARE(table_texts(table),
                 (QList<QStringList>{
                     {"2", "十一月", "0.00", "0.00", "0.00", "2026-11-30 10:00:00"},
                     {"1", "十月", "1,234.50", "34.50", "1,200.00", "2026-10-31 10:00:00"}}));
        // Each action without a selected report gives the same warning.
        for (const char* action : {"编辑", "删除", "导出Excel"}) button(&page, action)->click();
        QCOMPARE(scripted.messages(), QStringList(3, "warning|提示|请先选择一条报账单"));

        scripted.clear();
        // Row 1 is 十月. After the export, the folder holding the target, not the file, is passed to
        // open_folder.
        table->selectRow(1);
        const QString target = env.root() + "/十月.xlsx";
        scripted.file_answers << target;
        button(&page, "导出Excel")->click();
        QCOMPARE(scripted.messages(), QStringList{"info|成功|报账单已导出到：" + target});
        QCOMPARE(opened, QStringList{env.root()});
        QVERIFY(QFile::exists(target));

        scripted.clear();
        // Row 0 is 十一月; once it is deleted, 十月 moves up to row 0.
        table->selectRow(0);
        scripted.answers << QMessageBox::Yes;
        button(&page, "删除")->click();
        QCOMPARE(scripted.messages(), QStringList{"info|成功|删除成功"});
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("十月"));
    }

    // Both module names must resolve, and the page factory must build a page of one of the two
    // finance classes for each.
    void the_window_builds_both_pages() {
        TestDataDir env;
        init_db();
        for (const char* name : {"财务报表", "报账单"}) {
            const ModuleEntry* module = find_module(name);
            QVERIFY(module);
            std::unique_ptr<QWidget> page(create_module_page(*module, nullptr, nullptr));
            QVERIFY2(qobject_cast<FinancialReportPage*>(page.get()) ||
                         qobject_cast<ReportPage*>(page.get()),
                     name);
        }
    }
};

// Widgets need a full QApplication, hence QTEST_MAIN.
QTEST_MAIN(TstFinancePages)
#include "tst_finance_pages.moc"
