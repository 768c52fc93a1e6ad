// Export of a register and the import template.
#include "core/column_kinds.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "office/csv_file.h"
#include "office/xlsx_writer.h"
#include "records/column_layout.h"
#include "records/register_listing.h"
#include "records/register_transfer.h"

#include <QHash>
#include <QSaveFile>
#include <algorithm>

namespace {

// Cut cells named one by one in the export message; more are counted.
constexpr int MAX_LISTED_CUTS = 20;

// xlsx column width in characters for a label.
double label_width(const QString& label, int minimum) {
    // The width is two characters per label character plus four, but never below `minimum`. A
    // 3-character label with minimum 12 gives 2·3+4 = 10, so 12; a 6-character label gives 16.
    return std::max(2.0 * label.size() + 4, double(minimum));
}

// Receives the export row by row (header first) and writes CSV or xlsx.
class TableSink {
public:
    // The path's ".csv" ending, in any case, picks CSV. Anything else is an xlsx workbook that
    // this sink creates in header() and saves itself in finish().
    TableSink(const QString& path, const QString& sheet_name)
        : m_csv(is_csv_path(path)), m_path(path), m_sheet_name(sheet_name) {}
    // A sheet of a workbook that the caller saves (the export of every register).
    TableSink(XlsxWriter& book, const QString& sheet_name)
        : m_csv(false), m_sheet_name(sheet_name), m_book(&book) {}

    // Must run before row() and finish(), which use the file, book and sheet set up here. A CSV
    // file that cannot be opened throws DbError, which export_register reports as "导出失败".
    void header(const QStringList& labels) {
        if (m_csv) {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed export leaves an existing file at the path unchanged.
            m_csv_file = std::make_unique<QSaveFile>(m_path);
            if (!m_csv_file->open(QIODevice::WriteOnly))
                throw DbError(QStringLiteral("无法写入文件：") + m_csv_file->errorString());
            // The header waits in the buffer with the rows, so it goes out in the first chunk, the
            // only one that keeps the byte-order mark.
            m_csv_rows << labels;
            return;
        }
        // Only the path constructor leaves m_book null; the workbook constructor adds its sheet to
        // the caller's book instead.
        if (!m_book) {
            m_xlsx = std::make_unique<XlsxWriter>(m_path, true);
            m_book = m_xlsx.get();
        }
        m_sheet = m_book->add_sheet(m_sheet_name);
        for (int c = 0; c < labels.size(); ++c)
            m_book->set_column_width(m_sheet, c, c, label_width(labels.at(c), 12));
        for (int c = 0; c < labels.size(); ++c) m_book->write_text(m_sheet, 0, c, labels.at(c));
        // Data rows start right below the header in row 0.
        m_row = 1;
    }
    // Writes a row; `cut` receives the columns whose text a cell could not hold whole.
    void row(const QStringList& cells, QList<int>& cut) {
        // Cleared per row so the caller sees only this row's cut columns; the CSV branch never
        // reports any.
        cut.clear();
        if (m_csv) {
            m_csv_rows << cells;
            // Buffered rows are encoded and written every 4096 rows, so a large register is never
            // held whole in memory.
            if (m_csv_rows.size() >= CSV_CHUNK_ROWS) flush_csv();
            return;
        }
        for (int c = 0; c < cells.size(); ++c)
            if (!cells.at(c).isEmpty() && !m_book->write_text(m_sheet, m_row, c, cells.at(c)))
                cut << c;
        ++m_row;
    }
    bool finish(QString* error) {
        // With a caller's workbook m_xlsx is null, so this reports success and leaves saving to
        // the caller.
        if (!m_csv) return !m_xlsx || m_xlsx->save(error);  // a caller's workbook: the caller saves
        flush_csv();
        // commit fails when an earlier write failed or the target cannot be replaced; the target
        // file then stays as it was.
        if (m_csv_file->commit()) return true;
        if (error) *error = QStringLiteral("无法写入文件：") + m_csv_file->errorString();
        return false;
    }

private:
    static constexpr int CSV_CHUNK_ROWS = 4096;

    // Rows go out in chunks; the byte-order mark only at the start of the file.
    void flush_csv() {
        // Each chunk is encoded whole, with a three-byte mark in front. Every chunk after the
        // first drops those three bytes, so the file holds the mark once.
        const QByteArray bytes = csv_bytes(m_csv_rows);
        m_csv_file->write(m_csv_written ? bytes.mid(3) : bytes);
        m_csv_written = true;
        m_csv_rows.clear();
    }

