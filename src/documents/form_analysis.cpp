/*
 * Reads a docx form's layout for filling. analyze_document walks the blocks in order, keeping the
 * last non-blank paragraph as the context of each table that follows, and classify gives each
 * table a type, header row and field-to-column map. Classification first looks for a standard
 * header with a name and at least one more field in the first ten rows; if the context names a
 * kind of table, that kind is used. Otherwise supporter, then family keyword sets are tried row by
 * row. The applicant's name comes from labelled paragraphs, or else from the first table's second
 * row.
 */
#include "documents/form_analysis.h"

#include "office/docx_document.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
struct KeywordField {
    QString field;
    QStringList texts;
};

// The ID-number texts are shared by all three keyword sets.
const QStringList& idcard_texts() {
    static const QStringList texts = {QStringLiteral("身份证号码"), QStringLiteral("身份证号"),
                                      QStringLiteral("身份证"), QStringLiteral("证件号")};
    return texts;
}

// Fields are matched in list order, so the order of a set decides the order of the pairs that
// match_keyword_set returns.
const QList<KeywordField>& keyword_set(KeywordSet set) {
    static const QList<KeywordField> family = {
        {QStringLiteral("name"),
         {QStringLiteral("姓名"), QStringLiteral("名字"), QStringLiteral("人员姓名"),
          QStringLiteral("成员姓名")}},
        {QStringLiteral("relation"),
         {QStringLiteral("与户主关系"), QStringLiteral("户主关系"), QStringLiteral("称谓")}},
        {QStringLiteral("idcard"), idcard_texts()},
    };
    static const QList<KeywordField> supporter = {
        {QStringLiteral("name"),
         {QStringLiteral("姓名"), QStringLiteral("名字"), QStringLiteral("赡养抚养扶养人"),
          QStringLiteral("赡养人"), QStringLiteral("抚养人"), QStringLiteral("扶养人")}},
        {QStringLiteral("supported"),
         {QStringLiteral("被赡养抚养扶养人"), QStringLiteral("被赡养人"), QStringLiteral("被抚养人"),
          QStringLiteral("被扶养人"), QStringLiteral("赡养抚养扶养对象")}},
        {QStringLiteral("idcard"), idcard_texts()},
        {QStringLiteral("relation"),
         {QStringLiteral("与被赡养抚养扶养人关系"), QStringLiteral("与被赡养人关系"),
          QStringLiteral("与被抚养人关系"), QStringLiteral("与被扶养人关系")}},
    };
    // The bare "关系" in relation matches any cell that contains it, which the other two sets avoid.
    static const QList<KeywordField> standard = {
        {QStringLiteral("name"),
         {QStringLiteral("姓名"), QStringLiteral("名字"), QStringLiteral("人员姓名")}},
        {QStringLiteral("gender"), {QStringLiteral("性别")}},
        {QStringLiteral("idcard"), idcard_texts()},
        {QStringLiteral("phone"),
         {QStringLiteral("联系电话"), QStringLiteral("电话"), QStringLiteral("手机号"),
          QStringLiteral("联系方式")}},
        {QStringLiteral("relation"),
         {QStringLiteral("与户主关系"), QStringLiteral("户主关系"), QStringLiteral("称谓"),
          QStringLiteral("关系")}},
    };
    switch (set) {
        case KeywordSet::FAMILY:
            return family;
        case KeywordSet::SUPPORTER:
            return supporter;
        case KeywordSet::STANDARD:
            break;
    }
    // STANDARD, and any value the switch does not name, gets the standard set.
    return standard;
}

// Headings that name the kind of the table below them, tried in this order.
const QList<QPair<QStringList, QString>>& context_titles() {
    // Order decides conflicts: a context such as "迁出子女赡养情况" is classed as moved-out children
    // before the supporter titles are tried.
    static const QList<QPair<QStringList, QString>> titles = {
        {{QStringLiteral("迁出子女"), QStringLiteral("嫁出子女"), QStringLiteral("外迁子女"),
          QStringLiteral("迁出人员")},
         form_table::MOVED_OUT_CHILDREN},
        {{QStringLiteral("家庭关系"), QStringLiteral("亲属关系"), QStringLiteral("关联户"),
          QStringLiteral("社会关系")},
         form_table::FAMILY_RELATIONS},
        {{QStringLiteral("家庭成员"), QStringLiteral("本人及家庭成员"),
          QStringLiteral("共同生活成员"), QStringLiteral("家庭人口"),
          QStringLiteral("家庭成员信息")},
         form_table::FAMILY_MEMBERS},
        {{QStringLiteral("赡养"), QStringLiteral("抚养"), QStringLiteral("扶养"),
          QStringLiteral("赡养抚养扶养")},
         form_table::SUPPORTERS},
    };
    return titles;
}

