/*
 * Loads and saves the fields of a resident's detail page. Loading reads the resident row, then
 * walks the user's saved column layout followed by any registry columns the layout did not name,
 * so each column appears at most once; custom columns are read from custom_data. Saving sends the
 * ordinary columns to save_detail_values in one call. Only if that succeeds does it write each
 * changed custom value, each on its own connection. The search and lookup helpers query the
 * resident table directly.
 */
#include "residents/resident_detail_data.h"

#include "core/console.h"
#include "core/database.h"
#include "core/module_registry.h"
#include "records/column_layout.h"
#include "records/record_store.h"

namespace {
const QString RESIDENT = QStringLiteral("resident");
const QString GROUP_ID = QStringLiteral("group_id");

// Null when MODULES has no resident entry; the loader then returns an empty field list.
const ModuleEntry* resident_entry() {
    for (const ModuleEntry& entry : MODULES)
        if (entry.table == RESIDENT) return &entry;
    return nullptr;
}

QString text_of(const QVariant& value) {
    // NULL becomes an empty string rather than a null QString, so an edited empty text compares
    // equal to it.
    return value.isNull() ? QStringLiteral("") : value.toString();
}

QString custom_text(SqliteConnection& conn, qint64 resident_id, const QString& key) {
    // If a key was stored more than once, the value with the highest id wins. No row gives an
    // empty string.
    return text_of(conn.scalar(
        QStringLiteral("SELECT value FROM custom_data WHERE table_name = ? AND record_id = ? AND "
                       "column_key = ? ORDER BY id DESC LIMIT 1"),
        {RESIDENT, resident_id, key}));
}
}  // namespace

std::optional<QList<ResidentDetailField>> load_resident_detail_fields(SqliteConnection& conn,
                                                                      const QString& user_name,
                                                                      qint64 resident_id) {
    const auto row =
        conn.query_one(QStringLiteral("SELECT * FROM resident WHERE id = ?"), {resident_id});
    // nullopt only for a missing resident. An existing resident with no registry entry gives an
    // empty list instead.
    if (!row) return std::nullopt;
    QList<ResidentDetailField> fields;
    const ModuleEntry* entry = resident_entry();
    if (!entry) return fields;
    const QStringList registry_columns = entry->column_names();
    auto stored_value = [&](const QString& column) { return text_of((*row)[column]); };

    QSet<QString> named;
    // The saved layout comes first and keeps its order.
    for (const ColumnEntry& stored : load_column_config(user_name, RESIDENT)) {
        ResidentDetailField field;
        // Example: a stored key "phone" without a display name is labelled "phone".
        field.label = stored.display_name.isEmpty() ? stored.column_key : stored.display_name;
        named.insert(stored.column_key);
        // A field is custom either by the stored flag or by the form of its key, as judged by
        // is_custom_key.
        if (stored.is_custom || is_custom_key(stored.column_key)) {
            field.column = stored.column_key;
            field.is_custom = true;
            field.value = custom_text(conn, resident_id, stored.column_key);
        } else if (registry_columns.contains(stored.column_key)) {
            field.column = stored.column_key;
            field.value = stored_value(field.column);
        } else {
            // A key the registry no longer has: the column whose default label is the label.
            // That column is then shown here only: listed again at the end, its second box
            // would overwrite an edit made in this one.
            field.column = entry->column_for(field.label);
            if (!field.column.isEmpty() && !named.contains(field.column)) {
                field.value = stored_value(field.column);
                named.insert(field.column);
            } else {
                // With no usable column, the field keeps its label but has an empty column and
                // value, and save_resident_detail skips it.
                field.column.clear();
            }
        }
        fields << field;
    }
    // Registry columns that the layout never named are appended in registry order, with their
    // default labels.
    for (const ModuleColumn& column : entry->columns) {
        if (named.contains(column.column)) continue;
        fields << ResidentDetailField{column.label, column.column, false,
                                      stored_value(column.column)};
    }
    return fields;
}

