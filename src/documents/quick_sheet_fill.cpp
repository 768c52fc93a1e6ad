/*
 * Fills a copy of a spreadsheet form with values from the resident table. find_quick_header picks
 * the header row and name column from the first ten rows. quick_header_column turns each header
 * text into a resident column. quick_fill_sheet reads the active sheet, walks the rows below the
 * header, looks each name up, writes the found values into that row and saves to output_path. The
 * text functions turn the returned QuickSheetFill into chat lines.
 */
#include "documents/quick_sheet_fill.h"

#include "core/database.h"
#include "core/sqlite_db.h"
#include "documents/fill_output.h"
#include "documents/template_fill_fields.h"
#include "office/xlsx_template.h"

#include <QSet>
#include <algorithm>

namespace {
// Column key → header texts that name it, in this order.
const QList<QPair<QString, QStringList>>& quick_aliases() {
    // Order matters twice. An exact header goes to the first key whose list holds it. In the
    // containment pass a later alias replaces an earlier one only when strictly longer, so on
    // equal lengths the first one stays.
    static const QList<QPair<QString, QStringList>> aliases = {
        {QStringLiteral("name"),
         {QStringLiteral("姓名"), QStringLiteral("名字"), QStringLiteral("用户名"),
          QStringLiteral("人员姓名"), QStringLiteral("户主姓名"), QStringLiteral("单位或姓名"),
          QStringLiteral("领款人"), QStringLiteral("收款人"), QStringLiteral("报账人"),
          QStringLiteral("拨款对象"), QStringLiteral("发放对象"), QStringLiteral("受益人")}},
        {QStringLiteral("idcard"),
         {QStringLiteral("身份证号"), QStringLiteral("身份证"), QStringLiteral("证件号"),
          QStringLiteral("身份证号码")}},
        {QStringLiteral("bank_card"),
         {QStringLiteral("银行卡号"), QStringLiteral("银行帐号"), QStringLiteral("帐号"),
          QStringLiteral("银行账号"), QStringLiteral("账号"), QStringLiteral("卡号"),
          QStringLiteral("银行账户"), QStringLiteral("账户"), QStringLiteral("储蓄账号"),
          QStringLiteral("一卡通"), QStringLiteral("社保卡号")}},
        {QStringLiteral("bank_name"),
         {QStringLiteral("开户行"), QStringLiteral("开户银行"), QStringLiteral("开户网点"),
          QStringLiteral("银行"), QStringLiteral("开户行行名")}},
        {QStringLiteral("phone"),
         {QStringLiteral("联系电话"), QStringLiteral("电话"), QStringLiteral("手机号"),
          QStringLiteral("手机"), QStringLiteral("联系方式")}},
        {QStringLiteral("gender"), {QStringLiteral("性别"), QStringLiteral("男女")}},
        {QStringLiteral("birth_date"),
         {QStringLiteral("出生年月"), QStringLiteral("出生日期"), QStringLiteral("生日")}},
        {QStringLiteral("house_no"),
         {QStringLiteral("门牌号"), QStringLiteral("住址"), QStringLiteral("地址"),
          QStringLiteral("家庭住址"), QStringLiteral("居住地址")}},
        {QStringLiteral("relation"),
         {QStringLiteral("与户主关系"), QStringLiteral("关系"), QStringLiteral("户主关系")}},
        {QStringLiteral("family_count"),
         {QStringLiteral("家庭人数"), QStringLiteral("人口数"), QStringLiteral("人数")}},
        {QStringLiteral("grid_worker"),
         {QStringLiteral("网格员"), QStringLiteral("网格管理员"), QStringLiteral("包村干部")}},
    };
    return aliases;
}

// Header texts that make a cell the name column.
const QStringList& name_headers() {
    static const QStringList texts = {
        QStringLiteral("姓名"),     QStringLiteral("名字"),     QStringLiteral("用户名"),
        QStringLiteral("人员姓名"), QStringLiteral("户主姓名"), QStringLiteral("单位或姓名"),
        QStringLiteral("单位及姓名"), QStringLiteral("单位/姓名"), QStringLiteral("姓名或单位"),
        QStringLiteral("领款人"),   QStringLiteral("收款人"),   QStringLiteral("报账人"),
        QStringLiteral("拨款对象"), QStringLiteral("发放对象"), QStringLiteral("受益人")};
    return texts;
}

// Header texts of the other columns a person list usually has.
const QStringList& other_headers() {
    // Matched by containment, so 身份证号码 counts through 身份证; a cell matching several texts, like
    // 银行卡号 through 银行 and 卡号, still adds only 1.
    static const QStringList texts = {
        QStringLiteral("身份证"), QStringLiteral("银行"),   QStringLiteral("电话"),
        QStringLiteral("性别"),   QStringLiteral("地址"),   QStringLiteral("门牌号"),
        QStringLiteral("开户行"), QStringLiteral("卡号"),   QStringLiteral("帐号")};
    return texts;
}

bool contains_any(const QString& text, const QStringList& parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&text](const QString& part) { return text.contains(part); });
}

