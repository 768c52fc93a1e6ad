// Spreadsheet lists: the header row found by the alias table, then each person's values written
// into the row carrying the person's name, through the template editor (styles, merged cells and
// other sheets stay as they are).
#include "documents/fill_output.h"
#include "documents/template_filler.h"

#include "core/database.h"
#include "office/xlsx_template.h"

#include <QHash>
#include <QSet>

namespace {
const QString NAME_FIELD = QStringLiteral("姓名");

std::optional<TableRows> active_sheet_rows(XlsxTemplate& book, const QString& path,
                                           QString* error) {
    if (!book.open(path, error)) return std::nullopt;
    return book.rows(book.active_sheet(), error);
}

QStringList non_empty_trimmed(const QStringList& cells) {
    QStringList out;
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty()) out << cell.trimmed();
    return out;
}

struct FillColumn {
    int column = 0;  // 0-based in the sheet
    QString key;     // register column
};

// The register's values of the wanted columns for each of `names`, from the first row carrying
// the name. One pass over the table instead of one query per template row: the name column has
// no index, so a query per row would read the whole table each time.
QHash<QString, QStringList> find_people(const QString& table, const QString& name_key,
                                        const QStringList& keys, const QSet<QString>& names) {
    QHash<QString, QStringList> found;
    if (names.isEmpty()) return found;
    try {
        auto conn = open_db();
        const QStringList existing = table_columns(*conn, table);
        if (!existing.contains(name_key)) return found;
        QStringList selected{quote_identifier(name_key)};
        QList<int> position;  // index in the selection per wanted key, -1 when the table lacks it
        for (const QString& key : keys) {
            position << (existing.contains(key) ? int(selected.size()) : -1);
            if (existing.contains(key)) selected << quote_identifier(key);
        }
        QSet<QByteArray> wanted;
        for (const QString& name : names) wanted.insert(name.toUtf8());
        DbStatement select(*conn, QStringLiteral("SELECT %1 FROM %2")
                                      .arg(selected.join(QStringLiteral(", ")),
                                           quote_identifier(table)));
        while (select.step() && found.size() < names.size()) {
            const std::string_view name = select.utf8(0);
            const QByteArray key = QByteArray::fromRawData(name.data(), qsizetype(name.size()));
            if (!wanted.contains(key)) continue;
            const QString text = QString::fromUtf8(key);
            if (found.contains(text)) continue;
            QStringList values;
            for (int p : position) values << (p < 0 ? QString() : fill_value_text(select.value(p)));
            found.insert(text, values);
        }
    } catch (const DbError& e) {
        // The lookups failed: every name counts as not found.
        qWarning("[模板填充] 查询数据失败: %s", qPrintable(e.text()));
        found.clear();
    }
    return found;
}

QString result_message(const SheetFillResult& r) {
    QString text = QStringLiteral("成功填充%1人（表头在第%2行）").arg(r.filled).arg(r.header_row);
    if (!r.not_found.isEmpty()) {
        const int k = int(r.not_found.size());
        text += QStringLiteral("，未找到%1人（%2").arg(k).arg(r.not_found.mid(0, 5).join(QStringLiteral(", ")));
        if (k > 5) text += QStringLiteral("等%1人").arg(k);
        text += QStringLiteral("）");
    }
    if (r.skipped > 0) text += QStringLiteral("，跳过%1行非数据行").arg(r.skipped);
    return text;
}
}  // namespace

QStringList read_excel_headers(const QString& path) {
    XlsxTemplate book;
    const std::optional<TableRows> rows = active_sheet_rows(book, path, nullptr);
    if (!rows || rows->isEmpty()) return {};
    const SheetHeader header = find_sheet_header(*rows);
    return non_empty_trimmed(rows->at(header.row >= 0 ? header.row : 0));
}

SheetFillResult fill_excel(const QString& template_path, const QString& output_path,
                           const FieldMapping& field_mapping, const QString& table,
                           const FieldMap& field_map) {
    SheetFillResult result;
    result.message = output_replaces_template(template_path, output_path);
    if (!result.message.isEmpty()) return result;
    XlsxTemplate book;
    QString error;
    const std::optional<TableRows> rows = active_sheet_rows(book, template_path, &error);
    if (!rows) {
        result.message = QStringLiteral("读取失败: %1").arg(error);
        return result;
    }
    const SheetHeader header = find_sheet_header(*rows);
    if (header.row < 0) {
        result.message = QStringLiteral(
            "未找到表头行，请确保模板前10行内有包含'姓名'列的表头行（支持别名：名字、人员姓名等），"
            "且表头至少包含2个已知字段");
        return result;
    }
    result.header_row = header.row + 1;

    QList<FillColumn> columns;
    const QStringList& header_cells = rows->at(header.row);
    for (int c = 0; c < header_cells.size(); ++c) {
        // The name cell already holds the name the row was found by.
        if (c == header.name_column) continue;
        const QString field = mapped_field(field_mapping, header_cells[c].trimmed());
        const QString key = field.isEmpty() ? QString() : field_map.column_for(field);
        if (!key.isEmpty()) columns.append({c, key});
    }
    QString name_key = field_map.column_for(NAME_FIELD);
    if (name_key.isEmpty()) name_key = QStringLiteral("name");

    // The walk: which rows carry a person. Three empty or non-person rows in a row end it.
    QList<QPair<int, QString>> people;
    int streak = 0;
    for (int r = header.row + 1; r < rows->size(); ++r) {
        const QStringList& cells = rows->at(r);
        const QString name =
            header.name_column < cells.size() ? cells[header.name_column].trimmed() : QString();
        if (name.isEmpty()) {
            ++streak;
        } else if (!is_sheet_person_name(name)) {
            ++result.skipped;
            ++streak;
        } else {
            streak = 0;
            people.append({r, name});
        }
        if (streak >= 3) break;
    }

    QStringList keys;
    for (const FillColumn& column : columns) keys << column.key;
    QSet<QString> names;
    for (const auto& person : people) names.insert(person.second);
    const QHash<QString, QStringList> found = find_people(table, name_key, keys, names);

    for (const auto& [row, name] : people) {
        const auto it = found.constFind(name);
        if (it == found.constEnd()) {
            result.not_found << name;
            continue;
        }
        for (int i = 0; i < columns.size(); ++i) {
            const QString& value = it->at(i);
            if (value.trimmed().isEmpty()) continue;
            if (!book.set_text(book.active_sheet(), row, columns[i].column, value, &error)) {
                result.message = QStringLiteral("写入失败: %1").arg(error);
                return result;
            }
        }
        ++result.filled;
    }
    if (!book.save(output_path, &error)) {
        result.message = QStringLiteral("保存失败: %1").arg(error);
        return result;
    }
    result.ok = true;
    result.message = result_message(result);
    return result;
}
