/*
 * Defines the standard rows of both report sides and the rules for their totals and row edits.
 * income_rows and expense_rows build the default layouts once; entry rows carry a ReportCategory
 * and calculated rows a ReportCalc. recalculate sums every entry amount in cents by category and
 * writes each calculated row's amount as plain text, so callers run it after any change to amounts
 * or rows. add_report_row and can_delete_report_row decide where rows may be added and which may
 * go, and two key tables map both enums to and from text keys.
 */
#include "finance/report_form.h"

#include "finance/money.h"

#include <map>

const QString INCOME_TOTAL_ITEM = QStringLiteral("三、本期收入合计");
const QString EXPENSE_TOTAL_ITEM = QStringLiteral("一、本期支出合计");
const QString BANK_BALANCE_ITEM = QStringLiteral("三、本期银行存款余额");
// Item of every row add_report_row inserts; a row left with this name has no cell in the
// spreadsheet export, though its amount still counts in the totals.
const QString NEW_ROW_ITEM = QStringLiteral("新增项目");

namespace {
using C = ReportCategory;
using K = ReportCalc;

ReportRow entry(const char* item, C category) {
    return {QString::fromUtf8(item), category, K::NONE, {}, {}};
}
// Calculated rows get category NONE; only their calc decides what recalculate writes into them.
ReportRow calculated(const char* item, K calc) {
    return {QString::fromUtf8(item), C::NONE, calc, {}, {}};
}
// Entry rows "1、" … "N、" of one group; `named` names the first ones.
void add_group(QVector<ReportRow>& rows, C category, int count, QStringList named) {
    // Named items fill the first places and the rest get bare numbers: a count of 5 with three
    // names gives those three, then "4、" and "5、".
    for (int n = 1; n <= count; ++n) {
        const QString item =
            n <= named.size() ? named.at(n - 1) : QString::number(n) + QStringLiteral("、");
        rows.push_back({item, category, K::NONE, {}, {}});
    }
}

const QVector<ReportRow>& income_rows() {
    // Built once on first use; default_report_form copies it, so edits to a form never reach this
    // layout.
    static const QVector<ReportRow> rows = [] {
        QVector<ReportRow> r;
        r << entry("一、上期银行存款金额", C::PREVIOUS_BANK_DEPOSIT)
          << entry("二、上期现金余额", C::NONE) << calculated("三、本期收入合计", K::INCOME_TOTAL)
          << calculated("(一)经营收入", K::BUSINESS_INCOME);
        add_group(r, C::BUSINESS_INCOME, 5,
                  {QStringLiteral("1、农产品销售收入"), QStringLiteral("2、出租收入"),
                   QStringLiteral("3、服务收入")});
        r << calculated("(二)发包及上交收入", K::CONTRACT_INCOME);
        add_group(r, C::CONTRACT_INCOME, 5,
                  {QStringLiteral("1、土地承包收入"), QStringLiteral("2、林场承包收入")});
        r << calculated("(三)补助收入", K::SUBSIDY_INCOME);
        add_group(r, C::SUBSIDY_INCOME, 5, {QStringLiteral("1、转移支付补助")});
        r << calculated("(四)其他收入", K::OTHER_INCOME);
        add_group(r, C::OTHER_INCOME, 4,
                  {QStringLiteral("1、利息收入"), QStringLiteral("2、固定资产盘盈收入")});
        r << calculated("(五)投资收益", K::INVESTMENT_INCOME);
        add_group(r, C::INVESTMENT_INCOME, 3, {QStringLiteral("1、投资分得利润")});
        // (六)短期借款 stands alone with no calculated heading over it, yet has_group accepts its
        // category, so rows can be added after it.
        r << entry("(六)短期借款", C::SHORT_TERM_LOAN) << calculated("(七)应付款", K::PAYABLES);
        add_group(r, C::PAYABLES, 6, {});
        return r;
    }();
    return rows;
}

const QVector<ReportRow>& expense_rows() {
    static const QVector<ReportRow> rows = [] {
        QVector<ReportRow> r;
        r << calculated("一、本期支出合计", K::EXPENSE_TOTAL)
          << calculated("(一)经营支出", K::BUSINESS_EXPENSE);
        add_group(r, C::BUSINESS_EXPENSE, 4, {});
        r << calculated("(二)管理费用", K::ADMINISTRATION)
          << calculated("1、干部报销", K::CADRE_REIMBURSEMENT);
        // The cadre rows carry their own category, so 1、干部报销 sums only them while (二)管理费用 sums
        // them together with rows 2、 to 6、.
        for (const char* cadre : {"①村干", "②组干", "③退干", "④监委"})
            r << entry(cadre, C::CADRE_REIMBURSEMENT);
        for (const char* item :
             {"2、办公费", "3、会务费", "4、差旅费", "5、电话、报刊费（电费）", "6、"})
            r << entry(item, C::ADMINISTRATION);
        r << calculated("(三)其他支出", K::OTHER_EXPENSE);
        add_group(r, C::OTHER_EXPENSE, 4, {});
        r << calculated("(四)固定资产", K::FIXED_ASSETS);
        add_group(r, C::FIXED_ASSETS, 2, {});
        r << calculated("(五)福利支出", K::WELFARE);
        add_group(r, C::WELFARE, 5,
                  {QStringLiteral("1、计生费用"), QStringLiteral("2、困难补助"),
                   QStringLiteral("3、征兵费用")});
        r << calculated("(六)还债欠款", K::DEBT_REPAYMENT);
        add_group(r, C::DEBT_REPAYMENT, 2, {});
        // 一、本期投资金额 and 二、本期尾金余额 have category NONE, so they enter no total, the bank balance
        // included, and cannot gain rows.
        r << entry("(七)一事一议", C::ONE_MATTER_ONE_DISCUSSION)
          << entry("一、本期投资金额", C::NONE) << entry("二、本期尾金余额", C::NONE)
          << calculated("三、本期银行存款余额", K::BANK_BALANCE);
        return r;
    }();
    return rows;
}

// Linear lookups, so order does not matter; key_of gives "none" for an unlisted value and value_of
// gives NONE for an unknown key.
const QList<QPair<ReportCategory, const char*>>& category_keys() {
    static const QList<QPair<ReportCategory, const char*>> keys{
        {C::NONE, "none"},
        {C::PREVIOUS_BANK_DEPOSIT, "previous_bank_deposit"},
        {C::ONE_MATTER_ONE_DISCUSSION, "one_matter_one_discussion"},
        {C::BUSINESS_INCOME, "business_income"},
        {C::CONTRACT_INCOME, "contract_income"},
        {C::SUBSIDY_INCOME, "subsidy_income"},
        {C::OTHER_INCOME, "other_income"},
        {C::INVESTMENT_INCOME, "investment_income"},
        {C::SHORT_TERM_LOAN, "short_term_loan"},
        {C::PAYABLES, "payables"},
        {C::BUSINESS_EXPENSE, "business_expense"},
        {C::CADRE_REIMBURSEMENT, "cadre_reimbursement"},
        {C::ADMINISTRATION, "administration"},
        {C::OTHER_EXPENSE, "other_expense"},
        {C::FIXED_ASSETS, "fixed_assets"},
        {C::WELFARE, "welfare"},
        {C::DEBT_REPAYMENT, "debt_repayment"}};
    return keys;
}

const QList<QPair<ReportCalc, const char*>>& calc_keys() {
    static const QList<QPair<ReportCalc, const char*>> keys{
        {K::NONE, "none"},
        {K::INCOME_TOTAL, "income_total"},
        {K::BUSINESS_INCOME, "business_income"},
        {K::CONTRACT_INCOME, "contract_income"},
        {K::SUBSIDY_INCOME, "subsidy_income"},
        {K::OTHER_INCOME, "other_income"},
        {K::INVESTMENT_INCOME, "investment_income"},
        {K::PAYABLES, "payables"},
        {K::EXPENSE_TOTAL, "expense_total"},
        {K::BUSINESS_EXPENSE, "business_expense"},
        {K::ADMINISTRATION, "administration"},
        {K::CADRE_REIMBURSEMENT, "cadre_reimbursement"},
        {K::OTHER_EXPENSE, "other_expense"},
        {K::FIXED_ASSETS, "fixed_assets"},
        {K::WELFARE, "welfare"},
        {K::DEBT_REPAYMENT, "debt_repayment"},
        {K::BANK_BALANCE, "bank_balance"}};
    return keys;
}

template <class Enum>
QString key_of(const QList<QPair<Enum, const char*>>& keys, Enum value) {
    for (const auto& [e, key] : keys)
        if (e == value) return QString::fromLatin1(key);
    return QStringLiteral("none");
}
template <class Enum>
Enum value_of(const QList<QPair<Enum, const char*>>& keys, const QString& key) {
    for (const auto& [e, name] : keys)
        if (key == QLatin1String(name)) return e;
    return Enum::NONE;
}
}  // namespace