// Aliases and field names shorter than this match a header only when equal to it, so a
// two-character text like 电话 or 银行 never claims a longer header by containment.
constexpr int MIN_CONTAINED_LENGTH = 3;
constexpr int HEADER_SEARCH_ROWS = 10;
// Consecutive blank name cells that end the person list.
constexpr int EMPTY_NAMES_ENDING_LIST = 3;

// Writes a stored value as it is: numbers as numbers, everything else as text.
bool write_value(XlsxTemplate& book, int sheet, int row, int column, const QVariant& value) {
    // Only the integer and double types become numbers; digits stored as text are written as text,
    // so an ID number held as a string is not turned into a number.
    const int type = value.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double)
        return book.set_number(sheet, row, column, value.toDouble());
    return book.set_text(sheet, row, column, value.toString());
}
}  // namespace

QuickHeader find_quick_header(const QList<QStringList>& rows) {
    for (int r = 0; r < std::min(int(rows.size()), HEADER_SEARCH_ROWS); ++r) {
        int name_column = -1, score = 0;
        const QStringList& cells = rows.at(r);
        // name_column is overwritten by each later name cell, so the rightmost one is kept. score
        // counts cells, not kinds: a row holding 姓名 and 身份证号 scores 2, but so does a row holding
        // just two name cells.
        for (int c = 0; c < cells.size(); ++c) {
            const QString text = cells.at(c).trimmed();
            if (text.isEmpty()) continue;
            if (contains_any(text, name_headers())) {
                name_column = c;
                ++score;
            }
            if (contains_any(text, other_headers())) ++score;
        }
        // The first qualifying row wins; when none does, the default QuickHeader with row -1 is
        // returned.
        if (name_column >= 0 && score >= 2) return {r, name_column};
    }
    return {};
}

QString quick_header_column(const QString& header) {
    const QString h = header.trimmed();
    if (h.isEmpty()) return QString();
    for (const auto& [field, column] : resident_fill_field_map().entries())
        if (h == field) return column;
    for (const auto& [column, aliases] : quick_aliases())
        if (aliases.contains(h)) return column;
    QString best;
    int best_length = 0;
    // After the exact passes, the longest field name of at least three characters that the header
    // contains wins; a hit here ends the search even if a longer alias would also fit.
    for (const auto& [field, column] : resident_fill_field_map().entries())
        if (field.size() >= MIN_CONTAINED_LENGTH && field.size() > best_length &&
            h.contains(field)) {
            best = column;
            best_length = int(field.size());
        }
    if (!best.isEmpty()) return best;
    // Reached only when the field names gave nothing, so best_length is still 0. If the earlier
    // passes find nothing for 开户银行名称, the alias 开户银行 (4 characters) wins: 开户行 is not contained and
    // 银行 is too short.
    for (const auto& [column, aliases] : quick_aliases())
        for (const QString& alias : aliases)
            if (alias.size() >= MIN_CONTAINED_LENGTH && alias.size() > best_length &&
                h.contains(alias)) {
                best = column;
                best_length = int(alias.size());
            }
    return best;
}