    bool m_csv;
    QString m_path;
    QString m_sheet_name;
    TableRows m_csv_rows;
    std::unique_ptr<QSaveFile> m_csv_file;
    bool m_csv_written = false;
    XlsxWriter* m_book = nullptr;  // m_xlsx or the caller's workbook
    std::unique_ptr<XlsxWriter> m_xlsx;
    int m_sheet = 0;
    int m_row = 0;
};

// record id -> value of one custom column; the latest stored row wins, as in the listing.
QHash<qint64, QString> custom_values(SqliteConnection& conn, const QString& table,
                                     const QString& key) {
    // Rows come in id order and insert replaces an existing key, so the value stored last for a
    // record is the one kept.
    QHash<qint64, QString> values;
    DbStatement stmt(conn, QStringLiteral("SELECT record_id, value FROM custom_data WHERE "
                                          "table_name = ? AND column_key = ? ORDER BY id"));
    stmt.bind_all({table, key});
    while (stmt.step()) values.insert(stmt.value(0).toLongLong(), stmt.text(1));
    return values;
}

// Writes every record; `cut_cells` names the cells whose text was cut to fit.
int write_records(const RegisterPageInfo& page, TableSink& sink, const TransferProgress& progress,
                  QStringList& cut_cells) {
    // Each call opens its own connection. The table's actual columns decide which page columns the
    // listing query can read.
    auto conn = open_db();
    const QStringList existing = table_columns(*conn, page.table_name);
    // query.source.at(c) is the statement column holding page column c, or 0 when there is none.
    // Result column 0 is the record id, read for every row below.
    const ListingQuery query = build_listing_query(page.table_name, page.columns, existing, false);

    QStringList labels;
    for (const ModuleColumn& column : page.columns) labels << column.label;
    sink.header(labels);

    // Custom columns and group names are read before the walk: one query each.
    QVector<QHash<qint64, QString>> customs(page.columns.size());
    QVector<bool> is_custom(page.columns.size(), false);
    QVector<bool> is_group(page.columns.size(), false);
    QHash<QString, QString> group_names;
    for (int c = 0; c < page.columns.size(); ++c) {
        const QString& key = page.columns.at(c).column;
        if (is_custom_key(key)) {
            is_custom[c] = true;
            customs[c] = custom_values(*conn, page.table_name, key);
        } else if (column_kind(page.table_name, key) == ColumnKind::GroupReference &&
                   query.source.at(c) > 0) {
            is_group[c] = true;
        }
    }
    // Group names are loaded only when at least one column needs them.
    if (is_group.contains(true)) group_names = load_group_names();

    // The count serves only as the progress total and is taken by a separate query. The max below
    // keeps the reported total from falling below the rows already written.
    const qint64 total =
        conn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(page.table_name))
            .toLongLong();
    DbStatement stmt(*conn, query.sql);
    QStringList cells;
    QList<int> cut;
    int count = 0;
    while (stmt.step()) {
        const qint64 id = stmt.value(0).toLongLong();
        cells.clear();
        for (int c = 0; c < page.columns.size(); ++c) {
            const int source = query.source.at(c);
            if (is_custom.at(c)) {
                cells << customs.at(c).value(id);
            } else if (source > 0) {
                // The text is read as raw UTF-8 from the statement and converted once per cell.
                const std::string_view utf8 = stmt.utf8(source);
                QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
                // A known group as its name; an unknown one as stored, so nothing is lost.
                if (is_group.at(c)) text = group_names.value(text, text);
                cells << text;
            } else {
                cells << QString();
            }
        }
        sink.row(cells, cut);
        for (const int c : cut)
            cut_cells << QStringLiteral("记录ID %1 的“%2”").arg(id).arg(page.columns.at(c).label);
        ++count;
        // Progress is reported every 512 rows. The closing call after the loop reports count of
        // count, so a listener always sees completion.
        if (progress && count % 512 == 0) progress(count, std::max(total, qint64(count)));
    }
    if (progress) progress(count, count);
    return count;
}

}  // namespace

// Case-insensitive, so "DATA.CSV" counts as CSV.
bool is_csv_path(const QString& path) {
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

// The name has the form "{title}_yyyyMMdd_HHmmss.xlsx", so successive exports of one register get
// distinct names down to the second.
QString export_default_name(const QString& title, const QDateTime& now) {
    return title + QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".xlsx");
}

QString template_default_name(const QString& title) {
    return title + QStringLiteral("_导入模板.xlsx");
}

// The user's saved layout is applied over the module's columns. The module's own list is kept as
// default_columns so template_labels can fall back to its labels.
RegisterPageInfo register_page_info(const ModuleEntry& module, const QString& user_name) {
    RegisterPageInfo page;
    page.title = module.name;
    page.table_name = module.table;
    page.default_columns = module.columns;
    page.user_name = user_name;
    page.columns = apply_column_layout(user_name, module.table, module.columns, module.columns);
    return page;
}