// Header rows are searched for only among the first ten rows of a table.
constexpr int HEADER_SEARCH_ROWS = 10;

// A cell's text as recognition reads it: line breaks removed, trimmed.
QString recognition_text(const QString& cell) {
    QString text = cell;
    // Line breaks are removed before trimming, so a heading wrapped over two lines reads as one
    // word.
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return text.trimmed();
}

// The same with every blank (ideographic ones too) removed, for keyword matching.
QString matching_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}

bool has_field(const QList<QPair<QString, int>>& columns, const QString& field) {
    for (const auto& column : columns)
        if (column.first == field) return true;
    return false;
}

QStringList row_cells(const DocxDocument& document, int table, int row) {
    QStringList cells;
    const int columns = document.column_count(table, row);
    for (int c = 0; c < columns; ++c) cells << document.cell_text(table, row, c);
    return cells;
}

// The first of the first rows where the standard set finds a name and one more field.
int standard_header(const DocxDocument& document, int table, int rows,
                    QList<QPair<QString, int>>* columns) {
    for (int r = 0; r < std::min(rows, HEADER_SEARCH_ROWS); ++r) {
        const auto found = match_keyword_set(KeywordSet::STANDARD, row_cells(document, table, r));
        // For example, a row "序号|姓名|性别" yields name at column 1 and gender at column 2, which is
        // accepted.
        if (found.size() >= 2 && has_field(found, QStringLiteral("name"))) {
            *columns = found;
            return r;
        }
    }
    return -1;
}

void classify(const DocxDocument& document, FormTable& table) {
    // A table with no rows keeps its default type, header row and columns.
    if (table.rows == 0) return;
    QList<QPair<QString, int>> columns;
    const int header = standard_header(document, table.index, table.rows, &columns);
    const QString context = matching_text(table.context);
    // The context is used only when a standard header was also found; without one, the table is
    // classified from keywords alone.
    if (header >= 0 && !context.isEmpty())
        for (const auto& [titles, type] : context_titles())
            for (const QString& title : titles)
                if (context.contains(title)) {
                    table.type = type;
                    table.header_row = header;
                    table.columns = columns;
                    return;
                }
    // Each row is tried against the supporter set first, then the family set. If no row matches
    // either, the table keeps its default classification.
    for (int r = 0; r < std::min(table.rows, HEADER_SEARCH_ROWS); ++r) {
        const QStringList cells = row_cells(document, table.index, r);
        const auto supporter = match_keyword_set(KeywordSet::SUPPORTER, cells);
        // A supporter table needs the supported field plus one more: "姓名|被赡养人" gives name at 0 and
        // supported at 1.
        if (supporter.size() >= 2 && has_field(supporter, QStringLiteral("supported"))) {
            table.type = form_table::SUPPORTERS;
            table.header_row = r;
            table.columns = supporter;
            return;
        }
        const auto family = match_keyword_set(KeywordSet::FAMILY, cells);
        // Any two of name, relation and ID number are enough for a family-members table.
        if (family.size() >= 2) {
            table.type = form_table::FAMILY_MEMBERS;
            table.header_row = r;
            table.columns = family;
            return;
        }
    }
}

bool is_short_chinese_name(const QString& text) {
    // The whole text must be 2 to 4 characters, all from U+4E00 to U+9FA5.
    static const QRegularExpression name(QStringLiteral("^[\\x{4e00}-\\x{9fa5}]{2,4}$"));
    return name.match(text).hasMatch();
}

