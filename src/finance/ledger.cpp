/*
 * Keeps the ledger's storage rules over financial_records. get_date_range turns a dimension and a
 * reference date into a period, and load_ledger queries that period with the category and keyword
 * filters, summing income and expense while it reads. The record functions load, check, save and
 * delete single entries. Amounts move through money.h as whole cents and are stored as a double.
 * ledger_export_rows lays a listing out as CSV rows for the page's export.
 */
#include "finance/ledger.h"

#include "core/clock.h"
#include "core/like_pattern.h"
#include "core/sqlite_db.h"
#include "finance/money.h"

#include <QRegularExpression>

namespace {
// These two texts are the only categories that filter, add to a sum or pass the check.
const QString INCOME = QStringLiteral("收入");
const QString EXPENSE = QStringLiteral("支出");
constexpr qint64 MAX_RECORD_CENTS = 9'999'999'900LL;  // the dialog's 99,999,999.00
}  // namespace

// These texts must equal the ones get_date_range compares, or the chosen dimension yields no
// period.
const QStringList& ledger_dimensions() {
    static const QStringList dimensions{QStringLiteral("日"), QStringLiteral("周"),
                                        QStringLiteral("月"), QStringLiteral("季度")};
    return dimensions;
}

std::optional<DateRange> get_date_range(const QString& dimension, const QDate& date) {
    if (!date.isValid()) return std::nullopt;
    if (dimension == QStringLiteral("日")) return DateRange{date, date};
    if (dimension == QStringLiteral("周")) {
        // Wednesday is day 3, so 1 - 3 = -2 days reaches Monday; a Sunday (7) goes back 6 days.
        const QDate monday = date.addDays(1 - date.dayOfWeek());  // Qt: Monday 1 … Sunday 7
        return DateRange{monday, monday.addDays(6)};
    }
    if (dimension == QStringLiteral("月")) {
        const QDate first(date.year(), date.month(), 1);
        // One month on, less one day, gives the month's last day whatever its length, including
        // the 29th of a leap February.
        return DateRange{first, first.addMonths(1).addDays(-1)};
    }
    if (dimension == QStringLiteral("季度")) {
        // Maps every month to 1, 4, 7 or 10: month 8 gives (7 / 3) * 3 + 1 = 7, and that quarter
        // ends on the day before the first of month 10.
        const QDate first(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
        return DateRange{first, first.addMonths(3).addDays(-1)};
    }
    return std::nullopt;
}

std::optional<LedgerListing> load_ledger(SqliteConnection& conn, const LedgerFilter& filter) {
    const auto range = get_date_range(filter.dimension, filter.date);
    if (!range) return std::nullopt;
    // record_date is compared as text, as stored: only "yyyy-MM-dd" dates sort into periods.
    QString sql = QStringLiteral(
        "SELECT id, record_date, category, item_name, amount, handler, remark "
        "FROM financial_records WHERE record_date BETWEEN ? AND ?");
    QVariantList params{range->start_text(), range->end_text()};
    // Any other category, such as "全部", adds no clause and lists both kinds.
    if (filter.category == INCOME || filter.category == EXPENSE) {
        sql += QStringLiteral(" AND category = ?");
        params << filter.category;
    }
    const QString keyword = filter.keyword.trimmed();
    if (!keyword.isEmpty()) {
        // The same pattern is bound twice, once for each placeholder. The clause declares
        // backslash as the escape character for the pattern that literal_contains_pattern builds.
        sql += QStringLiteral(" AND (item_name LIKE ? ESCAPE '\\' OR handler LIKE ? ESCAPE '\\')");
        params << literal_contains_pattern(keyword) << literal_contains_pattern(keyword);
    }
    // Newest date first; entries of the same day come in descending id order.
    sql += QStringLiteral(" ORDER BY record_date DESC, id DESC");

    LedgerListing listing;
    listing.range = *range;
    DbStatement stmt(conn, sql);
    stmt.bind_all(params);
    while (stmt.step()) {
        LedgerEntry entry;
        entry.id = stmt.value(0).toLongLong();
        entry.record_date = stmt.text(1);
        entry.category = stmt.text(2);
        entry.item_name = stmt.text(3);
        const QVariant amount = stmt.value(4);
        // The stored amount may be a number or text. An unreadable one keeps its raw text for the
        // list and adds 0 to the sums.
        entry.amount_cents = cents_from_value(amount);
        entry.amount_text = amount.toString();
        entry.handler = stmt.text(5);
        entry.remark = stmt.text(6);
        const qint64 cents = entry.amount_cents.value_or(0);
        // A category other than the two is listed but counted in neither sum. The sums cover only
        // the filtered rows, so a keyword also changes the cards.
        if (entry.category == INCOME)
            listing.income_cents += cents;
        else if (entry.category == EXPENSE)
            listing.expense_cents += cents;
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

QString ledger_amount_text(const LedgerEntry& entry) {
    return entry.amount_cents ? format_cents(*entry.amount_cents) : entry.amount_text;
}

QDate read_record_date(const QString& text) {
    // A four-digit year, then a month and a day of one or two digits each, separated by -, / or .
    // or by 年 and 月, with optional spaces and a trailing 日; the two separators may differ.
    static const QRegularExpression FORM(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    const QRegularExpressionMatch match = FORM.match(text.trimmed());
    if (!match.hasMatch()) return QDate();
    // Numbers that match the form but name no day, such as month 13, give an invalid QDate.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

std::optional<FinancialRecord> load_financial_record(SqliteConnection& conn, qint64 id) {
    const auto row = conn.query_one(
        QStringLiteral("SELECT record_date, category, item_name, amount, handler, remark "
                       "FROM financial_records WHERE id = ?"),
        {id});
    if (!row) return std::nullopt;
    return FinancialRecord{row->text(0), row->text(1),
                           row->text(2), cents_from_value((*row)[3]).value_or(0),
                           row->text(4), row->text(5)};
}

// The checks run in this order, and the first failure is the message returned.
QString check_financial_record(const FinancialRecord& record) {
    if (record.item_name.trimmed().isEmpty()) return QStringLiteral("请输入项目名称");
    if (record.amount_cents <= 0) return QStringLiteral("金额必须大于0");
    if (record.amount_cents > MAX_RECORD_CENTS) return QStringLiteral("金额不能超过99999999元");
    if (record.category != INCOME && record.category != EXPENSE)
        return QStringLiteral("类别必须是“收入”或“支出”");
    // Only the stored form passes, so the text comparison in load_ledger can place the entry in
    // its period.
    if (!QDate::fromString(record.record_date, QStringLiteral("yyyy-MM-dd")).isValid())
        return QStringLiteral("日期必须写作 yyyy-MM-dd");
    return QString();
}

qint64 save_financial_record(SqliteConnection& conn, std::optional<qint64> id,
                             const FinancialRecord& record) {
    // Date and category are kept as given, while name, handler and remark are trimmed. The amount
    // goes to the database as the double from cents_to_double.
    const QVariantList values{record.record_date,         record.category,
                              record.item_name.trimmed(), cents_to_double(record.amount_cents),
                              record.handler.trimmed(),   record.remark.trimmed()};
    if (id) {
        // The id is appended after the six values to match the WHERE placeholder that follows the
        // SET list.
        conn.exec(QStringLiteral("UPDATE financial_records SET record_date=?, category=?, "
                                 "item_name=?, amount=?, handler=?, remark=? WHERE id=?"),
                  values + QVariantList{*id});
        return *id;
    }
    // created_at takes get_sync_stamp() as the seventh value, and the new row's id is returned.
    conn.exec(QStringLiteral("INSERT INTO financial_records (record_date, category, item_name, "
                             "amount, handler, remark, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              values + QVariantList{get_sync_stamp()});
    return conn.last_insert_id();
}

void delete_financial_record(SqliteConnection& conn, qint64 id) {
    conn.exec(QStringLiteral("DELETE FROM financial_records WHERE id = ?"), {id});
}

TableRows ledger_export_rows(const LedgerListing& listing) {
    TableRows rows;
    // The layout is a title row with the period, a blank row, the header, the entries, another
    // blank row and the three sums.
    rows << QStringList{QStringLiteral("财务报表"),
                        QStringLiteral("期间：") + listing.range.start_text() +
                            QStringLiteral(" 至 ") + listing.range.end_text()};
    rows << QStringList();
    rows << QStringList{QStringLiteral("日期"),     QStringLiteral("类别"),
                        QStringLiteral("项目名称"), QStringLiteral("金额"),
                        QStringLiteral("经办人"),   QStringLiteral("备注")};
    // Amounts are written without thousands separators, so 123450 cents becomes 1234.50;
    // unreadable amounts are written as stored.
    for (const LedgerEntry& entry : listing.entries)
        rows << QStringList{
            entry.record_date,
            entry.category,
            entry.item_name,
            entry.amount_cents ? plain_cents(*entry.amount_cents) : entry.amount_text,
            entry.handler,
            entry.remark};
    rows << QStringList();
    // Each sum row has six cells, with the amount in the fourth, under the 金额 header.
    const auto sum_row = [](const QString& label, qint64 cents) {
        return QStringList{label, QString(), QString(), plain_cents(cents), QString(), QString()};
    };
    rows << sum_row(QStringLiteral("合计收入"), listing.income_cents);
    rows << sum_row(QStringLiteral("合计支出"), listing.expense_cents);
    rows << sum_row(QStringLiteral("结余"), listing.balance_cents());
    return rows;
}

QString ledger_export_name(const DateRange& range) {
    return QStringLiteral("财务报表_") + range.start_text() + QLatin1Char('_') + range.end_text() +
           QStringLiteral(".csv");
}
