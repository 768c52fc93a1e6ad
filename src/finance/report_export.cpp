/*
 * Writes a report into a copy of the spreadsheet template. Two tables pair item names with
 * workbook rows. write_amounts looks each item up on its side of the form and puts that item's
 * amount into one fixed column. export_report checks the template and the target, runs both sides,
 * writes the signature cell and saves, returning the first error met.
 */
#include "finance/report_export.h"

#include "core/paths.h"
#include "finance/money.h"
#include "office/xlsx_template.h"

#include <QDir>
#include <QFileInfo>
#include <iterator>

const QString REPORT_TEMPLATE_NAME = QStringLiteral("报账单.xlsx");

namespace {
// item is matched exactly against ReportRow::item, so a row whose item text was changed in the
// table no longer finds its cell and is skipped.
struct CellOfItem {
    const char* item;
    int row;  // 1-based, as the form's rows are counted in the workbook
};
// Column C.
const CellOfItem INCOME_CELLS[] = {
    {"一、上期银行存款金额", 4}, {"二、上期现金余额", 5}, {"1、农产品销售收入", 8},
    {"2、出租收入", 9},          {"3、服务收入", 10},     {"1、土地承包收入", 14},
    {"2、林场承包收入", 15},     {"1、转移支付补助", 20}, {"1、利息收入", 26},
    {"2、固定资产盘盈收入", 27}, {"1、投资分得利润", 31}, {"(六)短期借款", 34}};
// Column H.
const CellOfItem EXPENSE_CELLS[] = {{"①村干", 12},
                                    {"②组干", 13},
                                    {"③退干", 14},
                                    {"④监委", 15},
                                    {"2、办公费", 16},
                                    {"3、会务费", 17},
                                    {"4、差旅费", 18},
                                    {"5、电话、报刊费（电费）", 19},
                                    {"1、计生费用", 30},
                                    {"2、困难补助", 31},
                                    {"3、征兵费用", 32},
                                    {"(七)一事一议", 38},
                                    {"一、本期投资金额", 39},
                                    {"二、本期尾金余额", 40}};
// Column indices counted from 0, as set_number and set_text take them.
constexpr int INCOME_COLUMN = 2;   // C
constexpr int EXPENSE_COLUMN = 7;  // H
// Counted from 1 like CellOfItem rows; SIGNATURE_ROW - 1 with column 0 addresses A42.
constexpr int SIGNATURE_ROW = 42;

// The first match wins, so of several rows with the same item only the first is exported.
const ReportRow* first_row(const QVector<ReportRow>& rows, const QString& item) {
    for (const ReportRow& row : rows)
        if (row.item == item) return &row;
    return nullptr;
}

// Rows are turned 0-based with row - 1. A readable amount is written as a number, so "1,234.5"
// becomes 123450 cents and then 1234.5; text such as "约100" is written as text so the clerk's
// entry is not lost. Writing stops at the first failed cell, with error set.
bool write_amounts(XlsxTemplate& book, int sheet, const QVector<ReportRow>& rows,
                   const CellOfItem* cells, size_t count, int column, QString* error) {
    for (size_t i = 0; i < count; ++i) {
        const ReportRow* row = first_row(rows, QString::fromUtf8(cells[i].item));
        if (!row || row->amount.trimmed().isEmpty()) continue;
        const auto cents = parse_cents(row->amount);
        const bool ok =
            cents ? book.set_number(sheet, cells[i].row - 1, column, cents_to_double(*cents), error)
                  : book.set_text(sheet, cells[i].row - 1, column, row->amount, error);
        if (!ok) return false;
    }
    return true;
}
}  // namespace

QString report_template_path() {
    // An own template in the data folder wins over the resource copy, even when the resource file
    // does not exist.
    const QString own = QDir(DB_DIR()).filePath(REPORT_TEMPLATE_NAME);
    if (QFileInfo(own).isFile()) return own;
    return QDir(get_resource_dir()).filePath(REPORT_TEMPLATE_NAME);
}

QString report_signature_line(const ReportForm& form) {
    const QString gap(4, QLatin1Char(' '));
    return QStringLiteral("审核会计：") + form.auditor + gap + QStringLiteral("村报帐员：") +
           form.reporter + gap + QStringLiteral("出纳会计：") + form.cashier;
}

OpResult export_report(const ReportForm& form, const QString& template_path,
                       const QString& target) {
    if (!QFileInfo(template_path).isFile())
        return {false, QStringLiteral("找不到报账单模板：") + template_path};
    // Absolute paths catch the same file named through a relative path, canonical paths catch
    // links and other spellings. A target that does not exist has an empty canonical path, which
    // cannot equal the existing template's.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(template_path).absoluteFilePath() ||
        QFileInfo(target).canonicalFilePath() == QFileInfo(template_path).canonicalFilePath())
        return {false, QStringLiteral("不能覆盖报账单模板，请另选保存位置")};
    XlsxTemplate book;
    QString error;
    if (!book.open(template_path, &error))
        return {false, QStringLiteral("报账单模板无法打开（") + error + QStringLiteral("）")};
    // Only the active sheet is written.
    const int sheet = book.active_sheet();
    if (!write_amounts(book, sheet, form.income, INCOME_CELLS, std::size(INCOME_CELLS),
                       INCOME_COLUMN, &error) ||
        !write_amounts(book, sheet, form.expense, EXPENSE_CELLS, std::size(EXPENSE_CELLS),
                       EXPENSE_COLUMN, &error) ||
        !book.set_text(sheet, SIGNATURE_ROW - 1, 0, report_signature_line(form), &error) ||
        !book.save(target, &error))
        return {false, error};
    return {true, QString()};
}
