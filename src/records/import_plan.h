#pragma once
// What an import does with a file's columns, decided from its header row and the table's
// declared columns before any data row is read. No database access: the caller reads the
// table's column types and hands them in.

#include "records/register_transfer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A header cell that names a column.
struct ImportColumn {
    int position = 0;  // cell index in the file
    QString header;
    QString key;
    // An ID number column: a cell that a workbook turned into a number has lost digits.
    bool id_number = false;
};

struct ImportPlan {
    QList<ImportColumn> real;      // columns of the table, in file order
    QList<ImportColumn> custom;    // custom columns (stored in custom_data)
    QList<SkippedHeader> skipped;  // in file order; told to the clerk with the result
    // The table's village group column, whose cells name a group instead of giving its id;
    // empty when the table has none.
    QString group_column;
    // Some real column may store a bound text in another form (" 01" as 1), so stored texts
    // must be read back after an insert.
    bool read_back = false;
    // Log lines of the decisions; written only when the import goes on with the plan.
    QStringList log_lines;

    bool empty() const { return real.isEmpty() && custom.isEmpty(); }
    // Index in `real` of the group column whose cells name a group (turned into the group's
    // id), or -1.
    int group_by_name() const;
};

// The columns' keys quoted for SQL, joined with ", ".
QString quoted_keys(const QList<ImportColumn>& columns);

// Matches the header cells to the page's labels: the first header naming a column counts.
ImportPlan match_import_header(const RegisterPageInfo& page, const QStringList& header);
// Drops the real columns the table lacks and decides how stored texts are compared, from the
// table's declared type by column name.
void fit_import_plan(ImportPlan& plan, const QHash<QString, QString>& declared_types);
