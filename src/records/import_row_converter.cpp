#include "records/import_row_converter.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The cell without surrounding blanks; most cells have none and are shared, not copied.
QString cell_at(const QStringList& row, int position) {
    if (position >= row.size()) return QString();
    const QString& cell = row.at(position);
    if (cell.isEmpty() || (!cell.front().isSpace() && !cell.back().isSpace())) return cell;
    return cell.trimmed();
}

// An ID number typed into a workbook as a number comes back as "1.1010119900101123e+17": its
// last digits are gone, so the row is refused instead of stored wrong.
bool looks_like_number_cell(const QString& text) {
    if (!text.contains(QLatin1Char('e'))) return false;
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d+)?e\\+\\d+$"));
    return pattern.match(text).hasMatch();
}

// The template's example row, which an import skips.
bool is_example_row(const QStringList& row) {
    const QString first = row.isEmpty() ? QString() : row.first();
    return first.contains(QStringLiteral("示例")) && first.contains(QStringLiteral("请删除"));
}

}  // namespace

bool is_blank_row(const QStringList& row) {
    for (const QString& cell : row)
        for (const QChar ch : cell)
            if (!ch.isSpace()) return false;
    return true;
}

QList<UnknownGroup> unknown_groups(const TableRows& rows, const ImportPlan& plan,
                                   const QHash<QString, QString>& group_ids) {
    QList<UnknownGroup> unknown;
    const int group_index = plan.group_by_name();
    if (group_index < 0 || group_ids.isEmpty()) return unknown;
    const int position = plan.real.at(group_index).position;
    QHash<QString, int> at;
    for (int index = 1; index < rows.size(); ++index) {
        const QStringList& row = rows.at(index);
        if (is_blank_row(row) || is_example_row(row)) continue;
        const QString name = cell_at(row, position);
        // "0" and "未设置" are how an export writes "no group": nothing was lost there.
        if (name.isEmpty() || name == QLatin1String("0") || name == QStringLiteral("未设置") ||
            group_ids.contains(name))
            continue;
        if (!at.contains(name)) {
            at.insert(name, int(unknown.size()));
            unknown << UnknownGroup{name, {}};
        }
        unknown[at.value(name)].rows << index + 1;
    }
    return unknown;
}

ImportRowConverter::ImportRowConverter(const ImportPlan& plan, QHash<QString, QString> group_ids)
    : m_plan(plan),
      m_group_ids(std::move(group_ids)),
      m_group_index(m_group_ids.isEmpty() ? -1 : plan.group_by_name()) {}

void ImportRowConverter::convert(const QStringList& row, PreparedBlock& block) {
    PreparedBlock::Row prepared;
    if (is_blank_row(row)) {
        block.rows.push_back(prepared);
        return;
    }
    if (is_example_row(row)) {
        prepared.kind = PreparedBlock::EXAMPLE;
        block.rows.push_back(prepared);
        return;
    }
    prepared.first_end = block.ends.size();
    TextHash hash;
    const int column_count = int(m_plan.real.size());
    for (int i = 0; i < column_count; ++i) {
        const ImportColumn& column = m_plan.real.at(i);
        QString value = cell_at(row, column.position);
        if (i == m_group_index) {
            value = m_group_ids.value(value, QStringLiteral("0"));
        } else if (column.id_number && looks_like_number_cell(value)) {
            block.ends.resize(prepared.first_end);
            block.used = prepared.first_end == 0 ? 0 : block.ends.back();
            prepared.kind = PreparedBlock::FAILED;
            block.failures << QStringLiteral(
                                  "%1“%2”是数字格式，末尾数字已丢失，请将该列设为文本格式后"
                                  "重新填写")
                                  .arg(column.header, value);
            block.rows.push_back(prepared);
            return;
        }
        const size_t begin = block.used;
        const size_t need = begin + size_t(value.size()) * 3;
        if (need > block.bytes.size()) block.bytes.resize(std::max(need, block.bytes.size() * 2));
        char* end = m_encoder.appendToBuffer(block.bytes.data() + begin, value);
        block.used = size_t(end - block.bytes.data());
        block.ends.push_back(block.used);
        hash.add(block.bytes.data() + begin, int(block.used - begin));
    }
    prepared.kind = PreparedBlock::VALUES;
    prepared.hash = hash.value();
    if (!m_plan.custom.isEmpty()) {
        QList<QPair<QByteArray, QByteArray>> customs;
        for (const ImportColumn& column : m_plan.custom) {
            const QString value = cell_at(row, column.position);
            if (!value.isEmpty()) customs.append({column.key.toUtf8(), value.toUtf8()});
        }
        block.customs << customs;
    }
    block.rows.push_back(prepared);
}
