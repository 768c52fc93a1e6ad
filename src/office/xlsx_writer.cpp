/*
 * Builds a new xlsx through libxlsxwriter and writes it to a hidden temporary file beside the
 * target, which save() renames over the target. Sheets and formats are created by index and kept
 * in Impl's vectors, so callers refer to them by the int that add_sheet and add_format return.
 * Write calls record the first failure in Impl's error instead of stopping. error() reports that
 * failure, and save() then fails and removes the temporary file. cell_text escapes text and cuts
 * it to the cell limit before it reaches the library.
 */
#include "office/xlsx_writer.h"

#include "office/cell_text.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

struct XlsxWriter::Impl {
    QString path;
    QString temp_path;
    QByteArray temp_name;
    lxw_workbook* workbook = nullptr;
    std::vector<lxw_worksheet*> sheets;
    std::vector<lxw_format*> formats;
    // Sheet names in lower case, so add_sheet rejects names that differ only in case.
    std::set<QString> names;
    QString error;
    // Set once workbook_close has run, so neither save nor the destructor closes the workbook
    // again.
    bool closed = false;

    // Only the first failure is kept, so error() reports where things first went wrong.
    void fail(const QString& message) {
        if (error.isEmpty()) error = message;
    }
    bool check(lxw_error code, const QString& what) {
        if (code == LXW_NO_ERROR) return true;
        fail(what + QStringLiteral("：") + QString::fromUtf8(lxw_strerror(code)));
        return false;
    }
    lxw_worksheet* sheet(int index) {
        if (index < 0 || size_t(index) >= sheets.size()) {
            fail(QStringLiteral("没有第 %1 个工作表").arg(index + 1));
            return nullptr;
        }
        return sheets[size_t(index)];
    }
    // An unknown id such as -1 gives null, which libxlsxwriter takes as the default format.
    lxw_format* format(int id) {
        return id >= 0 && size_t(id) < formats.size() ? formats[size_t(id)] : nullptr;
    }
};