// The sheet name is the title's first 30 characters. Anything thrown while writing or saving
// becomes a Critical "导出失败" message, with no operation log row; only a success is logged as "导出".
ExportResult export_register(const RegisterPageInfo& page, const QString& path,
                             const TransferProgress& progress) {
    ExportResult result;
    try {
        TableSink sink(path, page.title.left(30));
        result.count = write_records(page, sink, progress, result.cut_cells);
        QString error;
        if (!sink.finish(&error)) throw DbError(error);
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        result.message = {TransferMessage::Kind::Critical, QStringLiteral("导出失败"),
                          result.error};
        return result;
    }
    add_log(CURRENT_USER.get(), QStringLiteral("导出"),
            QStringLiteral("导出%1 %2条").arg(page.title).arg(result.count), page.title);
    const QString done = QStringLiteral("已导出 %1 条记录\n文件：%2").arg(result.count).arg(path);
    if (result.cut_cells.isEmpty()) {
        result.message = {TransferMessage::Kind::Information, QStringLiteral("导出成功"), done};
        return result;
    }
    // A cut is never silent: the clerk learns which texts the file does not hold whole.
    QStringList shown = result.cut_cells.mid(0, MAX_LISTED_CUTS);
    if (result.cut_cells.size() > MAX_LISTED_CUTS)
        shown << QStringLiteral("……共 %1 处").arg(result.cut_cells.size());
    result.message = {
        TransferMessage::Kind::Warning, QStringLiteral("导出完成，部分内容被截断"),
        done +
            QStringLiteral(
                "\n\n以下单元格的文字超过 Excel 单元格上限（%1 字），文件中只保留了开头部分，"
                "完整内容请导出为 CSV：\n")
                .arg(XlsxWriter::MAX_CELL_TEXT) +
            shown.join(QLatin1Char('\n'))};
    return result;
}

// Adds one register as a sheet named by its full title, without progress. Exceptions reach the
// caller, who also saves the book.
int write_register_sheet(const RegisterPageInfo& page, XlsxWriter& book, QStringList& cut_cells) {
    TableSink sink(book, page.title);
    return write_records(page, sink, {}, cut_cells);
}

// Without a stored configuration the labels are the page's. With one, the stored entries come
// first in their stored order, then every module column the configuration lacks. For example,
// stored {B, A} over module columns {A, B, C} gives B, A, C.
QStringList template_labels(const RegisterPageInfo& page) {
    const QList<ColumnEntry> stored = load_column_config(page.user_name, page.table_name);
    QStringList labels;
    if (stored.isEmpty()) {
        for (const ModuleColumn& column : page.columns) labels << column.label;
        return labels;
    }
    QSet<QString> stored_keys;
    for (const ColumnEntry& entry : stored) {
        stored_keys.insert(entry.column_key);
        // A cleared label falls back as on the page: the registry's label, then the key; so a
        // filled template matches the page's columns on import.
        QString label = entry.display_name;
        for (const ModuleColumn& column : page.default_columns)
            if (label.isEmpty() && column.column == entry.column_key) label = column.label;
        if (label.isEmpty()) label = entry.column_key;
        // The label can only be empty here when the entry's key is empty too; such an entry gives
        // no column.
        if (!label.isEmpty()) labels << label;
    }
    for (const ModuleColumn& column : page.default_columns)
        if (!column.column.isEmpty() && !stored_keys.contains(column.column))
            labels << column.label;
    return labels;
}

TemplateResult write_import_template(const RegisterPageInfo& page, const QString& path) {
    TemplateResult result;
    const QStringList labels = template_labels(page);
    if (labels.isEmpty()) {
        result.error = QStringLiteral("没有可导入的字段");
        result.message = {TransferMessage::Kind::Warning, QStringLiteral("提示"), result.error};
        return result;
    }
    QString error;
    bool ok = false;
    if (is_csv_path(path)) {
        // The example row has text only in its first cell, under the first label; the rest stay
        // empty.
        QStringList example(labels.size());
        example[0] = QStringLiteral("（示例数据，请删除后填写真实数据）");
        ok = write_csv(path, {labels, example}, &error);
    } else {
        XlsxWriter writer(path);
        const int sheet = writer.add_sheet(QStringLiteral("导入模板"));
        XlsxFormat head;
        head.bold = true;
        head.font_color = QStringLiteral("FFFFFF");
        head.fill_color = QStringLiteral("1E9FFF");
        head.h_align = XlsxFormat::HAlign::CENTER;
        head.v_align = XlsxFormat::VAlign::CENTER;
        const int format = writer.add_format(head);
        writer.set_row_height(sheet, 0, 24);
        for (int c = 0; c < labels.size(); ++c) {
            writer.set_column_width(sheet, c, c, label_width(labels.at(c), 14));
            writer.write_text(sheet, 0, c, labels.at(c), format);
        }
        writer.write_text(sheet, 1, 0, QStringLiteral("示例：请删除此行后填写真实数据"));
        ok = writer.save(&error);
    }
    if (!ok) {
        result.error = error;
        result.message = {TransferMessage::Kind::Critical, QStringLiteral("生成失败"), error};
        return result;
    }
    result.ok = true;
    result.message = {
        TransferMessage::Kind::Information, QStringLiteral("模板已生成"),
        QStringLiteral("模板文件：%1\n\n请按表头列名填写数据，保存后使用【批量导入】上传。\n"
                       "完全相同的数据会自动去重，不会重复导入。")
            .arg(path)};
    return result;
}
