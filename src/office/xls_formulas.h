#pragma once
// Finds the formula cells of a legacy .xls file by reading its records directly (FreeXL skips
// them), so that callers can tell which cells came back empty because they hold a formula.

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

// Sheet name -> formula cells in file order. Empty when the file cannot be read that way.
QHash<QString, QList<XlsCell>> xls_formula_cells(const QByteArray& file);
