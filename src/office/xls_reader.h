#pragma once
// Reads legacy .xls workbooks (BIFF, through FreeXL) as text tables by the same cell rules as
// xlsx. FreeXL does not keep formula results: formula cells read as empty. The formula cells of
// each sheet are listed (found from the file's records) so that callers can say so. Which numbers
// are dates is decided by the same format test as for xlsx, not by FreeXL's cell type.

#include "office/table_rows.h"
#include "office/xls_formulas.h"

#include <QString>
#include <optional>

struct XlsBook {
    QStringList sheet_names;
    QList<TableRows> sheets;              // same order as the names
    QList<QList<XlsCell>> formula_cells;  // per sheet: cells that read as empty formulas
};

// "工作表中有 N 个公式单元格（如 B2）无法读取计算结果，已按空白处理", or empty for none.
QString xls_formula_note(const QList<XlsCell>& cells);

std::optional<XlsBook> read_xls(const QString& path, QString* error);
// One sheet: the named one, or the first when the name is empty (.xls keeps no usable
// active-sheet mark for FreeXL).
std::optional<TableRows> read_xls_table(const QString& path, const QString& sheet_name,
                                        QString* error, QList<XlsCell>* formula_cells = nullptr);
