#pragma once
// Reads the records of a legacy .xls file directly for what FreeXL does not give: which cells
// hold formulas (FreeXL skips them, so callers can say why a cell came back empty), and which
// number cells are no dates although FreeXL reads them as such (it takes any format with a
// d, m, y, h or s for a date, a quoted unit such as 0.0" m/s" too).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct XlsCell {
    int row = 0;     // 0-based
    int column = 0;  // 0-based
    bool operator==(const XlsCell& other) const {
        return row == other.row && column == other.column;
    }
};

// A number as its record stores it: an RK integer, or a double.
struct XlsNumber {
    double value = 0;
    bool integer = false;
};

struct XlsRecords {
    // Sheet name -> formula cells in file order.
    QHash<QString, QList<XlsCell>> formula_cells;
    // Sheet name -> number cells whose format has such letters but is no date or time by the
    // rules of cell_text.h, keyed by xls_cell_key.
    QHash<QString, QHash<quint32, XlsNumber>> plain_numbers;
};

inline quint32 xls_cell_key(int row, int column) {
    return (quint32(row) << 16) | quint32(column & 0xFFFF);
}

// Empty when the file cannot be read that way.
XlsRecords read_xls_records(const QByteArray& file);
// The formula cells of read_xls_records.
QHash<QString, QList<XlsCell>> xls_formula_cells(const QByteArray& file);
