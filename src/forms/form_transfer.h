#pragma once
// Export of a form's records to a workbook (or CSV) and import of records from one.
#include "forms/form_store.h"
#include "office/table_rows.h"

#include <QList>
#include <QStringList>

// "<form name without \ / : * ? " < > |>_数据" + EXTENSION (".xlsx" or ".csv").
QString default_export_name(const QString& form_name, const QString& extension);

// Writes the sheet "表单数据" (ID, the field names, 提交时间; a row per record in the order
// given) to PATH: CSV (UTF-8 with byte-order mark, files as absolute paths) when PATH ends in
// ".csv", else a workbook whose file cells list the file names, one per line, and link to the
// first file. False with ERROR on failure.
bool export_form_data(const QList<FormField>& fields, const QList<FormRecord>& records,
                      const QString& path, QString* error);

// A file read for import and its headers matched against the fields.
struct FormImportPlan {
    TableRows rows;                // the file's rows, headers first
    QList<int> column_field;       // per header column: the index of its field, or -1
    QStringList matched;           // header texts matched to a field, in column order
    QStringList unmatched;         // other headers, except "ID", "id" and "提交时间"
};
// Reads PATH (".xlsx": its active sheet; anything else: CSV in UTF-8); nullopt with ERROR on
// a read failure.
std::optional<FormImportPlan> read_form_import(const QList<FormField>& fields, const QString& path,
                                               QString* error);

struct FormImportResult {
    int succeeded = 0;
    int failed = 0;
};
// One record per row after the headers that is not entirely blank, with SUBMIT_USER; one
// transaction. File cells: each part naming an importable file (see importable_form_file) is
// copied into the files folder and replaced by its reference; other parts stay as text.
FormImportResult import_form_rows(qint64 form_id, const QList<FormField>& fields,
                                  const FormImportPlan& plan, const QString& submit_user);