ResidentDetailSave save_resident_detail(qint64 resident_id,
                                        const QList<ResidentDetailField>& fields,
                                        const QStringList& texts, const QString& group_id) {
    ResidentDetailSave result;
    QList<ModuleColumn> business;
    QStringList business_texts;
    QStringList business_shown;
    // fields and texts are paired by index; extra entries on either side are ignored.
    for (int i = 0; i < fields.size() && i < texts.size(); ++i) {
        const ResidentDetailField& field = fields.at(i);
        if (field.is_custom || field.column.isEmpty()) continue;
        business << ModuleColumn{field.label, field.column};
        // group_id is taken from the argument rather than the edited text, and becomes "0" when
        // the argument is empty.
        business_texts << (field.column == GROUP_ID
                               ? (group_id.isEmpty() ? QStringLiteral("0") : group_id)
                               : texts.at(i));
        business_shown << field.value;
    }
    const OpResult saved =
        save_detail_values(RESIDENT, business, resident_id, business_texts, business_shown);
    result.ok = saved.ok;
    result.message = saved.message;
    // When the main save fails, every custom write is skipped, so custom values never change after
    // a failed save.
    if (!saved.ok) return result;
    for (int i = 0; i < fields.size() && i < texts.size(); ++i) {
        const ResidentDetailField& field = fields.at(i);
        // Unchanged custom values are not written. The comparison uses the untrimmed text, but the
        // value stored is trimmed.
        if (!field.is_custom || texts.at(i) == field.value) continue;
        // Each custom column gets its own connection. A failure is counted and printed, and the
        // remaining columns are still written.
        try {
            auto conn = open_db();
            replace_custom_value(*conn, RESIDENT, resident_id, field.column, texts.at(i).trimmed());
        } catch (const std::exception& e) {
            ++result.custom_failures;
            console_print(QStringLiteral("[详情页] 保存自定义列失败: ") +
                          QString::fromUtf8(e.what()));
        }
    }
    return result;
}

void replace_custom_value(SqliteConnection& conn, const QString& table, qint64 record_id,
                          const QString& key, const QString& value) {
    // Delete then insert in one transaction, so the key ends with exactly one row for this record
    // even if several existed before.
    DbTransaction transaction(conn);
    conn.exec(QStringLiteral("DELETE FROM custom_data WHERE table_name = ? AND record_id = ? AND "
                             "column_key = ?"),
              {table, record_id, key});
    conn.exec(QStringLiteral("INSERT INTO custom_data (table_name, record_id, column_key, value) "
                             "VALUES (?, ?, ?, ?)"),
              {table, record_id, key, value.isNull() ? QStringLiteral("") : value});
    transaction.commit();
}

QList<ResidentHit> search_residents_by_name(SqliteConnection& conn, const QString& keyword,
                                            int limit) {
    QList<ResidentHit> hits;
    const DbRows rows = conn.query(
        QStringLiteral("SELECT id, name, idcard, gender, house_no FROM resident WHERE name LIKE ? "
                       "ORDER BY name LIMIT ?"),
        {QLatin1Char('%') + keyword + QLatin1Char('%'), limit});
    for (const DbRow& row : rows)
        hits << ResidentHit{row[0].toLongLong(), text_of(row[1]), text_of(row[2]), text_of(row[3]),
                            text_of(row[4])};
    return hits;
}

std::optional<qint64> find_resident_by_idcard(SqliteConnection& conn, const QString& idcard) {
    const auto row = conn.query_one(
        QStringLiteral("SELECT id FROM resident WHERE idcard = ? ORDER BY id LIMIT 1"), {idcard});
    if (!row) return std::nullopt;
    return (*row)[0].toLongLong();
}

QString resident_house_no(SqliteConnection& conn, qint64 resident_id) {
    // A missing resident and a NULL house_no both give an empty string.
    return text_of(conn.scalar(QStringLiteral("SELECT house_no FROM resident WHERE id = ?"),
                               {resident_id}))
        .trimmed();
}
