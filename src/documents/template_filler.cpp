// Registers to fill from, the fields of a template, their matching to system fields and the
// records a Word form takes its placeholders from.
#include "documents/template_filler.h"

#include "core/database.h"
#include "core/module_registry.h"
#include "office/docx_document.h"

#include <QRegularExpression>
#include <QSet>

// Walks MODULES in order and keeps only the first module seen for each table, so two modules
// sharing a table give one register named after the earlier one. Each register's FieldMap pairs
// every column label with its column key, in the module's column order.
QList<FillRegister> get_module_list() {
    QList<FillRegister> out;
    QSet<QString> tables;
    for (const ModuleEntry& module : MODULES) {
        if (tables.contains(module.table)) continue;
        tables.insert(module.table);
        QList<QPair<QString, QString>> entries;
        for (const ModuleColumn& column : module.columns) entries.append({column.label, column.column});
        out.append({QStringLiteral("%1 - %2").arg(module.category, module.name), module.table,
                    module.labels(), FieldMap(entries)});
    }
    return out;
}

// A document that fails to open gives an empty list. Names keep their inner spaces, so "{{ 性别 }}"
// yields " 性别 ", and fill_word later searches for exactly that spelling.
QStringList read_word_placeholders(const QString& path) {
    DocxDocument doc;
    if (!doc.open(path, nullptr)) return {};
    // The lazy "+?" stops at the first closing braces, so "{{a}}{{b}}" gives "a" and "b" rather
    // than one long name. Matching runs on each paragraph's text separately.
    static const QRegularExpression pattern(QStringLiteral("\\{\\{(.+?)\\}\\}"));
    QStringList names;
    for (const QString& paragraph : doc.all_paragraph_texts()) {
        auto it = pattern.globalMatch(paragraph);
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            // The linear check drops duplicates while keeping first-seen order.
            if (!names.contains(name)) names << name;
        }
    }
    return names;
}

namespace {
// Tries five steps in order, and the first hit wins: the trimmed text as an exact label; the
// trimmed, lowercased text as a column key; an alias equal to it; a label of three or more
// characters contained in it; then the longest contained alias. Only aliases of fields this
// register has are considered, and an empty result leaves the template field unmapped.
QString match_field(const QString& f, const QStringList& module_columns, const FieldMap& field_map) {
    // Titles come trimmed from a sheet but not from Word's braces ("{{ 性别 }}").
    if (module_columns.contains(f.trimmed())) return f.trimmed();
    const QString t = f.trimmed().toLower();
    const QString by_key = field_map.field_for_column(t);
    if (!by_key.isEmpty()) return by_key;
    const QList<FieldAliases>& dictionary = field_alias_dictionary();
    for (const FieldAliases& entry : dictionary)
        if (field_map.has_field(entry.field))
            for (const QString& alias : entry.aliases)
                if (alias.toLower() == t) return entry.field;
    // Labels shorter than three characters never match by containment, so a title such as "户主姓名"
    // is not claimed here by the two-character label "姓名".
    for (const QString& field : field_map.fields())
        if (field.size() >= 3 && t.contains(field)) return field;
    QString best;
    qsizetype best_size = 0;
    // Example: if one field has the alias "身份证" (3 characters) and another has "身份证号码" (5), the
    // title "居民身份证号码" contains both and maps to the second. On equal lengths the earlier
    // dictionary entry stays, since only a strictly longer alias replaces best.
    for (const FieldAliases& entry : dictionary) {
        if (!field_map.has_field(entry.field)) continue;
        for (const QString& alias : entry.aliases)
            if (alias.size() >= 3 && t.contains(alias.toLower())) {
                if (alias.size() > best_size) {
                    best = entry.field;
                    best_size = alias.size();
                }
                break;  // the entry's first such alias is its candidate
            }
    }
    return best;
}
}  // namespace

FieldMapping match_fields(const QStringList& template_fields, const QStringList& module_columns,
                          const FieldMap& field_map) {
    FieldMapping out;
    for (const QString& f : template_fields)
        out.append({f, match_field(f, module_columns, field_map)});
    return out;
}

// Returns the first matching pair's system field. The result is empty both when the template field
// is absent and when it is mapped to nothing.
QString mapped_field(const FieldMapping& mapping, const QString& template_field) {
    for (const auto& [field, system_field] : mapping)
        if (field == template_field) return system_field;
    return {};
}

QVariant record_value(const DataRecord& record, const QString& field) {
    for (const auto& [f, value] : record)
        if (f == field) return value;
    return {};
}

// Column and table names go through quote_identifier, while the limit is bound as a parameter.
// Each record still lists every field-map entry in order, including fields whose column was not
// selected.
QList<DataRecord> query_data(const QString& table, const FieldMap& field_map, int limit) {
    QList<DataRecord> out;
    try {
        auto conn = open_db();
        // Only columns the table really has: a register whose table lacks one still gives rows.
        const QStringList existing = table_columns(*conn, table);
        QStringList selected;
        for (const QString& column : field_map.columns())
            if (existing.contains(column) && !selected.contains(column)) selected << column;
        // No column of the field map exists in the table, so the function returns an empty list
        // without querying.
        if (selected.isEmpty()) return out;
        for (QString& column : selected) column = quote_identifier(column);
        const DbRows rows = conn->query(QStringLiteral("SELECT %1 FROM %2 LIMIT ?")
                                            .arg(selected.join(QStringLiteral(", ")),
                                                 quote_identifier(table)),
                                        {limit});
        for (const DbRow& row : rows) {
            DataRecord record;
            for (const auto& [field, column] : field_map.entries()) record.append({field, row[column]});
            out.append(record);
        }
    } catch (const DbError& e) {
        qWarning("[模板填充] 读取数据失败: %s", qPrintable(e.text()));
    }
    return out;
}
