#pragma once
// Reports of the module "报账单" in village_report. The three JSON columns keep their plain
// layout (item name to amount text, item name to receipt count), which older copies and peers
// read; since many rows share an item name ("1、" …) and rows may be added or renamed, every row
// is also stored in order in the column report_rows, and read from there when it matches the
// plain layout.

#include "finance/report_form.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class SqliteConnection;

struct ReportJson {
    QString income_data, expense_data, receipt_counts;  // the plain layout
    QString report_rows;                                // every row, in order
};
ReportJson report_to_json(const ReportForm& form);
// The form stored in these texts. report_rows is used when it reads and agrees with the plain
// layout; otherwise the predefined form is filled from the plain layout by item name (every row
// of a name gets that name's value). A text that is no JSON (or no object) adds a line to
// `problems` and counts as empty. The calculated rows are worked out again.
ReportForm report_from_json(const ReportJson& json, QStringList* problems = nullptr);

struct ReportSummary {
    qint64 id = 0;
    QString report_date;
    qint64 income_cents = 0, expense_cents = 0, balance_cents = 0;
    QString created_at;
};
// Newest first; the sums are the stored results of the three total rows (0 when missing or
// unreadable).
QVector<ReportSummary> list_reports(SqliteConnection& conn);

// nullopt when there is no such report.
std::optional<ReportForm> load_report(SqliteConnection& conn, qint64 id,
                                      QStringList* problems = nullptr);
// Adds the columns the table lacks, then updates the report or inserts a new one (title
// "村财务报帐单", created_at and updated_at now), in one transaction; returns its id.
qint64 save_report(SqliteConnection& conn, std::optional<qint64> id, const ReportForm& form);
void delete_report(SqliteConnection& conn, qint64 id);
