// Pictures of the ledger page with its entry dialog, the report list and the report editor for
// a visual check. Run under xvfb-run with an output folder:
// `xvfb-run -a build/bench/finance_shots /tmp/shots`. Throw-away data folder.
#include "core/clock.h"
#include "core/config_store.h"
#include "core/database.h"
#include "core/schema.h"
#include "finance/financial_record_dialog.h"
#include "finance/financial_report_page.h"
#include "finance/report_edit_dialog.h"
#include "finance/report_page.h"
#include "finance/report_store.h"

#include "shots.h"

#include <QLineEdit>
#include <QTableWidget>

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    init_db();
    // The clock is fixed to a day after every seeded ledger entry, so the pages and dialogs see
    // the same date on every run.
    set_clock_for_tests([] { return QDateTime(QDate(2026, 11, 20), QTime(9, 0)); });
    set_sys_config(QStringLiteral("sys_name"), QStringLiteral("幸福村"));
    {
        auto conn = open_db();
        conn->exec_script(QStringLiteral(
            "INSERT INTO financial_records (record_date, category, item_name, amount, handler, "
            "remark) VALUES "
            "('2026-11-02', '收入', '土地承包费', 12800, '王建国', '一组承包户'),"
            "('2026-11-05', '支出', '办公用品采购', 356.5, '李秀英', '打印纸、墨盒'),"
            "('2026-11-08', '收入', '门面出租', 3600, '王建国', '十一月租金'),"
            "('2026-11-12', '支出', '村道路灯维修', 1280, '张志强', ''),"
            "('2026-11-15', '支出', '困难户慰问', 2000, '李秀英', '五户'),"
            "('2026-11-18', '收入', '转移支付补助', 50000, '王建国', '县财政拨付'),"
            "('2026-11-19', '支出', '会议茶水', 86.4, '张志强', '')"));
        // The report starts from the default form. Amounts are set by matching each row's item
        // text exactly on both sides, so an item that matches no row changes nothing.
        ReportForm form = default_report_form();
        form.report_date = QStringLiteral("2026年11月30日");
        form.auditor = QStringLiteral("赵会计");
        form.reporter = QStringLiteral("李秀英");
        form.cashier = QStringLiteral("王建国");
        const QList<QPair<QString, QString>> amounts{
            {QStringLiteral("一、上期银行存款金额"), QStringLiteral("86500")},
            {QStringLiteral("2、出租收入"), QStringLiteral("3600")},
            {QStringLiteral("1、土地承包收入"), QStringLiteral("12800")},
            {QStringLiteral("1、转移支付补助"), QStringLiteral("50000")},
            {QStringLiteral("①村干"), QStringLiteral("4200")},
            {QStringLiteral("2、办公费"), QStringLiteral("356.5")},
            {QStringLiteral("2、困难补助"), QStringLiteral("2000")}};
        for (auto* rows : {&form.income, &form.expense})
            for (ReportRow& row : *rows)
                for (const auto& [item, amount] : amounts)
                    if (row.item == item) row.amount = amount;
        // recalculate runs after the amounts are set, so the saved totals follow them. The report
        // is saved with no id given.
        recalculate(form);
        save_report(*conn, std::nullopt, form);
    }

    FinancialReportPage ledger(QStringLiteral("财务报表"));
    ledger.resize(1100, 640);
    save_shot(&ledger, out, QStringLiteral("ledger_page"), AfterShot::Hide);

    FinancialRecordDialog record(std::nullopt);
    save_shot(&record, out, QStringLiteral("ledger_record_dialog"), AfterShot::Hide);

    ReportPage reports(QStringLiteral("报账单"));
    reports.resize(1100, 500);
    save_shot(&reports, out, QStringLiteral("report_page"), AfterShot::Hide);

    // Opens the first report in the page's list, which is the one seeded above.
    ReportEditDialog editor(reports.reports().first().id);
    QTableWidget* expense = editor.table(ReportSide::EXPENSE);
    // Selecting a cell in row 9 of the expense table gives add_row a current row to work from. The
    // 50 ms wait lets pending events run before the picture.
    expense->setCurrentCell(9, 1);
    QMetaObject::invokeMethod(&editor, [&] { editor.add_row(ReportSide::EXPENSE); });
    QTest::qWait(50);
    save_shot(&editor, out, QStringLiteral("report_editor"), AfterShot::Hide);
    return 0;
}
