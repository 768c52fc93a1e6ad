#pragma once
// Reads legacy .xls workbooks (BIFF, through FreeXL) as text tables by the same cell rules as
// xlsx. FreeXL does not evaluate or keep formula results: formula cells read as empty. Callers
// that show the data say so with XLS_FORMULA_NOTE.

#include "office/table_rows.h"

#include <QString>
#include <optional>

inline const char XLS_FORMULA_NOTE[] = "旧版.xls文件中的公式单元格无法读取，已按空白处理";

struct XlsBook {
    QStringList sheet_names;
    QList<TableRows> sheets;  // same order as the names
    // FreeXL gives no formula results; always false, kept so callers can state it.
    bool formulas_read = false;
};

std::optional<XlsBook> read_xls(const QString& path, QString* error);
// One sheet: the named one, or the first when the name is empty (.xls keeps no usable
// active-sheet mark for FreeXL).
std::optional<TableRows> read_xls_table(const QString& path, const QString& sheet_name,
                                        QString* error);
