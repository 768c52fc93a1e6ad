#pragma once
// Smart import of a spreadsheet, CSV file or the first table of a Word file into one of the
// registers: the register is guessed from the column titles, the columns are mapped to the
// register's fields by label, column key and a table of common aliases, ID numbers and phone
// numbers are checked, and the rows go in in one transaction.

#include <QList>
#include <QString>
#include <QStringList>

using DataRows = QList<QStringList>;

struct ParsedTable {
    QStringList headers;  // the first row's texts, trimmed
    DataRows rows;        // trimmed texts; rows whose cells are all blank are dropped
    QString error;        // the message for the clerk; empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

struct ModuleGuess {
    int index = -1;  // into MODULES; -1 when no register fits
    int confidence = 0;
    QString reason;
    bool found() const { return index >= 0; }
};

// A file column and the register column it goes to.
struct ColumnMapping {
    QString header;
    QString column;
};
using ColumnMap = QList<ColumnMapping>;  // in header order, one entry per header at most

// A column of the register that a valid ID number can fill when the row leaves it empty.
struct DerivedColumn {
    enum class Kind { BirthDate, Gender, Age };
    Kind kind = Kind::BirthDate;
    QString column;
    QString label;
};

struct ValidationResult {
    DataRows valid_rows;
    QStringList errors;    // "第{row}行：…": those rows are not among the valid ones
    QStringList warnings;  // "第{row}行：…": the rows stay valid
    // Columns of the register the valid rows' ID numbers can fill, and how many valid rows
    // would get a value in at least one of them.
    QList<DerivedColumn> derivable;
    int derivable_rows = 0;
};

struct SmartImportResult {
    int inserted = 0;
    int failed = 0;
    QStringList errors;
};

class SmartImporter {
public:
    static ParsedTable parse_file(const QString& path);
    static ModuleGuess detect_module(const QStringList& headers);
    static ColumnMap auto_map_fields(const QStringList& headers, int module_index);
    static ValidationResult validate_data(const QStringList& headers, const DataRows& rows,
                                          const ColumnMap& mapping, const QString& table);
    // One transaction: a row the table refuses (a constraint) is counted as failed and the
    // others are committed; a failure of the whole import (the database cannot be written)
    // writes nothing. `derive` names the columns to fill from valid ID numbers where the row
    // leaves them empty. `module_name` names the import in the operation log.
    static SmartImportResult import_data(const QString& table, const ColumnMap& mapping,
                                         const DataRows& rows, const QStringList& headers,
                                         bool skip_empty = true,
                                         const QList<DerivedColumn>& derive = {},
                                         const QString& module_name = QString());
};

// The register's columns that valid ID numbers can fill: 出生日期/出生年月, 性别, 年龄.
QList<DerivedColumn> derivable_columns(const QString& table);
