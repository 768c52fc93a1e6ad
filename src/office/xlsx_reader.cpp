#include "office/xlsx_reader.h"

#include "office/ooxml_internal.h"

struct XlsxReader::Impl {
    ZipPackage package;
    ooxml::WorkbookInfo info;
    QVector<QString> shared_strings;
    bool open = false;
};

XlsxReader::XlsxReader() : d(std::make_unique<Impl>()) {}
XlsxReader::~XlsxReader() = default;

bool XlsxReader::open(const QString& path, QString* error) {
    d = std::make_unique<Impl>();
    QString zip_error;
    if (!d->package.open(path, &zip_error)) {
        const QString ole = ooxml::ole_container_message(path, QStringLiteral(".xlsx"));
        if (error) *error = ole.isEmpty() ? zip_error : ole;
        return false;
    }
    return finish_open(error);
}

bool XlsxReader::open_bytes(const QByteArray& data, QString* error) {
    d = std::make_unique<Impl>();
    if (!d->package.open_bytes(data, error)) return false;
    return finish_open(error);
}

bool XlsxReader::finish_open(QString* error) {
    if (!ooxml::load_workbook_info(d->package, d->info, error)) return false;
    // Strings are converted once here; cells then share them.
    if (!ooxml::load_shared_strings(d->package, d->info.shared_strings_part, d->shared_strings,
                                    error))
        return false;
    d->open = true;
    return true;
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

std::optional<TableRows> XlsxReader::read_sheet(int index, QString* error) const {
    if (!d->open) {
        if (error) *error = QStringLiteral("工作簿未打开");
        return std::nullopt;
    }
    if (index < 0 || index >= d->info.sheets.size()) {
        if (error) *error = QStringLiteral("没有第 %1 个工作表").arg(index + 1);
        return std::nullopt;
    }
    const auto& sheet = d->info.sheets.at(index);
    if (sheet.part.isEmpty() || !d->package.has(sheet.part)) {
        if (error) *error = QStringLiteral("工作表“%1”的数据缺失").arg(sheet.name);
        return std::nullopt;
    }
    const auto bytes = d->package.read(sheet.part, error);
    if (!bytes) return std::nullopt;
    TableRows rows;
    // Rows of a sheet are mostly alike: a new row gets room for as many cells as the widest
    // so far, instead of growing cell by cell.
    qsizetype width = 0;
    const bool ok = ooxml::scan_sheet_cells(
        *bytes, d->info, d->shared_strings,
        [&rows, &width](int row, int column, const QString& text) {
            while (rows.size() <= row) rows.append(QStringList());
            QStringList& cells = rows[row];
            if (cells.capacity() == 0) cells.reserve(width);
            if (column >= width) width = column + 1;
            while (cells.size() < column) cells.append(QString());
            if (cells.size() == column)
                cells.append(text);
            else
                cells[column] = text;
        },
        error);
    if (!ok) return std::nullopt;
    return rows;
}

std::optional<TableRows> read_xlsx_table(const QString& path, const QString& sheet_name,
                                         QString* error) {
    XlsxReader reader;
    if (!reader.open(path, error)) return std::nullopt;
    int index = reader.active_sheet();
    if (!sheet_name.isEmpty()) {
        index = reader.sheet_index(sheet_name);
        if (index < 0) {
            if (error) *error = QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheet_name);
            return std::nullopt;
        }
    }
    return reader.read_sheet(index, error);
}
