#pragma once
// Reads xlsx workbooks as text tables, by the cell value rules of cell_text.h: stored formula
// results, shared and inline strings, numbers, booleans ("True"/"False"), errors, dates.
// A sheet is read as a stream: memory holds a window of its part and one row, whatever its
// length.

#include "office/table_rows.h"
#include "office/text_row.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Takes a sheet's rows as they are read.
class SheetRowSink {
public:
    virtual ~SheetRowSink() = default;
    // A row with at least one non-empty cell, valid during the call. Rows come in ascending
    // order (index 0 is the sheet's first row); the empty rows between them are left out.
    virtual void row(int index, const TextRow& cells) = 0;
    // The sheet lists a row after a later one (no common writer does). The rows given so far
    // no longer count: the sheet is then read whole into memory and every row given again in
    // order. False when the sink cannot take them again; the reading then fails.
    virtual bool restart() = 0;
};

class XlsxReader {
public:
    XlsxReader();
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    bool open(const QString& path, QString* error);
    bool open_bytes(const QByteArray& data, QString* error);  // the data must outlive the reader

    QStringList sheet_names() const;
    // The sheet shown when the workbook was last saved.
    int active_sheet() const;
    int sheet_index(const QString& name) const;  // -1 when there is no such sheet
    bool date1904() const;

    // False with the error when the sheet cannot be read; rows may have been given by then.
    bool read_sheet_rows(int index, SheetRowSink& sink, QString* error) const;
    std::optional<TableRows> read_sheet(int index, QString* error) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One sheet of a workbook: the named one, or the active one when the name is empty.
bool read_xlsx_rows(const QString& path, const QString& sheet_name, SheetRowSink& sink,
                    QString* error);
std::optional<TableRows> read_xlsx_table(const QString& path, const QString& sheet_name,
                                         QString* error);
