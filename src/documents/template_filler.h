#pragma once
// Fills blank templates from a register: a spreadsheet list (header row found by the alias
// table, one line per person, the person's values written into the row carrying the name) and a
// Word form (person tables laid out across or down, filled from the residents, and "{{name}}"
// placeholders from one record). Nothing here throws; the template itself is never changed.

#include "documents/template_fill_fields.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// A register that templates can be filled from: one per distinct table of the registry, the
// first module of a table giving its name.
struct FillRegister {
    QString display_name;  // "{category} - {module name}"
    QString table;
    QStringList columns;  // column labels in order
    FieldMap field_map;
};
QList<FillRegister> get_module_list();

// Header texts of the detected header row of the active sheet (non-empty, trimmed, left to
// right); row 1's when no row qualifies; empty when the file cannot be read.
QStringList read_excel_headers(const QString& path);
// Distinct names between double braces, as written (not trimmed), in the body, its tables and
// the headers and footers; empty when the file cannot be read.
QStringList read_word_placeholders(const QString& path);

// Template field → system field of the register (empty: the column is not filled), one entry
// per template field in the template's order.
using FieldMapping = QList<QPair<QString, QString>>;
FieldMapping match_fields(const QStringList& template_fields, const QStringList& module_columns,
                          const FieldMap& field_map);
QString mapped_field(const FieldMapping& mapping, const QString& template_field);

// One register row: system field → value, in the field map's order.
using DataRecord = QList<QPair<QString, QVariant>>;
QVariant record_value(const DataRecord& record, const QString& field);
// Up to `limit` rows of the table (every column of the field map); empty on error.
QList<DataRecord> query_data(const QString& table, const FieldMap& field_map, int limit = 1000);

struct SheetFillResult {
    bool ok = false;
    QString message;
    int header_row = 0;  // 1-based; 0 when none was found
    int filled = 0;      // persons found in the register
    QStringList not_found;
    int skipped = 0;  // rows whose name cell held no person's name
};
SheetFillResult fill_excel(const QString& template_path, const QString& output_path,
                           const FieldMapping& field_mapping, const QString& table,
                           const FieldMap& field_map);

struct WordFillResult {
    bool ok = false;
    QString message;
    int persons_across = 0;  // rows filled in tables with one person per row
    int tables_down = 0;     // tables of one person (labels beside values) filled
    QStringList not_found;   // names in tables without a resident
    int tables_skipped = 0;  // tables without rows
    QStringList placeholders_replaced;
    QStringList placeholders_left;
};
// Tables are filled from the residents by the names they hold (the field map gives each field's
// column); placeholders from the first record of `data`, when there is one.
WordFillResult fill_word(const QString& template_path, const QString& output_path,
                         const QStringList& placeholders, const QList<DataRecord>& data,
                         const FieldMap& field_map);
