#pragma once
// The two-sided reimbursement form of the module "报账单": its predefined rows, the calculated
// rows worked out in cents, and adding and deleting rows. The form holds what the editor shows;
// storage and the spreadsheet export work on it too.

#include <QString>
#include <QVector>

enum class ReportSide { INCOME, EXPENSE };

// What an entry row's amount adds to. The first three are rows of their own, under which no row
// may be added: NONE takes part in no sum; the previous bank deposit and "(七)一事一议" each in
// one.
enum class ReportCategory {
    NONE,
    PREVIOUS_BANK_DEPOSIT,
    ONE_MATTER_ONE_DISCUSSION,
    BUSINESS_INCOME,
    CONTRACT_INCOME,
    SUBSIDY_INCOME,
    OTHER_INCOME,
    INVESTMENT_INCOME,
    SHORT_TERM_LOAN,
    PAYABLES,
    BUSINESS_EXPENSE,
    CADRE_REIMBURSEMENT,
    ADMINISTRATION,
    OTHER_EXPENSE,
    FIXED_ASSETS,
    WELFARE,
    DEBT_REPAYMENT,
};

// Which result a calculated row shows. NONE: an entry row.
enum class ReportCalc {
    NONE,
    INCOME_TOTAL,
    BUSINESS_INCOME,
    CONTRACT_INCOME,
    SUBSIDY_INCOME,
    OTHER_INCOME,
    INVESTMENT_INCOME,
    PAYABLES,
    EXPENSE_TOTAL,
    BUSINESS_EXPENSE,
    ADMINISTRATION,
    CADRE_REIMBURSEMENT,
    OTHER_EXPENSE,
    FIXED_ASSETS,
    WELFARE,
    DEBT_REPAYMENT,
    BANK_BALANCE,
};

struct ReportRow {
    QString item;
    ReportCategory category = ReportCategory::NONE;
    ReportCalc calc = ReportCalc::NONE;
    QString amount;    // as typed; a calculated row holds its result with two decimals
    QString receipts;  // receipt count as typed
    bool calculated() const { return calc != ReportCalc::NONE; }
    // An entry row under which rows may be added.
    bool has_group() const;
};

// The stable names of categories and calculations in the stored row layout ("business_income",
// "income_total"); the names read back give the values (NONE for unknown names).
QString category_key(ReportCategory category);
ReportCategory category_from_key(const QString& key);
QString calc_key(ReportCalc calc);
ReportCalc calc_from_key(const QString& key);

struct ReportForm {
    QVector<ReportRow> income, expense;
    QString report_date, auditor, reporter, cashier;

    QVector<ReportRow>& rows(ReportSide side) {
        return side == ReportSide::INCOME ? income : expense;
    }
    const QVector<ReportRow>& rows(ReportSide side) const {
        return side == ReportSide::INCOME ? income : expense;
    }
};

// The form with every predefined row and empty amounts (totals 0.00).
ReportForm default_report_form();

// Names of the rows whose results the list page shows.
extern const QString INCOME_TOTAL_ITEM;   // "三、本期收入合计"
extern const QString EXPENSE_TOTAL_ITEM;  // "一、本期支出合计"
extern const QString BANK_BALANCE_ITEM;   // "三、本期银行存款余额"
// The item name of a row the clerk adds.
extern const QString NEW_ROW_ITEM;  // "新增项目"

// Fills every calculated row from the entry rows now in the form: each category's sum, the
// income total (its six groups and the short-term loans), the expense total (its groups and
// "(七)一事一议"), the bank balance. Unreadable amounts count as 0.
void recalculate(ReportForm& form);
// The amount of a row for the sums: its text as parse_cents reads it, else 0.
qint64 report_amount_cents(const QString& text);
// True when the text is empty or reads as an amount; the editor marks other texts.
bool report_amount_readable(const QString& text);

// Adding a row after `current`. The new row (item NEW_ROW_ITEM, the current row's category)
// goes after the last row of the same category in the run that starts at the current row.
// Returns its index, or -1 with the refusal in `message`.
int add_report_row(QVector<ReportRow>& rows, int current, QString* message);
// Deleting a row; false with the refusal in `message` (no row, a calculated row).
bool can_delete_report_row(const QVector<ReportRow>& rows, int current, QString* message);
