#pragma once
// The income/expense ledger financial_records: the period of a time dimension, the filtered
// listing with its three sums, one entry's storage and checks, and the CSV export's rows.

#include "office/table_rows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class SqliteConnection;

// The time dimensions in the order of the page's choice.
const QStringList& ledger_dimensions();  // "日", "周", "月", "季度"

struct DateRange {
    QDate start, end;
    QString start_text() const { return start.toString(QStringLiteral("yyyy-MM-dd")); }
    QString end_text() const { return end.toString(QStringLiteral("yyyy-MM-dd")); }
};
// The period of a dimension around the reference date: the day; Monday to Sunday of its week;
// its month; its quarter (starting January, April, July, October). nullopt for an unknown
// dimension or an invalid date.
std::optional<DateRange> get_date_range(const QString& dimension, const QDate& date);

struct LedgerFilter {
    QString dimension = QStringLiteral("月");
    QDate date;
    QString category = QStringLiteral("全部");  // "全部", "收入" or "支出"
    QString keyword;                            // item name or handler contains it (trimmed)
};

struct LedgerEntry {
    qint64 id = 0;
    QString record_date, category, item_name;
    std::optional<qint64> amount_cents;  // nullopt: the stored value is no amount
    QString amount_text;                 // the stored value as text, when it is no amount
    QString handler, remark;
};
// Its members move by a plain copy of their bytes: the listing grows without moving each entry.
Q_DECLARE_TYPEINFO(LedgerEntry, Q_RELOCATABLE_TYPE);

struct LedgerListing {
    DateRange range;
    QVector<LedgerEntry> entries;  // record_date descending, then id descending
    qint64 income_cents = 0;
    qint64 expense_cents = 0;
    qint64 balance_cents() const { return income_cents - expense_cents; }
};

// The filtered entries and their sums (unreadable amounts count as 0). nullopt when the
// filter's dimension or date is not valid. Throws DbError.
std::optional<LedgerListing> load_ledger(SqliteConnection& conn, const LedgerFilter& filter);

// The text of an amount in the list: thousands separators and two decimals, or the stored text
// as it is when it is no amount.
QString ledger_amount_text(const LedgerEntry& entry);

struct FinancialRecord {
    QString record_date, category, item_name;
    qint64 amount_cents = 0;
    QString handler, remark;
};
// A stored entry date: "yyyy-MM-dd", or the forms old copies and imports leave ("2026/11/2",
// "2026.11.2", "2026年11月2日"), so that editing such an entry keeps its day. Invalid otherwise.
QDate read_record_date(const QString& text);
// The entry with that id; nullopt when there is none (an unreadable amount loads as 0).
std::optional<FinancialRecord> load_financial_record(SqliteConnection& conn, qint64 id);
// The message that refuses the entry, or an empty text: an item name (after trimming), an amount
// above 0 and at most 99,999,999.00, a category of the two, a date written yyyy-MM-dd.
QString check_financial_record(const FinancialRecord& record);
// Updates the six fields of the entry, or inserts them with created_at = now; returns its id.
qint64 save_financial_record(SqliteConnection& conn, std::optional<qint64> id,
                             const FinancialRecord& record);
void delete_financial_record(SqliteConnection& conn, qint64 id);

// The CSV export: the title row with the period, the header, the entries, the three sums.
TableRows ledger_export_rows(const LedgerListing& listing);
// "财务报表_" + start + "_" + end + ".csv".
QString ledger_export_name(const DateRange& range);
