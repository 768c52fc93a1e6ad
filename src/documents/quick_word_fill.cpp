/*
 * Prepares and runs the filling of a Word form from the resident table. read_word_form_shape reads
 * once what the form offers: its placeholder names and whether it has a name table.
 * resident_fill_record loads one resident as field-and-value pairs. quick_fill_word passes both to
 * fill_word with the resident fill map, so the shape must come from the same form.
 */
#include "documents/quick_word_fill.h"

#include "core/console.h"
#include "core/database.h"
#include "core/sqlite_db.h"
#include "office/docx_document.h"

#include <algorithm>

namespace {
bool contains_any(const QString& text, const QStringList& words) {
    return std::any_of(words.begin(), words.end(),
                       [&text](const QString& word) { return text.contains(word); });
}

// Only each table's first-row cells and first-column cells are checked, and tables with no rows
// are skipped; 领款人 counts only in the first row.
bool has_name_table(const DocxDocument& document) {
    const QStringList header_words = {QStringLiteral("姓名"), QStringLiteral("名字"),
                                      QStringLiteral("领款人")};
    const QStringList label_words = {QStringLiteral("姓名"), QStringLiteral("名字")};
    for (int t = 0; t < document.table_count(); ++t) {
        const int rows = document.row_count(t);
        if (rows == 0) continue;
        for (int c = 0; c < document.column_count(t, 0); ++c)
            if (contains_any(document.cell_text(t, 0, c), header_words)) return true;
        for (int r = 0; r < rows; ++r)
            if (contains_any(document.cell_text(t, r, 0), label_words)) return true;
    }
    return false;
}
}  // namespace

WordFormShape read_word_form_shape(const QString& path) {
    WordFormShape shape;
    DocxDocument document;
    // An unreadable form returns with no placeholders and has_name_table false, so fillable() is
    // false.
    if (!document.open(path, &shape.error)) return shape;
    shape.placeholders = read_word_placeholders(path);
    shape.has_name_table = has_name_table(document);
    return shape;
}

std::optional<DataRecord> resident_fill_record(const QString& name) {
    try {
        auto conn = open_db();
        const auto row = conn->query_one(
            QStringLiteral("SELECT * FROM resident WHERE name=? ORDER BY id LIMIT 1"), {name});
        if (!row) return std::nullopt;
        DataRecord record;
        // Fields follow the map's order, and a map column the row lacks is left out of the record.
        for (const auto& [field, column] : resident_fill_field_map().entries())
            if (row->names().contains(column)) record.append({field, (*row)[column]});
        return record;
    } catch (const DbError& e) {
        console_print(QStringLiteral("[模板填充] 读取居民失败: ") + e.text());
        return std::nullopt;
    }
}

QuickWordFill quick_fill_word(const QString& path, const QString& output_path,
                              const WordFormShape& shape, const std::optional<DataRecord>& record) {
    QuickWordFill fill;
    fill.has_name_table = shape.has_name_table;
    QList<DataRecord> data;
    if (record) data << *record;
    const WordFillResult result = fill_word(path, output_path, shape.placeholders, data,
                                            resident_fill_field_map());
    if (!result.ok) {
        fill.error = result.message;
        return fill;
    }
    fill.ok = true;
    // Counts every placeholder name the form holds once a record was given, and stays 0 without
    // one.
    if (record) fill.placeholders_replaced = int(shape.placeholders.size());
    return fill;
}

QString quick_word_nothing_text() {
    return QStringLiteral("❌ 模板填充失败：\n未在Word文档中找到占位符（{{字段名}}）或包含姓名列的表格。\n\n"
                          "请确保模板中使用{{姓名}}、{{身份证号}}等占位符，或表格中包含'姓名'列。");
}

QString quick_word_done_text(const QString& file_name, const QuickWordFill& fill) {
    QStringList lines = {QStringLiteral("✅ Word模板填充完成！"), QString(),
                         QStringLiteral("📄 文件：") + file_name};
    if (fill.has_name_table) lines << QStringLiteral("📊 已自动识别并填充表格数据");
    if (fill.placeholders_replaced > 0)
        lines << QStringLiteral("🔤 已替换%1个占位符").arg(fill.placeholders_replaced);
    lines << QString() << QStringLiteral("📥 点击下方按钮下载填充后的文件");
    return lines.join(QLatin1Char('\n'));
}