bool ReportRow::has_group() const {
    // Single rows — category NONE, the previous bank deposit and 一事一议 — cannot gain siblings, and
    // neither can calculated rows.
    return !calculated() && category != C::NONE && category != C::PREVIOUS_BANK_DEPOSIT &&
           category != C::ONE_MATTER_ONE_DISCUSSION;
}

QString category_key(ReportCategory category) {
    return key_of(category_keys(), category);
}
ReportCategory category_from_key(const QString& key) {
    return value_of(category_keys(), key);
}
QString calc_key(ReportCalc calc) {
    return key_of(calc_keys(), calc);
}
ReportCalc calc_from_key(const QString& key) {
    return value_of(calc_keys(), key);
}

ReportForm default_report_form() {
    ReportForm form;
    form.income = income_rows();
    form.expense = expense_rows();
    recalculate(form);
    return form;
}

qint64 report_amount_cents(const QString& text) {
    // Empty or unreadable text counts as 0 cents.
    return parse_cents(text).value_or(0);
}

bool report_amount_readable(const QString& text) {
    // Blank counts as readable, so an empty cell is not flagged.
    return text.trimmed().isEmpty() || parse_cents(text).has_value();
}

void recalculate(ReportForm& form) {
    // operator[] inserts 0 for categories with no rows, so an empty group sums to 0.
    // MAX_AMOUNT_CENTS keeps each parsed amount small enough that these sums stay inside 64 bits.
    std::map<ReportCategory, qint64> sums;
    for (const QVector<ReportRow>* rows : {&form.income, &form.expense})
        for (const ReportRow& row : *rows)
            if (!row.calculated()) sums[row.category] += report_amount_cents(row.amount);
    // Every short-term loan row counts, the ones added under "(六)短期借款" included.
    const qint64 income = sums[C::BUSINESS_INCOME] + sums[C::CONTRACT_INCOME] +
                          sums[C::SUBSIDY_INCOME] + sums[C::OTHER_INCOME] +
                          sums[C::INVESTMENT_INCOME] + sums[C::PAYABLES] + sums[C::SHORT_TERM_LOAN];
    const qint64 administration = sums[C::CADRE_REIMBURSEMENT] + sums[C::ADMINISTRATION];
    // Example: business income 1000.00 + 250.50 gives 125050 cents; cadre 300.00 and 办公费 50.00
    // give administration and expense 35000. With a previous deposit of 5000.00 the bank balance
    // is 500000 + 125050 − 35000 = 590050, written as "5900.50". 二、上期现金余额 has category NONE, so it
    // is not part of the balance.
    const qint64 expense = sums[C::BUSINESS_EXPENSE] + administration + sums[C::OTHER_EXPENSE] +
                           sums[C::FIXED_ASSETS] + sums[C::WELFARE] + sums[C::DEBT_REPAYMENT] +
                           sums[C::ONE_MATTER_ONE_DISCUSSION];
    const std::map<ReportCalc, qint64> results{
        {K::INCOME_TOTAL, income},
        {K::BUSINESS_INCOME, sums[C::BUSINESS_INCOME]},
        {K::CONTRACT_INCOME, sums[C::CONTRACT_INCOME]},
        {K::SUBSIDY_INCOME, sums[C::SUBSIDY_INCOME]},
        {K::OTHER_INCOME, sums[C::OTHER_INCOME]},
        {K::INVESTMENT_INCOME, sums[C::INVESTMENT_INCOME]},
        {K::PAYABLES, sums[C::PAYABLES]},
        {K::EXPENSE_TOTAL, expense},
        {K::BUSINESS_EXPENSE, sums[C::BUSINESS_EXPENSE]},
        {K::ADMINISTRATION, administration},
        {K::CADRE_REIMBURSEMENT, sums[C::CADRE_REIMBURSEMENT]},
        {K::OTHER_EXPENSE, sums[C::OTHER_EXPENSE]},
        {K::FIXED_ASSETS, sums[C::FIXED_ASSETS]},
        {K::WELFARE, sums[C::WELFARE]},
        {K::DEBT_REPAYMENT, sums[C::DEBT_REPAYMENT]},
        {K::BANK_BALANCE, sums[C::PREVIOUS_BANK_DEPOSIT] + income - expense}};
    // results holds every non-NONE calc, so at() finds each calculated row's value; the amount is
    // written with plain_cents, without separators.
    for (QVector<ReportRow>* rows : {&form.income, &form.expense})
        for (ReportRow& row : *rows)
            if (row.calculated()) row.amount = plain_cents(results.at(row.calc));
}