QuickSheetFill quick_fill_sheet(const QString& path, const QString& output_path) {
    QuickSheetFill fill;
    // Refuses before reading anything when the output would overwrite the form; the message
    // becomes the error.
    fill.error = output_replaces_template(path, output_path);
    if (!fill.error.isEmpty()) return fill;
    XlsxTemplate book;
    if (!book.open(path, &fill.error)) return fill;
    const int sheet = book.active_sheet();
    const std::optional<TableRows> rows = book.rows(sheet, &fill.error);
    if (!rows) return fill;
    const QuickHeader header = find_quick_header(*rows);
    // No header row: ok stays false with an empty error, which is how callers tell this case apart
    // from a failure.
    if (header.row < 0) return fill;
    fill.header_row = header.row;
    fill.name_column = header.name_column;

    QList<QPair<int, QString>> mapped;  // sheet column → resident column
    const QStringList& header_cells = rows->at(header.row);
    // Header cells that map to no column are left out, so those sheet columns are never written.
    for (int c = 0; c < header_cells.size(); ++c) {
        const QString column = quick_header_column(header_cells.at(c));
        if (!column.isEmpty()) mapped.append({c, column});
    }
    fill.mapped_fields = int(mapped.size());

    try {
        auto conn = open_db();
        // The table's real column names, so mapped keys the resident table lacks are skipped
        // instead of being read from the row.
        const QSet<QString> resident_columns = [&conn] {
            const QStringList columns = table_columns(*conn, QStringLiteral("resident"));
            return QSet<QString>(columns.begin(), columns.end());
        }();
        // Prepared once, then reset and rebound for each name; with duplicate names the lowest id
        // is used.
        DbStatement lookup(
            *conn, QStringLiteral("SELECT * FROM resident WHERE name=? ORDER BY id LIMIT 1"));
        // Counts consecutive blank name cells; any non-blank name resets it, even one that is then
        // skipped as not a person.
        int empty_names = 0;
        for (int r = header.row + 1; r < rows->size(); ++r) {
            const QStringList& cells = rows->at(r);
            const QString name =
                header.name_column < cells.size() ? cells.at(header.name_column).trimmed() : QString();
            if (name.isEmpty()) {
                // Blank, blank, blank ends the walk at the third row; blank, blank, 张三 goes on
                // with the count back at 0.
                if (++empty_names >= EMPTY_NAMES_ENDING_LIST) break;
                continue;
            }
            empty_names = 0;
            if (!is_word_person_name(name)) {
                ++fill.skipped;
                continue;
            }
            lookup.reset();
            lookup.bind_all({name});
            // No match: the name goes into not_found once per row, so a name repeated in the sheet
            // is listed again.
            if (!lookup.step()) {
                fill.not_found << name;
                continue;
            }
            const DbRow resident = lookup.row();
            bool written = false;
            for (const auto& [column, key] : mapped) {
                if (!resident_columns.contains(key)) continue;
                const QVariant value = resident[key];
                // Blank register values are skipped, leaving whatever the form's cell already
                // holds.
                if (value.toString().trimmed().isEmpty()) continue;
                // One failed write ends the fill with the 1-based row and column in the message,
                // and nothing is saved.
                if (!write_value(book, sheet, r, column, value)) {
                    fill.error = QStringLiteral("无法写入第%1行第%2列").arg(r + 1).arg(column + 1);
                    return fill;
                }
                written = true;
            }
            // A found resident whose mapped values are all blank is neither counted as filled nor
            // listed as not found.
            if (written) ++fill.filled;
        }
    } catch (const DbError& e) {
        fill.error = e.text();
        return fill;
    }
    if (!book.save(output_path, &fill.error)) return fill;
    fill.ok = true;
    return fill;
}

QString quick_fill_no_header_text() {
    return QStringLiteral("❌ 模板填充失败：\n未找到表头行或姓名列。\n"
                          "请确保模板中有'姓名'列（支持别名：单位或姓名、领款人等）。");
}

// Turns the 0-based positions into the 1-based numbers a clerk sees.
QString quick_fill_header_text(const QuickSheetFill& fill) {
    return QStringLiteral("✅ 已识别表头在第%1行，姓名列在第%2列")
        .arg(fill.header_row + 1)
        .arg(fill.name_column + 1);
}

QString quick_fill_mapping_text(const QuickSheetFill& fill) {
    return QStringLiteral("✅ 字段匹配完成：%1个字段已匹配").arg(fill.mapped_fields);
}

QString quick_fill_done_text(const QString& file_name, const QuickSheetFill& fill) {
    QStringList lines = {QStringLiteral("✅ 模板填充完成！"), QString(),
                         QStringLiteral("📄 文件：") + file_name,
                         QStringLiteral("📊 表头行：第%1行").arg(fill.header_row + 1),
                         QStringLiteral("✅ 成功填充：%1人").arg(fill.filled)};
    if (!fill.not_found.isEmpty()) {
        // Five names at most, then the total: seven missing names show five names followed by 等7人.
        QString line = QStringLiteral("❌ 未找到：") +
                       fill.not_found.mid(0, 5).join(QStringLiteral(", "));
        if (fill.not_found.size() > 5) line += QStringLiteral("等%1人").arg(fill.not_found.size());
        lines << line;
    }
    if (fill.skipped > 0) lines << QStringLiteral("⏭️ 跳过非数据行：%1行").arg(fill.skipped);
    lines << QString() << QStringLiteral("📥 点击下方按钮下载填充后的文件");
    return lines.join(QLatin1Char('\n'));
}
