// Word forms: person tables across (one person per row) and down (labels beside values), filled
// from the residents by the names they hold, then "{{name}}" placeholders from one record.
#include "documents/fill_output.h"
#include "documents/template_filler.h"

#include "core/database.h"
#include "office/docx_document.h"

#include <QHash>
#include <optional>

namespace {
// Both table layouts key on this label: a table is treated as a person table only when one of its
// cells maps to this field.
const QString NAME_FIELD = QStringLiteral("姓名");

// Residents by name, first row of the name; a database that cannot be read finds nobody.
class ResidentLookup {
public:
    // Every outcome is cached by name, including a miss or a failed query. A name repeated across
    // tables therefore costs one query, and a failing query is not retried for that name. The
    // connection opens on the first lookup and stays open for the lookup's life.
    std::optional<DbRow> find(const QString& name) {
        const auto cached = m_cache.constFind(name);
        if (cached != m_cache.constEnd()) return *cached;
        std::optional<DbRow> row;
        try {
            if (!m_conn) m_conn = open_db();
            row = m_conn->query_one(QStringLiteral("SELECT * FROM resident WHERE name=? LIMIT 1"),
                                    {name});
        } catch (const DbError& e) {
            qWarning("[模板填充] 查询居民失败: %s", qPrintable(e.text()));
        }
        m_cache.insert(name, row);
        return row;
    }

private:
    std::unique_ptr<SqliteConnection> m_conn;
    QHash<QString, std::optional<DbRow>> m_cache;
};

// Works on a single table of doc and holds references only, so the document, field map and lookup
// must outlive it. fill_word tries fill_across first and calls fill_down only when across neither
// filled nor missed anyone.
class TableFiller {
public:
    TableFiller(DocxDocument& doc, int table, const FieldMap& field_map, ResidentLookup& lookup)
        : m_doc(doc), m_table(table), m_map(field_map), m_lookup(lookup) {}

    struct Across {
        int filled = 0;
        QStringList not_found;
    };
    Across fill_across() {
        Across out;
        const int rows = m_doc.row_count(m_table);
        if (rows < 2) return out;
        int header = -1;
        QStringList fields;
        int name_column = -1;
        // Only the first ten rows can be the header. A header needs the name label and at least
        // two recognised cells, the name included. Example: if the cells 序号, 姓名, 性别 map to "", 姓名,
        // 性别, two cells match and that row becomes the header.
        for (int r = 0; r < std::min(rows, 10) && header < 0; ++r) {
            fields = row_fields(r);
            if (fields.contains(NAME_FIELD) && matched(fields) >= 2) {
                header = r;
                // When several cells map to the name, the rightmost one becomes the name column.
                // The others are still never written, because the write loop skips NAME_FIELD.
                name_column = int(fields.lastIndexOf(NAME_FIELD));
            }
        }
        if (header < 0) return out;
        int empty_streak = 0;
        // Three consecutive rows with an empty name cell end the scan. Rows too short to reach the
        // name column are skipped without counting toward that streak.
        for (int r = header + 1; r < rows; ++r) {
            const int columns = m_doc.column_count(m_table, r);
            if (name_column >= columns) continue;
            const QString name = text(r, name_column);
            if (name.isEmpty()) {
                if (++empty_streak >= 3) break;
                continue;
            }
            empty_streak = 0;
            // Cells that do not look like a person's name, such as notes or totals, are skipped
            // without being reported as not found.
            if (!is_word_person_name(name)) continue;
            const std::optional<DbRow> person = m_lookup.find(name);
            if (!person) {
                out.not_found << name;
                continue;
            }
            bool written = false;
            // Only columns inside both the header's width and this row's width are considered. A
            // person counts as filled only when at least one cell was actually written.
            for (int c = 0; c < std::min(int(fields.size()), columns); ++c)
                if (!fields[c].isEmpty() && fields[c] != NAME_FIELD)
                    written = write_if_empty(r, c, *person, fields[c]) || written;
            if (written) ++out.filled;
        }
        return out;
    }

