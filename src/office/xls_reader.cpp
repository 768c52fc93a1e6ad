/*
 * Reads a whole legacy .xls workbook into text tables through FreeXL and corrects it with the
 * direct record reader of xls_formulas. read_xls rejects zip-based and password-protected files,
 * reads every sheet's cells into text rows, and attaches each sheet's formula cells. Number cells
 * that FreeXL reports as dates but the records mark as plain keep their numbers. read_xls_table
 * picks one sheet from that book, and xls_formula_note turns its formula cells into a message.
 */
#include "office/xls_reader.h"

#include "office/cell_text.h"
#include "office/input_file.h"
#include "office/ooxml_internal.h"

#include <freexl.h>
#include <QFile>
#include <QFileInfo>

namespace {
QString freexl_error_text(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("文件不存在");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("内存不足");
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
            return QStringLiteral("不是有效的.xls文件");
        case FREEXL_BIFF_INVALID_BOF:
        case FREEXL_BIFF_INVALID_SST:
            return QStringLiteral(".xls文件内容已损坏");
        case FREEXL_UNSUPPORTED_CHARSET:
        case FREEXL_INVALID_CHARACTER:
            return QStringLiteral(".xls文件的字符编码无法识别");
        default:
            // Codes not listed get a generic message carrying the number.
            return QStringLiteral("无法读取.xls文件（错误码 %1）").arg(code);
    }
}

// Closes the FreeXL handle on every return from read_xls, including the early failures.
struct Handle {
    const void* handle = nullptr;
    ~Handle() {
        if (handle) freexl_close(handle);
    }
};
}  // namespace

std::optional<XlsBook> read_xls(const QString& path, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<XlsBook> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) return fail(problem);
    {
        QFile file(path);
        // An xlsx renamed to .xls begins with the zip signature "PK"; it is turned away with a
        // hint before FreeXL sees it.
        if (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4))
            return fail(QStringLiteral("这是.xlsx格式的文件，请把扩展名改为.xlsx后再试"));
    }
    Handle h;
    const int code = freexl_open(QFile::encodeName(path).constData(), &h.handle);
    if (code != FREEXL_OK) return fail(freexl_error_text(code));
    unsigned int info = 0;
    // Only this answer counts as encrypted; if the query itself fails, reading goes on.
    if (freexl_get_info(h.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("文件已加密（设有打开密码），请去掉密码后再试"));
    unsigned int sheet_count = 0;
    // If this query fails, sheet_count stays 0, no sheet is read, and the call ends in the
    // no-sheet error.
    freexl_get_info(h.handle, FREEXL_BIFF_SHEET_COUNT, &sheet_count);
    XlsBook book;
    XlsRecords records;
    {
        QFile file(path);
        // The record pass holds the whole file in memory, so it is skipped above 256 MiB; records
        // then stay empty, with no formula cells and FreeXL's date texts left as they are.
        if (QFileInfo(path).size() <= 256LL * 1024 * 1024 && file.open(QIODevice::ReadOnly))
            records = read_xls_records(file.readAll());
    }
    for (unsigned short s = 0; s < sheet_count; ++s) {
        const char* name = nullptr;
        freexl_get_worksheet_name(h.handle, s, &name);
        book.sheet_names << QString::fromUtf8(name ? name : "");
        // Lookups go by sheet name, so a name the record pass did not find gives empty lists.
        book.formula_cells << records.formula_cells.value(book.sheet_names.last());
        const QHash<quint32, XlsNumber> plain_numbers =
            records.plain_numbers.value(book.sheet_names.last());
        TableRows rows;
        unsigned int row_count = 0;
        unsigned short column_count = 0;
        if (freexl_select_active_worksheet(h.handle, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(h.handle, &row_count, &column_count) != FREEXL_OK)
            return fail(QStringLiteral("无法读取工作表 ") + book.sheet_names.last());
        for (unsigned int r = 0; r < row_count; ++r) {
            QStringList cells;
            for (unsigned short c = 0; c < column_count; ++c) {
                FreeXL_CellValue value;
                QString text;
                if (freexl_get_cell_value(h.handle, r, c, &value) == FREEXL_OK) {
                    switch (value.type) {
                        case FREEXL_CELL_INT:
                            text = QString::number(value.value.int_value);
                            break;
                        case FREEXL_CELL_DOUBLE:
                            text = float_text(value.value.double_value);
                            break;
                        case FREEXL_CELL_TEXT:
                        case FREEXL_CELL_SST_TEXT:
                            text = QString::fromUtf8(value.value.text_value);
                            break;
                        case FREEXL_CELL_DATETIME:
                        case FREEXL_CELL_TIME:
                        case FREEXL_CELL_DATE:
                            // A cell the records mark as plain shows its number, an RK integer as
                            // a whole number and anything else through float_text; otherwise
                            // FreeXL's text is used, with a midnight time appended to a date-only
                            // value.
                            if (const auto number = plain_numbers.constFind(xls_cell_key(int(r), c));
                                number != plain_numbers.constEnd())
                                text = number->integer ? QString::number(qint64(number->value))
                                                       : float_text(number->value);
                            else if (value.type == FREEXL_CELL_DATE)
                                text = QString::fromUtf8(value.value.text_value) +
                                       QStringLiteral(" 00:00:00");
                            else
                                text = QString::fromUtf8(value.value.text_value);
                            break;
                        default:
                            break;
                    }
                }
                // Empty cells are padded only when a later cell in the row has text, so each row
                // ends at its last non-empty cell.
                if (!text.isEmpty()) {
                    while (cells.size() < c) cells << QString();
                    cells << text;
                }
            }
            rows << cells;
        }
        while (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
        // Empty rows between filled ones stay, keeping row numbers; only trailing empty rows were
        // removed above.
        book.sheets << rows;
    }
    if (book.sheets.isEmpty()) return fail(QStringLiteral("工作簿中没有工作表"));
    return book;
}

QString xls_formula_note(const QList<XlsCell>& cells) {
    // The message names the count and the first formula cell in file order.
    if (cells.isEmpty()) return QString();
    return QStringLiteral("工作表中有 %1 个公式单元格（如 %2）无法读取计算结果，已按空白处理")
        .arg(cells.size())
        .arg(ooxml::cell_ref(cells.first().row, cells.first().column));
}

std::optional<TableRows> read_xls_table(const QString& path, const QString& sheet_name,
                                        QString* error, QList<XlsCell>* formula_cells) {
    auto book = read_xls(path, error);
    if (!book) return std::nullopt;
    // With no name the first sheet is used; a name must match exactly, since indexOf is
    // case-sensitive by default.
    int index = 0;
    if (!sheet_name.isEmpty()) {
        index = book->sheet_names.indexOf(sheet_name);
        if (index < 0) {
            if (error) *error = QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheet_name);
            return std::nullopt;
        }
    }
    // formula_cells has one entry per sheet, appended alongside sheet_names, so index fits both.
    if (formula_cells) *formula_cells = book->formula_cells.at(index);
    return book->sheets.at(index);
}