namespace {
// A cell's text as libxlsxwriter takes it: literal escapes escaped, cut on a character boundary
// to what Excel keeps (MAX_CELL_TEXT UTF-16 units; libxlsxwriter refuses more characters before
// it escapes control characters itself).
struct CellText {
    std::string utf8;
    bool whole = true;
};

// Starts from the first limit units and shrinks until the escaped text fits. A high surrogate at
// the cut is dropped so no pair is split. Low surrogates are subtracted from the excess so each
// pair counts once. Example: a text exactly at the limit whose escaping adds 4 units gives over 4,
// so keep drops by 4 and the shorter text is escaped again.
CellText cell_text(const QString& text) {
    const qsizetype limit = XlsxWriter::MAX_CELL_TEXT;
    qsizetype keep = std::min(text.size(), limit);
    while (true) {
        if (keep < text.size() && keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
        const QString stored = escape_cell_literals(keep == text.size() ? text : text.left(keep));
        qsizetype over = stored.size() - limit;
        if (over > 0)
            over -= std::count_if(stored.begin(), stored.end(),
                                  [](QChar c) { return c.isLowSurrogate(); });
        // whole is false when anything was cut; write_text returns it.
        if (over <= 0) return {stored.toStdString(), keep == text.size()};
        keep -= over;
    }
}

// "#FF0000" and "FF0000" both give 0xFF0000; text that is not hex gives black.
lxw_color_t color_value(const QString& text) {
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    return ok ? lxw_color_t(value) : lxw_color_t(LXW_COLOR_BLACK);
}

bool valid_row_col(int row, int column) {
    return row >= 0 && row < 1048576 && column >= 0 && column < 16384;
}
}  // namespace

XlsxWriter::XlsxWriter(const QString& path, bool rows_in_order) : d(std::make_unique<Impl>()) {
    d->path = path;
    const QFileInfo info(path);
    // Written beside the target and renamed by save(), so a failure leaves no half file.
    d->temp_path =
        info.absolutePath() + QStringLiteral("/.~") + info.fileName() + QStringLiteral(".part");
    d->temp_name = QFile::encodeName(d->temp_path);
    lxw_workbook_options options{};
    // In libxlsxwriter's constant_memory mode each row is flushed once a later row is written, so
    // rows must come in ascending order; rows_in_order is the caller's promise of that.
    options.constant_memory = rows_in_order ? LXW_TRUE : LXW_FALSE;
    // zip64 lets the package exceed the plain zip size limits.
    options.use_zip64 = LXW_TRUE;
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    d->workbook = workbook_new_opt(d->temp_name.constData(), &options);
    // Without a workbook, every later call fails or does nothing, and save reports this error.
    if (!d->workbook) d->fail(QStringLiteral("无法创建工作簿：") + path);
}

XlsxWriter::~XlsxWriter() {
    // A workbook never saved is closed to release the library's state, and its temporary file is
    // deleted so no part file stays behind.
    if (d->workbook && !d->closed) {
        workbook_close(d->workbook);
        QFile::remove(d->temp_path);
    }
}

int XlsxWriter::add_sheet(const QString& requested) {
    if (!d->workbook) return -1;
    // Example: "Q1/Q2" becomes "Q1_Q2". The name is cut first, and each replacement keeps the
    // length.
    QString name = requested.left(MAX_SHEET_NAME);
    for (const QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(c, QLatin1Char('_'));
    // An empty name becomes Sheet plus the next position, such as Sheet3 when two sheets exist.
    if (name.isEmpty()) name = QStringLiteral("Sheet%1").arg(d->sheets.size() + 1);
    // A name equal to an earlier one, ignoring case, is refused and recorded as the error.
    if (!d->names.insert(name.toLower()).second) {
        d->fail(QStringLiteral("工作表名称重复：") + name);
        return -1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(d->workbook, name.toUtf8().constData());
    if (!sheet) {
        d->fail(QStringLiteral("无法添加工作表：") + name);
        return -1;
    }
    d->sheets.push_back(sheet);
    // The returned index is what every write call takes as its sheet.
    return int(d->sheets.size() - 1);
}

int XlsxWriter::add_format(const XlsxFormat& f) {
    if (!d->workbook) return -1;
    lxw_format* format = workbook_add_format(d->workbook);
    if (f.bold) format_set_bold(format);
    if (f.italic) format_set_italic(format);
    if (f.underline) format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (f.wrap) format_set_text_wrap(format);
    if (f.border) format_set_border(format, LXW_BORDER_THIN);
    if (f.font_size > 0) format_set_font_size(format, f.font_size);
    if (!f.font_color.isEmpty()) format_set_font_color(format, color_value(f.font_color));
    // A fill needs a solid pattern for its background colour to show.
    if (!f.fill_color.isEmpty()) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, color_value(f.fill_color));
    }
    switch (f.h_align) {
        case XlsxFormat::HAlign::LEFT:
            format_set_align(format, LXW_ALIGN_LEFT);
            break;
        case XlsxFormat::HAlign::CENTER:
            format_set_align(format, LXW_ALIGN_CENTER);
            break;
        case XlsxFormat::HAlign::RIGHT:
            format_set_align(format, LXW_ALIGN_RIGHT);
            break;
        default:
            break;
    }
    switch (f.v_align) {
        case XlsxFormat::VAlign::TOP:
            format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
            break;
        case XlsxFormat::VAlign::CENTER:
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
            break;
        case XlsxFormat::VAlign::BOTTOM:
            format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM);
            break;
        default:
            break;
    }
    d->formats.push_back(format);
    // The returned id is what the write calls take as format; format() maps it back.
    return int(d->formats.size() - 1);
}

bool XlsxWriter::write_text(int sheet, int row, int column, const QString& text, int format) {
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws) return true;
    if (!valid_row_col(row, column)) {
        d->fail(QStringLiteral("单元格位置超出范围"));
        return true;
    }
    // Empty text writes a blank cell so the format still shows.
    if (text.isEmpty()) {
        d->check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(column), d->format(format)),
                 QStringLiteral("写入单元格失败"));
        return true;
    }
    const CellText cell = cell_text(text);
    d->check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), cell.utf8.c_str(),
                                    d->format(format)),
             QStringLiteral("写入单元格失败"));
    // False tells the caller the text was cut.
    return cell.whole;
}

