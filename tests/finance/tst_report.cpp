// The reimbursement form: its calculation, adding and deleting rows, the stored layouts (every
// row kept, reports of the plain layout read), the list's sums and the spreadsheet export read
// back with openpyxl.
#include "core/database.h"
#include "core/json_text.h"
#include "core/paths.h"
#include "core/schema.h"
#include "finance/report_export.h"
#include "finance/report_store.h"
#include "office/python_fixture.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>
#include <nlohmann/json.hpp>

namespace {
// Returns the OCCURRENCE-th row of SIDE whose item equals ITEM, counting from 0, or null if there
// is none. The post-decrement only reaches 0 on the wanted match, so occurrence 1 skips the first
// "1、" row and returns the second.
ReportRow* find_row(ReportForm& form, ReportSide side, const QString& item, int occurrence = 0) {
    for (ReportRow& row : form.rows(side))
        if (row.item == item && occurrence-- == 0) return &row;
    return nullptr;
}

// Gives the amount text of the first row with that item, or "<missing>", so a QCOMPARE on an
// absent row fails with a readable value instead of dereferencing null.
QString result(ReportForm& form, ReportSide side, const QString& item) {
    const ReportRow* row = find_row(form, side, item);
    return row ? row->amount : QStringLiteral("<missing>");
}

// Gives the index of the first row whose item matches exactly, or -1. The add and delete calls
// take this index as the current row, so -1 stands for no selected row.
int index_of(const ReportForm& form, ReportSide side, const QString& item) {
    const auto& rows = form.rows(side);
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).item == item) return i;
    return -1;
}

using Amounts = QList<QPair<QString, QString>>;  // "收:item" / "支:item" → text

// Each key carries a two-character side prefix. "收:" selects income and anything else selects
// expense, and mid(2) leaves the item name. Only the first row of a shared name is typed.
// recalculate runs once, after every amount is set, so the checked results reflect all of them.
void type_amounts(ReportForm& form, const Amounts& amounts) {
    for (const auto& [key, text] : amounts) {
        const ReportSide side = key.startsWith("收:") ? ReportSide::INCOME : ReportSide::EXPENSE;
        ReportRow* row = find_row(form, side, key.mid(2));
        QVERIFY2(row, qPrintable(key));
        row->amount = text;
    }
    recalculate(form);
}

// Returns the SHA-256 of the whole file, or an empty array if it cannot be opened. Comparing
// hashes taken before and after an export shows that the file was not written.
QByteArray file_hash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Builds the template path under HLT_SOURCE_DIR's resources folder. If the variable is unset, the
// path begins with "/resources/".
QString shipped_template() {
    return qEnvironmentVariable("HLT_SOURCE_DIR") + "/resources/" + REPORT_TEMPLATE_NAME;
}

// A report with the rows the plain layout cannot keep: two "1、" rows of different groups with
// their own amounts, a row added and renamed, a predefined row renamed, receipt counts.
ReportForm awkward_report() {
    // Builds on the predefined rows. The later checks depend on income growing to 39 rows and on
    // the income and expense sums used here.
    ReportForm form = default_report_form();
    form.report_date = "2026年11月30日";
    form.auditor = "张审核";
    form.reporter = "李报帐";
    form.cashier = "王出纳";
    // Occurrences 0 and 1 of "1、" are different rows with different amounts. A layout keyed only
    // by item name could keep just one value for all of them.
    find_row(form, ReportSide::INCOME, "1、", 0)->amount = "11";  // the first payable
    find_row(form, ReportSide::EXPENSE, "1、", 0)->amount = "5";
    find_row(form, ReportSide::EXPENSE, "1、", 1)->amount = "7";
    QString refusal;
    // The current row is "2、出租收入", so the new row joins that group. The adding test expects it
    // right after the group's "5、" row. Its returned index is used directly below.
    const int added =
        add_report_row(form.income, index_of(form, ReportSide::INCOME, "2、出租收入"), &refusal);
    form.income[added].item = "4、门面出租";
    form.income[added].amount = "300";
    form.income[added].receipts = "2";
    // A predefined row is renamed and then found again under its new name, which the stored row
    // data must keep.
    find_row(form, ReportSide::EXPENSE, "6、")->item = "6、网络费";
    find_row(form, ReportSide::EXPENSE, "6、网络费")->amount = "88.8";
    find_row(form, ReportSide::EXPENSE, "①村干")->receipts = "3";
    // After recalculation the income total is 11 + 300 = 311.00 and the expense sum is 5 + 7 +
    // 88.8 = 100.80. These are the values the storage test reads back as 31100 and 10080 cents.
    recalculate(form);
    return form;
}

