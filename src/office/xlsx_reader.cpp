#include "office/xlsx_reader.h"

#include "office/ooxml_internal.h"

struct XlsxReader::Impl {
    ZipPackage package;
    ooxml::WorkbookInfo info;
    QVector<QString> shared_strings;
    bool open = false;
    // The active sheet (the one most often read) starts inflating on a second thread while the
    // shared strings load. Declared last: it stops before the package closes.
    std::unique_ptr<ZipPartStream> prefetched;
    int prefetched_index = -1;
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
    const int active = d->info.active;
    if (active >= 0 && active < d->info.sheets.size()) {
        const QString& part = d->info.sheets.at(active).part;
        if (!part.isEmpty() && d->package.has(part)) {
            d->prefetched = std::make_unique<ZipPartStream>(d->package, part);
            d->prefetched_index = active;
        }
    }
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

std::optional<TableRows> XlsxReader::read_sheet(int index, QString* error,
                                                const FirstRowHook& first_row) const {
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
    // The sheet is scanned while it inflates on another thread.
    std::unique_ptr<ZipPartStream> stream;
    if (index == d->prefetched_index && d->prefetched) {
        stream = std::move(d->prefetched);
        d->prefetched_index = -1;
    } else {
        stream = std::make_unique<ZipPartStream>(d->package, sheet.part);
    }
    TableRows rows;
    // Rows of a sheet are mostly alike: a new row gets room for as many cells as the widest
    // so far, instead of growing cell by cell.
    qsizetype width = 0;
    bool first_row_given = !first_row;
    const ooxml::CellSink sink = [&](int row, int column, const QString& text) {
        if (!first_row_given && row > 0) {
            first_row_given = true;
            first_row(rows.isEmpty() ? QStringList() : rows.first());
        }
        while (rows.size() <= row) rows.append(QStringList());
        QStringList& cells = rows[row];
        if (cells.capacity() == 0) cells.reserve(width);
        if (column >= width) width = column + 1;
        while (cells.size() < column) cells.append(QString());
        if (cells.size() == column)
            cells.append(text);
        else
            cells[column] = text;
    };
    const char* data = nullptr;
    const ooxml::MoreBytes more = [&](size_t have, size_t& size, bool& finished) {
        bool ended = false;
        size = size_t(stream->wait_beyond(qint64(have), &ended));
        data = stream->data();
        finished = ended;
        return !ended || stream->whole_in_data();
    };
    // The first call sets `data`, before the scan reads a byte.
    size_t have = 0;
    bool finished = false;
    if (more(0, have, finished)) {
        QString scan_error;
        if (ooxml::scan_sheet_cells(data, more, d->info, d->shared_strings, sink, &scan_error))
            return rows;
        if (!scan_error.isEmpty()) {
            // A broken part is reported as such, before what its broken text did to the scan.
            QString read_error;
            if (!stream->result(&read_error)) scan_error = read_error;
            if (error) *error = scan_error;
            return std::nullopt;
        }
    }
    // The bytes stopped short: the reading failed, or the part outgrew its directory entry.
    const auto bytes = stream->result(error);
    if (!bytes) return std::nullopt;
    rows.clear();
    width = 0;
    if (!ooxml::scan_sheet_cells(*bytes, d->info, d->shared_strings, sink, error))
        return std::nullopt;
    return rows;
}

std::optional<TableRows> read_xlsx_table(const QString& path, const QString& sheet_name,
                                         QString* error,
                                         const XlsxReader::FirstRowHook& first_row) {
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
    return reader.read_sheet(index, error, first_row);
}