// Needs a non-null message when it refuses. Example: in the default income rows, selecting 2、出租收入
// at index 5 walks last to 8 ("5、"), inserts at 9 just before (二)发包及上交收入 and returns 9. The walk
// stops at a calculated row or a change of category.
int add_report_row(QVector<ReportRow>& rows, int current, QString* message) {
    if (current < 0 || current >= rows.size()) {
        *message = QStringLiteral("请先选择一个数据行");
        return -1;
    }
    const ReportRow& at = rows.at(current);
    if (!at.has_group()) {
        *message = QStringLiteral("请选择一个数据行（合计行和单独行不能新增子项）");
        return -1;
    }
    int last = current;
    while (last + 1 < rows.size() && !rows.at(last + 1).calculated() &&
           rows.at(last + 1).category == at.category)
        ++last;
    rows.insert(last + 1, ReportRow{NEW_ROW_ITEM, at.category, ReportCalc::NONE, {}, {}});
    return last + 1;
}

bool can_delete_report_row(const QVector<ReportRow>& rows, int current, QString* message) {
    if (current < 0 || current >= rows.size()) {
        *message = QStringLiteral("请先选择要删除的行");
        return false;
    }
    // Only calculated rows are refused; any entry row, single ones such as 一、上期银行存款金额 included,
    // may be deleted.
    if (rows.at(current).calculated()) {
        *message = QStringLiteral("合计行不能删除");
        return false;
    }
    return true;
}
