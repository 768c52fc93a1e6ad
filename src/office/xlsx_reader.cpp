/*
 * Opens an xlsx package, loads its workbook info and shared strings once, then turns a sheet's
 * cells into rows handed to a SheetRowSink. read_sheet_rows streams cells through scan_sheet_cells
 * and gathers one row at a time. If the sheet lists a row after a later one, it asks the sink to
 * restart and reads the sheet again into an ordered map. TableSink collects the rows into a
 * TableRows with the empty rows filled in, which read_sheet and read_xlsx_table return. open or
 * open_bytes must succeed before reading, and each one resets all state.
 */
#include "office/xlsx_reader.h"

#include "office/ooxml_internal.h"

#include <map>

// State of one opened workbook. open is set only when the package, workbook info and shared
// strings all loaded, and read_sheet_rows refuses to read without it.
struct XlsxReader::Impl {
    ZipPackage package;
    ooxml::WorkbookInfo info;
    ooxml::SharedStrings shared_strings;
    bool open = false;
};

namespace {
// A sink that keeps every row: the table with its empty rows in place.
class TableSink : public SheetRowSink {
public:
    TableRows rows;
    // Pads with empty rows up to the given index so each row lands at its own position: with two
    // rows held and a row of index 4 arriving, two empty lists are appended before it.
    void row(int index, const TextRow& cells) override {
        while (rows.size() < index) rows.append(QStringList());
        rows.append(cells.to_strings());
    }
    // Clearing is enough to restart, since the second pass gives every row again from the top.
    bool restart() override {
        rows.clear();
        return true;
    }
};
}  // namespace

XlsxReader::XlsxReader() : d(std::make_unique<Impl>()) {}
XlsxReader::~XlsxReader() = default;

bool XlsxReader::open(const QString& path, QString* error) {
    // A fresh Impl drops any workbook opened before, so a failed open leaves the reader closed.
    d = std::make_unique<Impl>();
    QString zip_error;
    if (!d->package.open(path, &zip_error)) {
        // When the file is not a zip, a message from ole_container_message replaces the zip error
        // whenever it gives one.
        const QString ole = ooxml::ole_container_message(path, QStringLiteral(".xlsx"));
        if (error) *error = ole.isEmpty() ? zip_error : ole;
        return false;
    }
    if (!ooxml::load_workbook_info(d->package, d->info, error)) return false;
    return d->open = ooxml::load_shared_strings(d->package, d->info.shared_strings_part,
                                                d->shared_strings, error);
}

bool XlsxReader::open_bytes(const QByteArray& data, QString* error) {
    d = std::make_unique<Impl>();
    if (!d->package.open_bytes(data, error)) return false;
    if (!ooxml::load_workbook_info(d->package, d->info, error)) return false;
    return d->open = ooxml::load_shared_strings(d->package, d->info.shared_strings_part,
                                                d->shared_strings, error);
}

QStringList XlsxReader::sheet_names() const {
    QStringList names;
    for (const auto& sheet : d->info.sheets) names << sheet.name;
    return names;
}

int XlsxReader::active_sheet() const {
    return d->info.active;
}

int XlsxReader::sheet_index(const QString& name) const {
    for (int i = 0; i < d->info.sheets.size(); ++i)
        if (d->info.sheets.at(i).name == name) return i;
    return -1;
}

bool XlsxReader::date1904() const {
    return d->info.date1904;
}

bool XlsxReader::read_sheet_rows(int index, SheetRowSink& sink, QString* error) const {
    if (!d->open) {
        if (error) *error = QStringLiteral("工作簿未打开");
        return false;
    }
    if (index < 0 || index >= d->info.sheets.size()) {
        if (error) *error = QStringLiteral("没有第 %1 个工作表").arg(index + 1);
        return false;
    }
    const auto& sheet = d->info.sheets.at(index);
    if (sheet.part.isEmpty() || !d->package.has(sheet.part)) {
        if (error) *error = QStringLiteral("工作表“%1”的数据缺失").arg(sheet.name);
        return false;
    }
    // Cells are gathered into the current row; a cell of a later row hands that row over.
    {
        ZipPartReader part;
        if (!part.open(d->package, sheet.part, error)) return false;
        ooxml::PartWindow window(part);
        TextRow row;
        // current is the row being gathered. It starts at -1 so the first cell never hands over a
        // row.
        int current = -1;
        bool backward = false;
        // Returns false on a row lower than the current one. backward records why, so the failed
        // scan below can be told apart from other errors.
        const auto cell = [&](int r, int column, std::string_view text) {
            if (r != current) {
                if (r < current) {
                    backward = true;
                    return false;
                }
                // A row with no cells is not passed on; the sink's contract leaves empty rows out.
                if (!row.empty()) sink.row(current, row);
                row.clear();
                current = r;
            }
            row.set(column, text);
            return true;
        };
        // On success the last row gathered is still held and is handed over here.
        if (ooxml::scan_sheet_cells(window, d->info, d->shared_strings, cell, error)) {
            if (!row.empty()) sink.row(current, row);
            return true;
        }
        // Any other failure ends the reading. The block's scope closes the first reader before the
        // part is opened again.
        if (!backward) return false;
    }
    // Rows out of order: the sheet is gathered whole, each row by its index.
    if (!sink.restart()) {
        if (error)
            *error =
                QStringLiteral("工作表“%1”的行不是按顺序排列的，无法边读边输出").arg(sheet.name);
        return false;
    }
    ZipPartReader part;
    if (!part.open(d->package, sheet.part, error)) return false;
    ooxml::PartWindow window(part);
    // std::map keeps the rows ascending by index, and cells of a row number repeated in the file
    // merge into one TextRow.
    std::map<int, TextRow> rows;
    const auto cell = [&rows](int r, int column, std::string_view text) {
        rows[r].set(column, text);
        return true;
    };
    if (!ooxml::scan_sheet_cells(window, d->info, d->shared_strings, cell, error)) return false;
    for (const auto& [r, cells] : rows) sink.row(r, cells);
    return true;
}

std::optional<TableRows> XlsxReader::read_sheet(int index, QString* error) const {
    TableSink table;
    if (!read_sheet_rows(index, table, error)) return std::nullopt;
    return std::move(table.rows);
}

bool read_xlsx_rows(const QString& path, const QString& sheet_name, SheetRowSink& sink,
                    QString* error) {
    XlsxReader reader;
    if (!reader.open(path, error)) return false;
    // An empty name selects the sheet marked active in the workbook.
    int index = reader.active_sheet();
    if (!sheet_name.isEmpty()) {
        index = reader.sheet_index(sheet_name);
        if (index < 0) {
            if (error) *error = QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheet_name);
            return false;
        }
    }
    // An index from sheet_index is always in range, so read_sheet_rows fails here only on an
    // unopened workbook or unreadable data.
    return reader.read_sheet_rows(index, sink, error);
}

std::optional<TableRows> read_xlsx_table(const QString& path, const QString& sheet_name,
                                         QString* error) {
    TableSink table;
    if (!read_xlsx_rows(path, sheet_name, table, error)) return std::nullopt;
    return std::move(table.rows);
}
