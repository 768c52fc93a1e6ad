/*
 * Turns each parsed file row into entries of a PreparedBlock. A row blank in every cell is
 * dropped. The template's example row is kept only as an EXAMPLE mark. Otherwise each real
 * column's trimmed cell is appended as UTF-8 and fed to a running TextHash, with a group name
 * replaced by its id, and then the custom cells follow. An ID number cell in exponent form fails
 * the row, with a message in place of its values. The converter also gathers group names missing
 * from the map and ID numbers that check_id_number rejects. Trimming works on the raw bytes so
 * that no cell becomes a QString for it.
 */
#include "records/import_row_converter.h"

#include "core/clock.h"
#include "core/id_number.h"

#include <QRegularExpression>

namespace {

// The code point that starts at `at` and its length in bytes; a byte that starts no whole UTF-8
// sequence counts as one character that is no blank.
char32_t code_point_at(std::string_view text, size_t at, size_t& length) {
    const auto first = static_cast<unsigned char>(text[at]);
    length = 1;
    if (first < 0x80) return first;
    size_t need;
    // A lead byte 110xxxxx, 1110xxxx or 11110xxx announces one, two or three continuation bytes.
    // Any other byte of 0x80 or more gives U+FFFD with length 1.
    if ((first & 0xE0) == 0xC0)
        need = 1;
    else if ((first & 0xF0) == 0xE0)
        need = 2;
    else if ((first & 0xF8) == 0xF0)
        need = 3;
    else
        return 0xFFFD;
    // A sequence cut short by the end of the text also gives U+FFFD, length 1.
    if (at + need >= text.size()) return 0xFFFD;
    // 0x3F >> need keeps the payload bits of the lead byte: five for two bytes, four for three,
    // three for four. Example: C2 A0 gives (0x02 << 6) | 0x20 = U+00A0, which is a space to
    // QChar::isSpace.
    char32_t code = first & (0x3F >> need);
    for (size_t i = 1; i <= need; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    length = need + 1;
    return code;
}

// Where the code point that ends at `end` (exclusive) begins.
size_t code_point_start(std::string_view text, size_t end) {
    // Steps back over at most three continuation bytes (10xxxxxx) from the last byte, so the start
    // found is never more than four bytes before end.
    size_t at = end - 1;
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

bool is_space(char32_t code) {
    return QChar::isSpace(code);
}

// The cell without surrounding blanks, as QString::trimmed gives it.
std::string_view trimmed(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end) {
        // Most cells start and end with a character that is no blank: one byte tells.
        const unsigned char c = static_cast<unsigned char>(text[begin]);
        // Printable ASCII ends the scan at once, without decoding.
        if (c < 0x80 && c > ' ') break;
        size_t length;
        if (!is_space(code_point_at(text, begin, length))) break;
        begin += length;
    }
    while (end > begin) {
        const unsigned char c = static_cast<unsigned char>(text[end - 1]);
        if (c < 0x80 && c > ' ') break;
        const size_t start = code_point_start(text, end);
        size_t length;
        // A trailing sequence that would start before begin stops the scan, so the two ends never
        // cross.
        if (start < begin || !is_space(code_point_at(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view cell_at(const TextRow& row, int position) {
    return trimmed(row.cell(position));
}

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QByteArray raw_key(std::string_view text) {
    // Wraps the bytes without copying, for lookups only; it must not outlive the cell's text.
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

// An ID number typed into a workbook as a number comes back as "1.1010119900101123e+17": its
// last digits are gone, so the row is refused instead of stored wrong.
bool looks_like_number_cell(std::string_view text) {
    // A cell with no 'e' skips the expression. "12e+5" matches; "12e5" and "1.e+5" do not.
    if (text.find('e') == std::string_view::npos) return false;
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d+)?e\\+\\d+$"));
    return pattern.match(to_qstring(text)).hasMatch();
}

// The template's example row, which an import skips.
bool is_example_row(const TextRow& row) {
    // Only the first cell is tested, untrimmed, and it must hold both markers.
    const std::string_view first = row.cell(0);
    return first.find("示例") != std::string_view::npos &&
           first.find("请删除") != std::string_view::npos;
}

void append_value(PreparedBlock& block, std::string_view value) {
    block.bytes.append(value);
    // Each value's end offset is recorded, so a value lies between the previous end and its own.
    block.ends.push_back(uint32_t(block.bytes.size()));
}

}  // namespace

bool is_blank_row(const TextRow& row) {
    // A row with no cells counts as blank.
    for (int i = 0; i < row.size(); ++i)
        if (!trimmed(row.cell(i)).empty()) return false;
    return true;
}

ImportRowConverter::ImportRowConverter(const ImportPlan& plan,
                                       const QHash<QString, QString>& group_ids)
    : m_plan(plan),
      m_group_index(group_ids.isEmpty() ? -1 : plan.group_by_name()),
      m_today(now_local().date()) {
    // The names are turned into UTF-8 once, so each cell is looked up as bytes.
    for (auto it = group_ids.cbegin(); it != group_ids.cend(); ++it)
        m_group_ids.insert(it.key().toUtf8(), it.value().toUtf8());
}

void ImportRowConverter::note_group(int row_number, std::string_view name) {
    // "0" and "未设置" are how an export writes "no group": nothing was lost there.
    if (name.empty() || name == "0" || name == "未设置" || m_group_ids.contains(raw_key(name)))
        return;
    // The key is copied because name points into the row, which does not outlive this call.
    const QByteArray key(name.data(), qsizetype(name.size()));
    // Each distinct unknown name gets one UnknownGroup, found again through m_unknown_at by its
    // index. A name seen on rows 4 and 9 gives one entry with rows [4, 9].
    auto at = m_unknown_at.constFind(key);
    if (at == m_unknown_at.cend()) {
        at = m_unknown_at.insert(key, int(m_unknown.size()));
        m_unknown << UnknownGroup{to_qstring(name), {}};
    }
    m_unknown[*at].rows << row_number;
}

void ImportRowConverter::note_id_number(int row_number, const ImportColumn& column,
                                        std::string_view value) {
    const IdNumberCheck check = check_id_number(to_qstring(value), m_today);
    // Advice only: the value is appended unchanged either way.
    if (!check.valid)
        m_id_warnings << QStringLiteral("第%1行：%2可能有误：%3")
                             .arg(row_number)
                             .arg(column.header, check.reason);
}

bool ImportRowConverter::convert(int row_number, const TextRow& row, PreparedBlock& block) {
    // A blank row appends nothing at all, not even a row record.
    if (is_blank_row(row)) return false;
    PreparedBlock::Row prepared;
    prepared.number = row_number;
    if (is_example_row(row)) {
        prepared.kind = PreparedBlock::EXAMPLE;
        block.rows.push_back(prepared);
        return true;
    }
    // The name is noted from the trimmed cell before the loop below replaces it with an id.
    if (m_group_index >= 0)
        note_group(row_number, cell_at(row, m_plan.real.at(m_group_index).position));
    // first_end and bytes_before mark where this row's data starts, so a failing cell can undo the
    // columns already appended.
    prepared.first_end = uint32_t(block.ends.size());
    const size_t bytes_before = block.bytes.size();
    TextHash hash;
    const int column_count = int(m_plan.real.size());
    for (int i = 0; i < column_count; ++i) {
        const ImportColumn& column = m_plan.real.at(i);
        std::string_view value = cell_at(row, column.position);
        if (i == m_group_index) {
            const auto id = m_group_ids.constFind(raw_key(value));
            // A name missing from the map is stored as "0", the same form an export writes for no
            // group.
            value = id == m_group_ids.cend()
                        ? std::string_view("0")
                        : std::string_view(id->constData(), size_t(id->size()));
        } else if (column.id_number && looks_like_number_cell(value)) {
            // The values of earlier columns are taken back, so a FAILED row holds just one value,
            // the message, and carries no hash.
            block.ends.resize(prepared.first_end);
            block.bytes.resize(bytes_before);
            prepared.kind = PreparedBlock::FAILED;
            append_value(block,
                         QStringLiteral("%1“%2”是数字格式，末尾数字已丢失，请将该列设为文本格式后"
                                        "重新填写")
                             .arg(column.header, to_qstring(value))
                             .toStdString());
            block.rows.push_back(prepared);
            return true;
        }
        if (column.id_number && !value.empty()) note_id_number(row_number, column, value);
        const size_t begin = block.bytes.size();
        append_value(block, value);
        // Only the real values are hashed; the custom values appended after the loop are not part
        // of the hash.
        hash.add(block.bytes.data() + begin, int(block.bytes.size() - begin));
    }
    prepared.kind = PreparedBlock::VALUES;
    prepared.hash = hash.value();
    for (const ImportColumn& column : m_plan.custom)
        append_value(block, cell_at(row, column.position));
    block.rows.push_back(prepared);
    return true;
}