void XlsxWriter::write_number(int sheet, int row, int column, double value, int format) {
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws) return;
    if (!valid_row_col(row, column)) return d->fail(QStringLiteral("单元格位置超出范围"));
    d->check(
        worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value, d->format(format)),
        QStringLiteral("写入单元格失败"));
}

void XlsxWriter::write_link(int sheet, int row, int column, const QString& target,
                            const QString& text, int format) {
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws) return;
    if (!valid_row_col(row, column)) return d->fail(QStringLiteral("单元格位置超出范围"));
    QString url = target;
    // Text without a scheme is taken as a local path and turned into an encoded file URL.
    if (!target.contains(QStringLiteral("://")))
        url = QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded);
    // The shown text defaults to the target itself.
    const std::string shown = cell_text(text.isEmpty() ? target : text).utf8;
    const lxw_error code =
        worksheet_write_url_opt(ws, lxw_row_t(row), lxw_col_t(column), url.toUtf8().constData(),
                                d->format(format), shown.c_str(), nullptr);
    // Excel limits links (length, count per sheet); the text is still worth having.
    if (code != LXW_NO_ERROR)
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), shown.c_str(),
                               d->format(format));
}

void XlsxWriter::merge(int sheet, int first_row, int first_column, int last_row, int last_column,
                       const QString& text, int format) {
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws) return;
    if (!valid_row_col(first_row, first_column) || !valid_row_col(last_row, last_column))
        return d->fail(QStringLiteral("合并区域超出范围"));
    d->check(worksheet_merge_range(ws, lxw_row_t(first_row), lxw_col_t(first_column),
                                   lxw_row_t(last_row), lxw_col_t(last_column),
                                   cell_text(text).utf8.c_str(), d->format(format)),
             QStringLiteral("合并单元格失败"));
}

void XlsxWriter::set_column_width(int sheet, int first_column, int last_column, double width) {
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws) return;
    // Only the columns matter here; row 0 is always valid.
    if (!valid_row_col(0, first_column) || !valid_row_col(0, last_column))
        return d->fail(QStringLiteral("列号超出范围"));
    d->check(
        worksheet_set_column(ws, lxw_col_t(first_column), lxw_col_t(last_column), width, nullptr),
        QStringLiteral("设置列宽失败"));
}

void XlsxWriter::set_row_height(int sheet, int row, double height) {
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws) return;
    // Only the row matters here; column 0 is always valid.
    if (!valid_row_col(row, 0)) return d->fail(QStringLiteral("行号超出范围"));
    d->check(worksheet_set_row(ws, lxw_row_t(row), height, nullptr),
             QStringLiteral("设置行高失败"));
}

void XlsxWriter::set_active_sheet(int sheet) {
    if (lxw_worksheet* ws = d->sheet(sheet)) worksheet_activate(ws);
}

QString XlsxWriter::error() const {
    return d->error;
}

bool XlsxWriter::save(QString* error) {
    if (d->closed) {
        if (error) *error = QStringLiteral("工作簿已保存");
        return false;
    }
    // A workbook with no sheets gets Sheet1 so the saved file has one.
    if (d->workbook && d->sheets.empty()) add_sheet(QStringLiteral("Sheet1"));
    lxw_error code = LXW_NO_ERROR;
    if (d->workbook) {
        // Closing writes the whole package into the temporary file.
        code = workbook_close(d->workbook);
        d->closed = true;
    }
    if (code != LXW_NO_ERROR)
        d->fail(QStringLiteral("保存失败：") + QString::fromUtf8(lxw_strerror(code)));
    if (d->error.isEmpty()) {
        // The target is removed first because QFile::rename does not overwrite an existing file.
        QFile::remove(d->path);
        if (!QFile::rename(d->temp_path, d->path)) d->fail(QStringLiteral("无法写入 ") + d->path);
    }
    // Any failure, recorded now or earlier, removes the temporary file and reports the first
    // error.
    if (!d->error.isEmpty()) {
        QFile::remove(d->temp_path);
        if (error) *error = d->error;
        return false;
    }
    return true;
}
