/*
 * Turns office files into table rows or plain text, choosing the reader by the lowercased file
 * extension. read_table_file checks the input first, then hands csv, xlsx/xlsm, xls and docx to
 * their readers. read_table_file_rows streams csv and xlsx rows through the two adapter classes
 * into a TableRowSink, and falls back to read_table_file for the other kinds. read_text_blocks
 * flattens each supported kind into text blocks, and read_text_file joins those blocks. The
 * helpers share joined_cells, so every row of text output becomes its trimmed, non-empty cells
 * separated by " | ".
 */
#include "office/table_file.h"

#include "office/csv_file.h"
#include "office/docx_document.h"
#include "office/input_file.h"
#include "office/pdf_text.h"
#include "office/text_decoding.h"
#include "office/xls_reader.h"
#include "office/xlsx_reader.h"
#include "platform/doc_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// QFileInfo::suffix takes what follows the last dot, so "Report.XLSX" gives "xlsx" and "a.tar.gz"
// gives "gz"; a name without a dot gives empty text, which matches no branch and ends in the
// unsupported-format error.
QString extension(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

// Trims every cell and drops the ones left empty, so {" a ", "", "b"} gives "a | b"; an all-blank
// row gives empty text, which callers use to skip the row.
QString joined_cells(const QStringList& row) {
    QStringList cells;
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty()) cells << cell.trimmed();
    return cells.join(QStringLiteral(" | "));
}

// A docx's non-blank paragraphs, then its table rows.
bool append_docx(QStringList& lines, const QString& path, QString* error) {
    DocxDocument document;
    // On failure lines is left as it was, and document.open has filled error.
    if (!document.open(path, error)) return false;
    for (const QString& p : document.paragraphs())
        if (!p.trimmed().isEmpty()) lines << p.trimmed();
    // All table rows come after all paragraphs, wherever the tables stand among the paragraphs.
    for (int t = 0; t < document.table_count(); ++t)
        for (const QStringList& row : document.table_rows(t)) {
            const QString line = joined_cells(row);
            if (!line.isEmpty()) lines << line;
        }
    return true;
}

// An old Word file through its converted copy, deleted afterwards.
bool append_doc(QStringList& lines, const QString& path, QString* error) {
    // QTemporaryDir deletes the folder and the converted copy when out leaves scope, so the copy
    // must be fully read before this function returns.
    QTemporaryDir out;
    if (!out.isValid()) {
        if (error) *error = QStringLiteral("无法创建临时文件夹");
        return false;
    }
    const DocConversion converted = convert_doc_to_docx(path, out.path());
    if (!converted.ok) {
        if (error) *error = converted.message;
        return false;
    }
    return append_docx(lines, converted.docx_path, error);
}

void append_sheet(QStringList& lines, const QString& name, const TableRows& rows) {
    // The header line keeps sheets apart inside one joined block; blank rows are skipped, so
    // output lines do not line up with sheet row numbers.
    lines << QStringLiteral("【工作表：%1】").arg(name);
    for (const QStringList& row : rows) {
        const QString line = joined_cells(row);
        if (!line.isEmpty()) lines << line;
    }
}
}  // namespace

std::optional<TableRows> read_table_file(const QString& path, const QString& sheet_name,
                                         QString* error, QString* note) {
    // An empty problem text means the file passed the input check.
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return std::nullopt;
    }
    const QString ext = extension(path);
    // CSV ignores sheet_name and leaves note untouched.
    if (ext == QStringLiteral("csv")) return read_csv(path, error);
    if (ext == QStringLiteral("xlsx") || ext == QStringLiteral("xlsm"))
        return read_xlsx_table(path, sheet_name, error);
    if (ext == QStringLiteral("xls")) {
        QList<XlsCell> formulas;
        auto rows = read_xls_table(path, sheet_name, error, &formulas);
        // note is written only when rows were read, and xls_formula_note gives empty text for a
        // sheet without formulas, so an earlier note is cleared then.
        if (rows && note) *note = xls_formula_note(formulas);
        return rows;
    }
    if (ext == QStringLiteral("docx")) {
        DocxDocument document;
        if (!document.open(path, error)) return std::nullopt;
        // Only the first table is used; any later tables are ignored.
        if (document.table_count() == 0) {
            if (error) *error = QStringLiteral("Word文件中没有表格");
            return std::nullopt;
        }
        TableRows rows = document.table_rows(0);
        // Only docx cells are trimmed here; the other readers' rows are returned as they give
        // them.
        for (QStringList& row : rows)
            for (QString& cell : row) cell = cell.trimmed();
        return rows;
    }
    if (error) *error = QStringLiteral("不支持的格式：.") + ext;
    return std::nullopt;
}

