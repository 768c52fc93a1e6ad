#pragma once
// Reads xlsx workbooks as text tables, by the cell value rules of cell_text.h: stored formula
// results, shared and inline strings, numbers, booleans ("True"/"False"), errors, dates.

#include "office/table_rows.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

    // first_row, when given, is called once with the sheet's first row as soon as the scan has
    // passed it, while the rest is still being read, so that the caller can start on the
    // header early. A sheet listing its rows out of order can end up with another first row:
    // compare before relying on it.
    using FirstRowHook = std::function<void(const QStringList& first_row)>;
    std::optional<TableRows> read_sheet(int index, QString* error,
                                        const FirstRowHook& first_row = {}) const;

private:
    bool finish_open(QString* error);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One sheet of a workbook: the named one, or the active one when the name is empty.
std::optional<TableRows> read_xlsx_table(const QString& path, const QString& sheet_name,
                                         QString* error,
                                         const XlsxReader::FirstRowHook& first_row = {});