    struct Down {
        bool filled = false;
        QString not_found;
    };
    Down fill_down() {
        Down out;
        const int rows = m_doc.row_count(m_table);
        int width = 0;
        for (int r = 0; r < rows; ++r) width = std::max(width, m_doc.column_count(m_table, r));
        // Only the first five columns are tried as label columns, and labels holds one entry per
        // row (empty where the row is too short). The first column that qualifies settles the
        // table, since every path inside returns; the name is then read from the cell to its
        // right.
        for (int c = 0; c < std::min(width, 5); ++c) {
            QStringList labels;
            for (int r = 0; r < rows; ++r)
                labels << (c < m_doc.column_count(m_table, r) ? word_cell_field(text(r, c), m_map)
                                                                 : QString());
            if (!labels.contains(NAME_FIELD) || matched(labels) < 2) continue;
            const int name_row = int(labels.indexOf(NAME_FIELD));
            const QString name = text(name_row, c + 1);
            // A value beside the name label that is not a person's name ends the table: no other
            // column is tried and nothing is reported.
            if (!is_word_person_name(name)) return out;
            const std::optional<DbRow> person = m_lookup.find(name);
            if (!person) {
                out.not_found = name;
                return out;
            }
            // A row is written only when it has a cell to the right of its label.
            for (int r = 0; r < rows; ++r)
                if (!labels[r].isEmpty() && labels[r] != NAME_FIELD &&
                    c + 1 < m_doc.column_count(m_table, r))
                    out.filled = write_if_empty(r, c + 1, *person, labels[r]) || out.filled;
            return out;
        }
        return out;
    }

private:
    QString text(int row, int column) const {
        return m_doc.cell_text(m_table, row, column).trimmed();
    }
    QStringList row_fields(int row) const {
        QStringList fields;
        const int columns = m_doc.column_count(m_table, row);
        for (int c = 0; c < columns; ++c) fields << word_cell_field(text(row, c), m_map);
        return fields;
    }
    static int matched(const QStringList& fields) {
        return int(std::count_if(fields.begin(), fields.end(),
                                 [](const QString& f) { return !f.isEmpty(); }));
    }
    // A cell that already holds text is the form's own (or filled a moment ago): never replaced.
    bool write_if_empty(int row, int column, const DbRow& person, const QString& field) {
        // The value is read from the person's row through the field's column key.
        if (!text(row, column).isEmpty()) return false;
        const QString value = fill_value_text(person[m_map.column_for(field)]);
        // A value that is blank after trimming leaves the cell as it was and counts as not
        // written.
        if (value.trimmed().isEmpty()) return false;
        return m_doc.set_cell_text(m_table, row, column, value);
    }

    DocxDocument& m_doc;
    const int m_table;
    const FieldMap& m_map;
    ResidentLookup& m_lookup;
};

// The placeholder's value from the record: by system field, else by column key; nullopt when
// the record answers for neither.
std::optional<QString> placeholder_value(const QString& placeholder, const DataRecord& record,
                                         const FieldMap& field_map) {
    // Lookup uses the trimmed name, so " 性别 " finds the field "性别". The replacement in fill_word
    // still searches for the untrimmed "{{ 性别 }}", so the text as written is what gets replaced.
    const QString key = placeholder.trimmed();
    for (const auto& [field, value] : record)
        if (field == key) return fill_value_text(value);
    // Fallback: the placeholder is treated as a column key, and that key's field is read from the
    // record.
    const QString field = field_map.field_for_column(key);
    if (field.isEmpty()) return std::nullopt;
    return fill_value_text(record_value(record, field));
}
}  // namespace

WordFillResult fill_word(const QString& template_path, const QString& output_path,
                         const QStringList& placeholders, const QList<DataRecord>& data,
                         const FieldMap& field_map) {
    WordFillResult result;
    // A non-empty message here stops the fill before the template is opened, with ok left false.
    result.message = output_replaces_template(template_path, output_path);
    if (!result.message.isEmpty()) return result;
    DocxDocument doc;
    QString error;
    if (!doc.open(template_path, &error)) {
        result.message = QStringLiteral("打开失败: %1").arg(error);
        return result;
    }
    ResidentLookup lookup;
    for (int t = 0; t < doc.table_count(); ++t) {
        // Tables without rows are counted as skipped and never passed to TableFiller.
        if (doc.row_count(t) == 0) {
            ++result.tables_skipped;
            continue;
        }
        TableFiller filler(doc, t, field_map, lookup);
        const TableFiller::Across across = filler.fill_across();
        result.persons_across += across.filled;
        result.not_found += across.not_found;
        // Example: a header was found but every listed person already had all cells filled, so
        // filled is 0 and not_found is empty; the same table is then tried as a down layout.
        if (across.filled > 0 || !across.not_found.isEmpty()) continue;
        const TableFiller::Down down = filler.fill_down();
        if (down.filled) ++result.tables_down;
        if (!down.not_found.isEmpty()) result.not_found << down.not_found;
    }
    result.message = QStringLiteral("表格填充完成：横向%1人，纵向%2个")
                         .arg(result.persons_across)
                         .arg(result.tables_down);
    for (const QString& p : placeholders) {
        const std::optional<QString> value =
            data.isEmpty() ? std::nullopt : placeholder_value(p, data.first(), field_map);
        const QString find = QStringLiteral("{{%1}}").arg(p);
        // A placeholder counts as replaced only when a value exists and replace_texts reports at
        // least one replacement; otherwise it is listed as left.
        if (value && doc.replace_texts({{find, *value}}) > 0)
            result.placeholders_replaced << p;
        else
            result.placeholders_left << p;
    }
    if (!data.isEmpty()) {
        result.message += QStringLiteral("，替换占位符%1个").arg(result.placeholders_replaced.size());
        if (!result.placeholders_left.isEmpty())
            result.message += QStringLiteral("，未替换：%1")
                                  .arg(result.placeholders_left.join(QStringLiteral(", ")));
    }
    // A failed save replaces the whole message, which drops the fill counts, and ok stays false.
    if (!doc.save(output_path, &error)) {
        result.message = QStringLiteral("保存失败: %1").arg(error);
        return result;
    }
    result.ok = true;
    return result;
}