// The sizes are compared first, so the element loop only runs when at(i) is in range for both
// vectors. category and calc are compared with == inside QVERIFY rather than with QCOMPARE.
void compare_rows(const QVector<ReportRow>& got, const QVector<ReportRow>& want) {
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got.at(i).item, want.at(i).item);
        QCOMPARE(got.at(i).amount, want.at(i).amount);
        QCOMPARE(got.at(i).receipts, want.at(i).receipts);
        QVERIFY(got.at(i).category == want.at(i).category);
        QVERIFY(got.at(i).calc == want.at(i).calc);
    }
}
}  // namespace

// Each private slot is one test function. A slot ending in _data supplies the rows that its
// namesake fetches with QFETCH.
class TstReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row lists amounts to type into a fresh default form and the results expected
    // afterwards, keyed the same way as in type_amounts. Results are always shown with two
    // decimals, including 0.00.
    void calculation_data() {
        QTest::addColumn<Amounts>("typed");
        QTest::addColumn<Amounts>("shown");  // "收:item" / "支:item" → result
        QTest::newRow("nothing typed")
            << Amounts{}
            << Amounts{{"收:三、本期收入合计", "0.00"}, {"支:三、本期银行存款余额", "0.00"}};
        QTest::newRow("100 into rent income") << Amounts{{"收:2、出租收入", "100"}}
                                              << Amounts{{"收:(一)经营收入", "100.00"},
                                                         {"收:三、本期收入合计", "100.00"},
                                                         {"支:三、本期银行存款余额", "100.00"}};
        // Neither "abc" nor "1e20" adds anything. Operating income is 50.00, coming only from the
        // 50 typed into 服务收入.
        QTest::newRow("a non-numeric amount counts as 0")
            << Amounts{{"收:2、出租收入", "abc"},
                       {"收:3、服务收入", "50"},
                       {"收:1、农产品销售收入", "1e20"}}
            << Amounts{{"收:(一)经营收入", "50.00"}, {"收:三、本期收入合计", "50.00"}};
        // The 30 typed into ①村干 shows up in 1、干部报销. That row and 办公费 12.5 make (二)管理费用 42.50. The
        // bank balance is 0 − 42.50.
        QTest::newRow("village cadres in both totals")
            << Amounts{{"支:①村干", "30"}, {"支:2、办公费", "12.5"}}
            << Amounts{{"支:1、干部报销", "30.00"},
                       {"支:(二)管理费用", "42.50"},
                       {"支:一、本期支出合计", "42.50"},
                       {"支:三、本期银行存款余额", "-42.50"}};
        // Only the 20 typed into (七)一事一议 reaches the expense total. The amounts typed into 尾金余额,
        // 投资金额 and 上期现金余额 leave the expense total at 20.00, the balance at −20.00 and the income
        // total at 0.00.
        QTest::newRow("one matter one discussion is an expense")
            << Amounts{{"支:(七)一事一议", "20"},
                       {"支:二、本期尾金余额", "999"},
                       {"支:一、本期投资金额", "5"},
                       {"收:二、上期现金余额", "7"}}
            << Amounts{{"支:一、本期支出合计", "20.00"},
                       {"支:三、本期银行存款余额", "-20.00"},
                       {"收:三、本期收入合计", "0.00"}};
        // "1,000" is read as 1000 despite its thousands comma. 0.1 + 0.2 shows as 0.30, and
        // 100.005 rounds to 100.01. The balance is 1000 + 200.30 − 100.01 = 1100.29.
        QTest::newRow("bank balance from the previous deposit")
            << Amounts{{"收:一、上期银行存款金额", "1,000"},
                       {"收:(六)短期借款", "200"},
                       {"收:1、利息收入", "0.1"},
                       {"收:2、固定资产盘盈收入", "0.2"},
                       {"支:1、计生费用", "100.005"}}
            << Amounts{{"收:(四)其他收入", "0.30"},
                       {"收:三、本期收入合计", "200.30"},
                       {"支:(五)福利支出", "100.01"},
                       {"支:三、本期银行存款余额", "1100.29"}};
        // Each typed item feeds its own group subtotal. Income is 1 + 2 + 4 = 7.00, and ③退干 8 plus
        // 会务费 16 give 管理费用 24.00, so the balance is 7 − 24 = −17.00.
        QTest::newRow("every group into the totals")
            << Amounts{{"收:1、土地承包收入", "1"},
                       {"收:1、转移支付补助", "2"},
                       {"收:1、投资分得利润", "4"},
                       {"支:③退干", "8"},
                       {"支:3、会务费", "16"}}
            << Amounts{{"收:(二)发包及上交收入", "1.00"}, {"收:(三)补助收入", "2.00"},
                       {"收:(五)投资收益", "4.00"},       {"收:三、本期收入合计", "7.00"},
                       {"支:(二)管理费用", "24.00"},      {"支:三、本期银行存款余额", "-17.00"}};
    }
    // Every data row starts from a fresh default form. Each expected key is looked up in the first
    // row bearing that name.
    void calculation() {
        QFETCH(Amounts, typed);
        QFETCH(Amounts, shown);
        ReportForm form = default_report_form();
        type_amounts(form, typed);
        for (const auto& [key, want] : shown) {
            const ReportSide side =
                key.startsWith("收:") ? ReportSide::INCOME : ReportSide::EXPENSE;
            QCOMPARE(result(form, side, key.mid(2)), want);
        }
    }

    // The predefined form has 38 rows on each side, and the refusal cases below must leave that
    // count unchanged.
    void adding_and_deleting_rows() {
        ReportForm form = default_report_form();
        QCOMPARE(form.income.size(), 38);
        QCOMPARE(form.expense.size(), 38);
        struct Case {
            ReportSide side;
            QString current;  // empty: no current row
            QString after;    // the row the new one follows; empty: refused with `refusal`
            QString refusal;
        };
        // This message is expected for headings, calculated rows and standalone rows alike. An
        // empty selection gets its own message instead.
        const QString no_group = "请选择一个数据行（合计行和单独行不能新增子项）";
        const QList<Case> cases{
            {ReportSide::INCOME, "", "", "请先选择一个数据行"},
            {ReportSide::INCOME, "(一)经营收入", "", no_group},
            {ReportSide::EXPENSE, "1、干部报销", "", no_group},
            {ReportSide::INCOME, "二、上期现金余额", "", no_group},
            {ReportSide::INCOME, "一、上期银行存款金额", "", no_group},
            {ReportSide::EXPENSE, "(七)一事一议", "", no_group},
            {ReportSide::INCOME, "2、出租收入", "5、", ""},
            {ReportSide::INCOME, "(六)短期借款", "(六)短期借款", ""},
            // The cadres' run ends before the administration rows of the same heading.
            {ReportSide::EXPENSE, "②组干", "④监委", ""},
        };
        // Each case works on a copy of the side's rows, so the cases do not affect one another and
        // form keeps its 38 rows until the loan section below.
        for (const Case& c : cases) {
            QVector<ReportRow> rows = form.rows(c.side);
            // An empty current name gives index -1, the "no selection" input. A named row resolves
            // to its first occurrence.
            const int current = c.current.isEmpty() ? -1 : index_of(form, c.side, c.current);
            QString refusal;
            const int added = add_report_row(rows, current, &refusal);
            // For a refused add, the call must return -1, set the expected refusal and insert
            // nothing.
            if (c.after.isEmpty()) {
                QCOMPARE(added, -1);
                QCOMPARE(refusal, c.refusal);
                QCOMPARE(rows.size(), form.rows(c.side).size());
                continue;
            }
            // The walk goes forward from the current row to the expected predecessor. For the loan
            // heading the predecessor is the heading itself. For ②组干 the walk stops at ④监委, before
            // the administration rows under the same heading. The new row must follow it directly,
            // carry NEW_ROW_ITEM and share the current row's category.
            int after = current;
            while (rows.at(after).item != c.after) ++after;
            QCOMPARE(added, after + 1);
            QCOMPARE(rows.at(added).item, NEW_ROW_ITEM);
            QVERIFY(rows.at(added).category == rows.at(current).category);
        }

        // A row added under the short-term loans counts in the income total.
        QString refusal;
        // This time the row is added to form.income itself. With 40 in the new row and 60 in the
        // heading, the income total must be 100.00, so both amounts count.
        const int loan = add_report_row(
            form.income, index_of(form, ReportSide::INCOME, "(六)短期借款"), &refusal);
        form.income[loan].amount = "40";
        find_row(form, ReportSide::INCOME, "(六)短期借款")->amount = "60";
        recalculate(form);
        QCOMPARE(result(form, ReportSide::INCOME, INCOME_TOTAL_ITEM), QStringLiteral("100.00"));

        // Deleting: a calculated row is refused; a deleted entry row counts no more.
        QVERIFY(!can_delete_report_row(
            form.income, index_of(form, ReportSide::INCOME, INCOME_TOTAL_ITEM), &refusal));
        // The total row is refused with one message and index -1 with another. The test removes
        // the loan row itself once can_delete_report_row allows it, and the total falls back to
        // 60.00.
        QCOMPARE(refusal, QStringLiteral("合计行不能删除"));
        QVERIFY(!can_delete_report_row(form.income, -1, &refusal));
        QCOMPARE(refusal, QStringLiteral("请先选择要删除的行"));
        QVERIFY(can_delete_report_row(form.income, loan, &refusal));
        form.income.removeAt(loan);
        recalculate(form);
        QCOMPARE(result(form, ReportSide::INCOME, INCOME_TOTAL_ITEM), QStringLiteral("60.00"));
    }

    // TestDataDir and init_db give a fresh database with the schema. TestClock fixes the current
    // time so created_at and updated_at can be compared exactly.
    void saved_report_reopens_row_for_row() {
        TestDataDir env;
        init_db();
        TestClock clock(QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        const ReportForm form = awkward_report();
        auto conn = open_db();
        // Passing no id inserts a new report and returns its id, which the later update and delete
        // calls reuse.
        const qint64 id = save_report(*conn, std::nullopt, form);
        QStringList problems;
        auto loaded = load_report(*conn, id, &problems);
        QVERIFY(loaded);
        // A report that has just been saved loads with no problems, and every row comes back as
        // saved, renamed and added rows included.
        QVERIFY(problems.isEmpty());
        compare_rows(loaded->income, form.income);
        compare_rows(loaded->expense, form.expense);
        QCOMPARE(loaded->report_date, form.report_date);
        QCOMPARE(loaded->cashier, QStringLiteral("王出纳"));

        // The plain layout is still written for those who read it.
        const auto income = json_loads(stored("SELECT income_data FROM village_report"));
        // Besides the row data, the save still writes the item-to-amount object. Its income total
        // is 11 + 300 = 311.00.
        QVERIFY(income && income->is_object());
        QCOMPARE(from_std((*income)[to_std(INCOME_TOTAL_ITEM)].get<std::string>()),
                 QStringLiteral("311.00"));
        QCOMPARE(
            stored("SELECT title || '|' || created_at || '|' || updated_at FROM village_report"),
            QStringLiteral("村财务报帐单|2026-12-01 08:00:00|2026-12-01 08:00:00"));

        // A second save updates the same report.
        clock.advance(60);
        // The clock was advanced by 60 seconds, so the second save must move updated_at one minute
        // on. Saving with the existing id returns that id, and the table still holds one row.
        loaded->auditor = "新审核";
        QCOMPARE(save_report(*conn, id, *loaded), id);
        QCOMPARE(
            stored("SELECT count(*) || '|' || auditor || '|' || updated_at FROM village_report"),
            QStringLiteral("1|新审核|2026-12-01 08:01:00"));

        // The list gives its sums in cents: income 31100 (311.00), expense 10080 (100.80) and
        // balance 31100 − 10080. Once the report is deleted, loading it yields nothing and the
        // list is empty.
        const QVector<ReportSummary> list = list_reports(*conn);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().income_cents, qint64(31100));
        QCOMPARE(list.first().expense_cents, qint64(10080));
        QCOMPARE(list.first().balance_cents, qint64(31100 - 10080));
        delete_report(*conn, id);
        QVERIFY(!load_report(*conn, id));
        QVERIFY(list_reports(*conn).isEmpty());
    }

    // Three stored reports cover the cases: a valid item-to-amount report, one with text that is
    // not JSON alongside a JSON array, and one whose totals are a bare number and a comma-grouped
    // string.
    void reports_of_the_plain_layout_are_read() {
        TestDataDir env;
        init_db();
        // As an older copy stores it: item names to amounts, one key per name.
        exec_sql(
            env.db_path(),
            "INSERT INTO village_report (id, report_date, income_data, expense_data, "
            "receipt_counts, auditor) VALUES (1, '十一月', "
            "'{\"2、出租收入\": \"100\", \"三、本期收入合计\": \"999\"}', "
            "'{\"①村干\": 30, \"1、\": \"5\", \"三、本期银行存款余额\": \"x\"}', "
            "'{\"2、出租收入\": \"4\", \"1、\": \"1\"}', '张'),"
            "(2, '坏数据', 'not json', '[1, 2]', '', ''),"
            "(3, '', '{\"三、本期收入合计\": 12.5}', '{\"一、本期支出合计\": \"1,000\"}', '', '')");
        // The record inserted as id 1 uses item names as keys, a numeric 30 and a shared name
        // "1、". The expected values below show how such records are read.
        auto conn = open_db();
        QStringList problems;
        auto form = load_report(*conn, 1, &problems);
        QVERIFY(form);
        QVERIFY(problems.isEmpty());
        // Receipt counts come from receipt_counts under the same item name, and the numeric 30 is
        // read back as the text "30".
        QCOMPARE(find_row(*form, ReportSide::INCOME, "2、出租收入")->receipts, QStringLiteral("4"));
        QCOMPARE(find_row(*form, ReportSide::EXPENSE, "①村干")->amount, QStringLiteral("30"));
        // Every row of a shared name takes its value, as the plain layout was read before.
        QCOMPARE(find_row(*form, ReportSide::EXPENSE, "1、", 1)->amount, QStringLiteral("5"));
        QCOMPARE(find_row(*form, ReportSide::EXPENSE, "1、", 2)->receipts, QStringLiteral("1"));
        // Results are worked out again, not taken from the stored text.
        QCOMPARE(result(*form, ReportSide::INCOME, INCOME_TOTAL_ITEM), QStringLiteral("100.00"));
        // The stored income total "999" and the unreadable balance "x" are ignored: the income
        // total recalculates to 100.00 and the balance to 50.00.
        QCOMPARE(result(*form, ReportSide::EXPENSE, BANK_BALANCE_ITEM), QStringLiteral("50.00"));
        QCOMPARE(form->auditor, QStringLiteral("张"));

        // Report 2 yields two problems, the first naming income_data, yet a form still loads with
        // its date and a balance of 0.00.
        form = load_report(*conn, 2, &problems);
        QVERIFY(form);
        QCOMPARE(problems.size(), 2);
        QVERIFY(problems.first().startsWith("income_data"));
        QCOMPARE(form->report_date, QStringLiteral("坏数据"));
        QCOMPARE(result(*form, ReportSide::EXPENSE, BANK_BALANCE_ITEM), QStringLiteral("0.00"));

        // The list takes the stored total texts as they are. It reads 12.5 as 1250 cents, "1,000"
        // as 100000 and report 1's stale "999" as 99900, while "x" gives 0. Report 3 comes first
        // here and report 1 last.
        const QVector<ReportSummary> list = list_reports(*conn);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).income_cents, qint64(1250));  // a stored number
        QCOMPARE(list.at(0).expense_cents, qint64(100000));
        QCOMPARE(list.at(1).income_cents, qint64(0));  // not JSON
        QCOMPARE(list.at(2).income_cents, qint64(99900));
        QCOMPARE(list.at(2).balance_cents, qint64(0));  // unreadable
    }

    // report_to_json writes both the plain item-to-amount layout and the saved rows.
    void rows_give_way_to_a_plain_layout_changed_since() {
        ReportForm form = awkward_report();
        ReportJson json = report_to_json(form);
        // An older copy changed the rent income and saved only the plain layout.
        auto income = json_loads(json.income_data);
        (*income)["2、出租收入"] = "55";
        // Only the plain income object is changed here. Read back, the income side becomes the 38
        // predefined rows filled by name, with rent at 55, instead of the 39 saved rows.
        json.income_data = json_dumps(*income);
        ReportForm read = report_from_json(json);
        QCOMPARE(find_row(read, ReportSide::INCOME, "2、出租收入")->amount, QStringLiteral("55"));
        QCOMPARE(read.income.size(), 38);  // the predefined form, filled by name
        // Unchanged, the rows are used as saved.
        QCOMPARE(report_from_json(report_to_json(form)).income.size(), 39);
    }

    // The table starts with only three columns. Saving must add every other column it writes, and
    // the report then loads with its 39 income rows.
    void saving_adds_missing_columns() {
        TestDataDir env;
        exec_sql(env.db_path(),
                 "CREATE TABLE village_report (id INTEGER PRIMARY KEY "
                 "AUTOINCREMENT, report_date TEXT, income_data TEXT)");
        auto conn = open_db();
        const qint64 id = save_report(*conn, std::nullopt, awkward_report());
        for (const char* column : {"expense_data", "receipt_counts", "report_rows", "auditor",
                                   "title", "created_at", "updated_at"})
            QVERIFY2(table_columns(*conn, "village_report").contains(column), column);
        // Saving with id 77, which matches no stored report, must throw DbError.
        QCOMPARE(load_report(*conn, id)->income.size(), 39);
        // Updating a report that is gone says so instead of reporting success.
        QVERIFY_THROWS_EXCEPTION(DbError, save_report(*conn, 77, awkward_report()));
    }

    void export_fills_a_copy_of_the_template() {
        TestDataDir env;
        const QString template_path = shipped_template();
        QVERIFY2(QFile::exists(template_path), qPrintable(template_path));
        const QByteArray template_hash = file_hash(template_path);
        // The test takes the awkward report and retypes some amounts before exporting. The
        // template's hash before and after shows that the export writes only to TARGET.
        ReportForm form = awkward_report();
        type_amounts(form, {{"收:2、出租收入", "1,000.5"},
                            {"收:(六)短期借款", "abc"},
                            {"支:①村干", "30"},
                            {"支:(七)一事一议", "20"},
                            {"支:二、本期尾金余额", "0"}});
        const QString target = env.root() + "/报账单.xlsx";
        const OpResult result = export_report(form, template_path, target);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(file_hash(template_path), template_hash);

        // openpyxl reads the exported workbook. For each cell the script prints its reference,
        // either "number" or the Python type name, and its value, with numbers formatted by %g. It
        // prints the footer cell A42 separately.
        const PythonRun read = run_python(
            "import sys, openpyxl\n"
            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
            "for ref in ('C4', 'C9', 'C10', 'C34', 'C6', 'H12', 'H13', 'H38', 'H40', 'H41', 'B9', "
            "'G12'):\n"
            "    v = ws[ref].value\n"
            "    number = isinstance(v, (int, float))\n"
            "    print(ref, 'number' if number else type(v).__name__, '%g' % v if number else v)\n"
            "print('A42', ws['A42'].value)\n",
            {target});
        // In the exported cells, "1,000.5" became the number 1000.5. "abc" stays the text abc,
        // empty amounts stay empty cells and a typed 0 is a real 0. Total cells hold formulas
        // rather than values, and the footer joins the three signers.
        PY_OK(read);
        QCOMPARE(QString::fromUtf8(read.out).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"C4 NoneType None", "C9 number 1000.5", "C10 NoneType None",
                              "C34 str abc", "C6 str =C7+C13+C19+C25+C30+C34+C35", "H12 number 30",
                              "H13 NoneType None", "H38 number 20", "H40 number 0", "H41 str =C4+C6-H4",
                              "B9 str 2、出租收入", "G12 str ①村干",
                              "A42 审核会计：张审核    村报帐员：李报帐    出纳会计：王出纳"}));
    }

    // A copy of the shipped template in the data folder serves as a usable template and also as a
    // target that must not be overwritten.
    void export_refusals() {
        TestDataDir env;
        const ReportForm form = awkward_report();
        const QString copy = env.root() + "/template.xlsx";
        QVERIFY(QFile::copy(shipped_template(), copy));
        const QByteArray hash = file_hash(copy);
        struct Case {
            QString name, template_path, target, message_start;
        };
        // The damaged file starts like a zip archive but holds no workbook, so it fails when
        // opened rather than when looked up.
        QFile damaged(env.root() + "/damaged.xlsx");
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("PK\x03\x04 not really a workbook");
        damaged.close();
        // An empty message_start only requires some non-empty message. For the unwritable target,
        // the parent path is a file, so the folder cannot be created.
        const QList<Case> cases{
            {"no template", env.root() + "/missing.xlsx", env.root() + "/a.xlsx",
             "找不到报账单模板"},
            {"damaged template", damaged.fileName(), env.root() + "/b.xlsx", "报账单模板无法打开"},
            {"over the template", copy, copy, "不能覆盖报账单模板"},
            // A file where the folder should be: no folder can be made there, not even by root.
            {"unwritable target", copy, copy + "/c.xlsx", ""},
        };
        // Every case must fail with a message, and no target file may be left behind. The
        // exception is the case whose target is the copy itself, and that copy's hash must still
        // match afterwards.
        for (const Case& c : cases) {
            const OpResult result = export_report(form, c.template_path, c.target);
            QVERIFY2(!result.ok, qPrintable(c.name));
            QVERIFY2(!result.message.isEmpty() && result.message.startsWith(c.message_start),
                     qPrintable(c.name + ": " + result.message));
            if (c.target != copy) QVERIFY2(!QFile::exists(c.target), qPrintable(c.name));
        }
        QCOMPARE(file_hash(copy), hash);
    }

    // Without a template in the data folder, the template comes from the resource folder. Once one
    // is copied into DB_DIR, that copy is used instead.
    void an_office_template_in_the_data_folder_comes_first() {
        TestDataDir env;
        PrivateProgramDir program;
        QCOMPARE(report_template_path(), get_resource_dir() + "/" + REPORT_TEMPLATE_NAME);
        const QString own = DB_DIR() + "/" + REPORT_TEMPLATE_NAME;
        QVERIFY(QFile::copy(shipped_template(), own));
        QCOMPARE(report_template_path(), own);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TstReport)
#include "tst_report.moc"