namespace {
// A sheet's rows with the empty rows between them, to a row sink; rows once given cannot be
// taken back.
class SheetRowsOut : public SheetRowSink {
public:
    explicit SheetRowsOut(const TableRowSink& sink) : m_sink(sink) {}
    // Pads gaps with empty rows so sink positions match sheet row indexes: rows 0 and 3 reach the
    // sink as row 0, two empty rows, then row 3. An index below m_next gets no padding and is
    // still passed on.
    void row(int index, const TextRow& cells) override {
        for (; m_next < index; ++m_next) m_sink(TextRow());
        m_sink(cells);
        ++m_next;
    }
    // True only while nothing has reached the sink, so a reader may start over only before its
    // first row.
    bool restart() override { return m_next == 0; }

private:
    const TableRowSink& m_sink;
    int m_next = 0;
};

// Rows read as Qt strings, handed on as text rows.
class StringRowsOut {
public:
    explicit StringRowsOut(const TableRowSink& sink) : m_sink(sink) {}
    void operator()(const QStringList& cells) {
        // assign clears and refills the same TextRow, so its buffer is reused and the row is valid
        // only during the sink call.
        m_row.assign(cells);
        m_sink(m_row);
    }

private:
    const TableRowSink& m_sink;
    TextRow m_row;
};
}  // namespace

// csv and xlsx go straight to their streaming readers, which skip read_table_file's input check
// and never set note; every other kind goes through read_table_file.
bool read_table_file_rows(const QString& path, const QString& sheet_name, QString* error,
                          QString* note, const TableRowSink& sink) {
    const QString ext = extension(path);
    StringRowsOut strings(sink);
    if (ext == QStringLiteral("csv"))
        return read_csv_rows(path, error, [&strings](const QStringList& row) { strings(row); });
    if (ext == QStringLiteral("xlsx") || ext == QStringLiteral("xlsm")) {
        SheetRowsOut out(sink);
        return read_xlsx_rows(path, sheet_name, out, error);
    }
    // Here the whole table is read before the first row reaches the sink.
    const auto rows = read_table_file(path, sheet_name, error, note);
    if (!rows) return false;
    for (const QStringList& row : *rows) strings(row);
    return true;
}

std::optional<QStringList> read_text_blocks(const QString& path, QString* error) {
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return std::nullopt;
    }
    const QString ext = extension(path);
    QStringList blocks;
    if (ext == QStringLiteral("txt") || ext == QStringLiteral("md") ||
        ext == QStringLiteral("csv")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = file.errorString();
            return std::nullopt;
        }
        const QString text = decode_text_bytes(file.readAll());
        // txt and md files become a single block holding the whole decoded text, even when it is
        // empty.
        if (ext != QStringLiteral("csv")) return QStringList{text};
        // The decoded text is re-encoded as UTF-8, so parse_csv gets UTF-8 whether the file was
        // UTF-8 or GB18030.
        const auto rows = parse_csv(text.toUtf8(), error, CsvDecoding::DROP_INVALID);
        if (!rows) return std::nullopt;
        QStringList lines;
        for (const QStringList& row : *rows) {
            const QString line = joined_cells(row);
            if (!line.isEmpty()) lines << line;
        }
        // The whole CSV is one block; a CSV with no filled cell still yields one empty block.
        blocks << lines.join(QLatin1Char('\n'));
    } else if (ext == QStringLiteral("docx")) {
        if (!append_docx(blocks, path, error)) return std::nullopt;
    } else if (ext == QStringLiteral("doc")) {
        if (!append_doc(blocks, path, error)) return std::nullopt;
    } else if (ext == QStringLiteral("xlsx") || ext == QStringLiteral("xlsm")) {
        // Sheets are read in the order of sheet_names, and any sheet that fails fails the whole
        // call.
        XlsxReader reader;
        if (!reader.open(path, error)) return std::nullopt;
        const QStringList names = reader.sheet_names();
        QStringList lines;
        for (int i = 0; i < names.size(); ++i) {
            const auto rows = reader.read_sheet(i, error);
            if (!rows) return std::nullopt;
            append_sheet(lines, names.at(i), *rows);
        }
        blocks << lines.join(QLatin1Char('\n'));
    } else if (ext == QStringLiteral("xls")) {
        const auto book = read_xls(path, error);
        if (!book) return std::nullopt;
        QStringList lines;
        for (int i = 0; i < book->sheet_names.size(); ++i)
            append_sheet(lines, book->sheet_names.at(i), book->sheets.at(i));
        blocks << lines.join(QLatin1Char('\n'));
    } else if (ext == QStringLiteral("pdf")) {
        const auto pages = pdf_page_texts(path, error);
        if (!pages) return std::nullopt;
        // Blank pages are dropped, so there can be fewer blocks than pages.
        for (const QString& page : *pages)
            if (!page.trimmed().isEmpty()) blocks << page.trimmed();
    } else {
        if (error) *error = QStringLiteral("不支持的文件格式：.") + ext;
        return std::nullopt;
    }
    return blocks;
}

std::optional<QString> read_text_file(const QString& path, QString* error) {
    const auto blocks = read_text_blocks(path, error);
    if (!blocks) return std::nullopt;
    return blocks->join(QLatin1Char('\n'));
}