QString detect_applicant(const DocxDocument& document, const QStringList& paragraphs) {
    // Paragraphs are scanned in order and each pattern is tried on a paragraph; the first match in
    // the earliest paragraph wins. "申请人：王小明" gives "王小明", and only up to four characters are
    // captured.
    static const QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral("本人姓名([\\x{4e00}-\\x{9fa5}]{2,4})")),
        QRegularExpression(QStringLiteral("申请人[：:]\\s*([\\x{4e00}-\\x{9fa5}]{2,4})")),
        QRegularExpression(QStringLiteral("承诺人[：:]\\s*([\\x{4e00}-\\x{9fa5}]{2,4})")),
        QRegularExpression(QStringLiteral("申请人姓名[：:]\\s*([\\x{4e00}-\\x{9fa5}]{2,4})")),
    };
    for (const QString& paragraph : paragraphs) {
        const QString text = paragraph.trimmed();
        if (text.isEmpty()) continue;
        for (const QRegularExpression& pattern : patterns) {
            const QRegularExpressionMatch match = pattern.match(text);
            if (match.hasMatch()) return match.captured(1);
        }
    }
    // A form without an applicant line often starts with a table whose first data row names
    // the applicant.
    if (document.table_count() > 0 && document.row_count(0) > 1)
        for (const QString& cell : row_cells(document, 0, 1)) {
            const QString text = recognition_text(cell);
            if (is_short_chinese_name(text)) return text;
        }
    return QString();
}
}  // namespace

// Returns -1 when the field has no column.
int FormTable::column(const QString& field) const {
    for (const auto& [name, index] : columns)
        if (name == field) return index;
    return -1;
}

int FormAnalysis::count_of_type(const QString& type) const {
    int count = 0;
    for (const FormTable& table : tables)
        if (table.type == type) ++count;
    return count;
}

QList<QPair<QString, int>> match_keyword_set(KeywordSet set, const QStringList& cells) {
    QStringList texts;
    for (const QString& cell : cells) texts << matching_text(recognition_text(cell));
    QList<QPair<QString, int>> found;
    for (const KeywordField& field : keyword_set(set))
        for (int c = 0; c < texts.size(); ++c) {
            const QString& text = texts.at(c);
            if (text.isEmpty()) continue;
            const bool hit = std::any_of(field.texts.begin(), field.texts.end(),
                                         [&text](const QString& t) { return text.contains(t); });
            if (hit) {
                found.append({field.field, c});
                // Each field claims only the leftmost column that matches; later columns with the
                // same keyword are ignored.
                break;
            }
        }
    return found;
}

FormAnalysis analyze_document(const DocxDocument& document) {
    FormAnalysis analysis;
    const QStringList paragraphs = document.paragraphs();
    analysis.paragraph_count = int(paragraphs.size());
    analysis.table_count = document.table_count();
    QString context;
    for (const DocxBlock& block : document.blocks()) {
        if (!block.is_table) {
            // The context persists until the next non-blank paragraph, so consecutive tables share
            // it.
            if (!block.text.trimmed().isEmpty()) context = block.text.trimmed();
            continue;
        }
        FormTable table;
        table.index = block.table;
        table.rows = document.row_count(block.table);
        for (int r = 0; r < table.rows; ++r)
            table.cols = std::max(table.cols, document.column_count(block.table, r));
        table.context = context;
        classify(document, table);
        // Tables are appended in document order, each with the index it has in the document.
        analysis.tables << table;
    }
    analysis.applicant_name = detect_applicant(document, paragraphs);
    return analysis;
}

FormAnalysis analyze_document(const QString& path, QString* error) {
    DocxDocument document;
    // An open failure returns an empty analysis; the reason is whatever open left in error.
    if (!document.open(path, error)) return {};
    return analyze_document(document);
}

QString analysis_summary_text(const FormAnalysis& analysis) {
    // Moved-out-children and family-relations tables are kept in tables but not counted in this
    // summary.
    QStringList lines = {
        QStringLiteral("📊 文档分析结果："),
        QStringLiteral("  - 段落数：%1").arg(analysis.paragraph_count),
        QStringLiteral("  - 表格数：%1").arg(analysis.table_count),
        QStringLiteral("  - 家庭成员表：%1个").arg(analysis.count_of_type(form_table::FAMILY_MEMBERS)),
        QStringLiteral("  - 赡养抚养扶养人表：%1个").arg(analysis.count_of_type(form_table::SUPPORTERS)),
        analysis.applicant_name.isEmpty()
            ? QStringLiteral("  - 未能自动识别申请人，需手动输入")
            : QStringLiteral("  - 自动识别申请人：") + analysis.applicant_name,
    };
    return lines.join(QLatin1Char('\n'));
}
