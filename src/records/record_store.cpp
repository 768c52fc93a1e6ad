/*
 * Reads, saves and deletes records of the register tables in SQLite, together with their custom
 * values in custom_data. Each public entry opens its own connection, checks the table through
 * register_columns, and turns exceptions into a status or a message instead of throwing. Saving
 * runs collect_editor_pairs or save_detail_values, then split_values, then write_record inside a
 * DbTransaction, stamping the written row with get_sync_stamp. save_record builds the submitted
 * pairs that submit_saved_record forwards to the master services. Deleting removes rows and their
 * custom values in one transaction before delete requests go to the master. Residents and village
 * groups are also loaded for the pickers.
 */
#include "records/record_store.h"

#include "core/clock.h"
#include "core/column_kinds.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "records/column_layout.h"

namespace {

const QString HOUSE_NO_LABEL = QStringLiteral("门牌号");

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Stored NULL reads as empty text.
QString text_of(const QVariant& value) {
    return value.isNull() ? QStringLiteral("") : value.toString();
}

// Empty inputs are saved as empty text, never as NULL.
QVariant bound_text(const QString& value) {
    // A null QString would bind as SQL NULL; a non-null empty string passes through unchanged.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// The custom value of one record, the latest row winning over a stray duplicate.
QString custom_value(SqliteConnection& conn, const QString& table, qint64 record_id,
                     const QString& key) {
    // With no matching row the scalar is null, and text_of turns that into empty text.
    return text_of(conn.scalar(
        QStringLiteral("SELECT value FROM custom_data WHERE table_name = ? AND record_id = ? AND "
                       "column_key = ? ORDER BY id DESC LIMIT 1"),
        {table, record_id, key}));
}

// Stored values of the link columns of a record (empty text for NULL).
QHash<QString, QString> read_linked_ids(SqliteConnection& conn, const QString& table,
                                        qint64 record_id) {
    QHash<QString, QString> linked;
    // Link columns the table lacks are skipped, so only existing columns become keys. Each link
    // column is read with its own SELECT.
    const QStringList existing = table_columns(conn, table);
    for (const QString& link : link_id_columns(table)) {
        if (!existing.contains(link)) continue;
        linked.insert(link,
                      text_of(conn.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                              .arg(quote_identifier(link), quote_identifier(table)),
                                          {record_id})));
    }
    return linked;
}

// What the editor starts from: the shown values by column key, then the stored link ids.
QHash<QString, QString> editor_values(SqliteConnection& conn, const QString& table,
                                      const QList<ModuleColumn>& columns,
                                      const QVector<QString>& values, qint64 record_id) {
    QHash<QString, QString> edit_data;
    // values is indexed like columns. Columns without a key are skipped, and a later column with
    // the same key overwrites an earlier one.
    for (int i = 0; i < columns.size(); ++i)
        if (!columns.at(i).column.isEmpty()) edit_data.insert(columns.at(i).column, values.at(i));
    // Inserted after the shown values, so when a link column is also a shown column, its stored
    // value wins.
    edit_data.insert(read_linked_ids(conn, table, record_id));
    return edit_data;
}

// Shared by both detail loaders. When an exception is caught, status keeps its default and message
// holds the error. A non-empty failure_prefix also sends the error to the console.
DetailValues load_detail(const QString& table, const QList<ModuleColumn>& columns, qint64 record_id,
                         bool with_custom, const QString& failure_prefix) {
    DetailValues result;
    try {
        auto conn = open_db();
        const auto values = read_record_values(*conn, table, columns, record_id, with_custom);
        if (!values) {
            result.status = ReadStatus::NotFound;
            result.message = QStringLiteral("未找到该记录");
            return result;
        }
        // detail_data holds every column in order, including columns without a key, each paired
        // with its label.
        for (int i = 0; i < columns.size(); ++i)
            result.detail_data << qMakePair(columns.at(i).label, values->at(i));
        result.edit_data = editor_values(*conn, table, columns, *values, record_id);
        result.status = ReadStatus::Ok;
    } catch (const std::exception& e) {
        if (!failure_prefix.isEmpty()) console_print(failure_prefix + error_text(e));
        result.message = error_text(e);
    }
    return result;
}

// Column/value pairs with each column once (first position, last value).
ColumnValues unique_columns(const ColumnValues& pairs) {
    ColumnValues unique;
    QHash<QString, int> position;
    for (const auto& pair : pairs) {
        const auto it = position.constFind(pair.first);
        if (it != position.constEnd()) {
            // Example: (a,1),(b,2),(a,3) becomes (a,3),(b,2), so a keeps its first slot but takes
            // its last value.
            unique[it.value()].second = pair.second;
        } else {
            position.insert(pair.first, int(unique.size()));
            unique << pair;
        }
    }
    return unique;
}

// The columns of a register table; anything else never reaches SQL.
QStringList register_columns(SqliteConnection& conn, const QString& table) {
    if (!is_register_table(table)) throw DbError(QStringLiteral("不是登记表: ") + table);
    const QStringList columns = table_columns(conn, table);
    // A name that passes the register check but has no columns in the database is reported as a
    // missing table.
    if (columns.isEmpty()) throw DbError(QStringLiteral("no such table: ") + table);
    return columns;
}

// Values to save, split by where they are stored.
struct StoredValues {
    ColumnValues real;    // columns of the register table
    ColumnValues custom;  // custom columns, kept in custom_data
};

// Throws for a column the table lacks; the stamp and the id are never taken from the values.
StoredValues split_values(const QString& table, const QStringList& existing,
                          const ColumnValues& pairs) {
    StoredValues values;
    // Duplicates are merged first, so each column is written once with its last value. Custom keys
    // are tested before the existence check because they are not columns of the table.
    for (const auto& pair : unique_columns(pairs)) {
        if (is_custom_key(pair.first)) {
            values.custom << pair;
        } else if (pair.first == QStringLiteral("sync_stamp") ||
                   pair.first == QStringLiteral("id")) {
            // sync_stamp and id are dropped silently rather than rejected; write_record sets the
            // stamp itself.
            continue;
        } else if (!existing.contains(pair.first)) {
            // One unknown column aborts the whole save before anything is written.
            throw DbError(QStringLiteral("表%1没有字段%2").arg(table, pair.first));
        } else {
            values.real << pair;
        }
    }
    return values;
}

// Inserts (no id) or updates the record with its custom values, inside the caller's
// transaction, so that a failing custom value leaves no half-saved record. Returns the id.
qint64 write_record(SqliteConnection& conn, const QString& table, std::optional<qint64> edit_id,
                    const StoredValues& values, const QString& stamp) {
    qint64 record_id = 0;
    if (edit_id) {
        record_id = *edit_id;
        QStringList sets;
        QVariantList params;
        for (const auto& pair : values.real) {
            sets << quote_identifier(pair.first) + QStringLiteral(" = ?");
            params << bound_text(pair.second);
        }
        // The stamp is always set, so an update with no real values is still valid SQL and still
        // detects a missing row.
        sets << QStringLiteral("sync_stamp = ?");
        params << stamp << record_id;
        conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                      .arg(quote_identifier(table), sets.join(QStringLiteral(", "))),
                  params);
        // Zero changed rows means no record has that id. Throwing keeps the caller from committing
        // the transaction.
        if (conn.changes() == 0) throw DbError(QStringLiteral("未找到该记录"));
    } else {
        QStringList names;
        QStringList marks;
        QVariantList params;
        for (const auto& pair : values.real) {
            names << quote_identifier(pair.first);
            marks << QStringLiteral("?");
            params << bound_text(pair.second);
        }
        // sync_stamp is always listed last, so an insert with no real values still creates a row.
        names << QStringLiteral("sync_stamp");
        marks << QStringLiteral("?");
        params << stamp;
        conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quote_identifier(table), names.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", "))),
                  params);
        // The custom values below are attached to this new id.
        record_id = conn.last_insert_id();
    }
    for (const auto& pair : values.custom) {
        // Deleting before inserting leaves exactly one custom_data row per table, record and key,
        // which also removes older duplicates.
        conn.exec(QStringLiteral("DELETE FROM custom_data WHERE table_name = ? AND "
                                 "record_id = ? AND column_key = ?"),
                  {table, record_id, pair.first});
        conn.exec(QStringLiteral("INSERT INTO custom_data (table_name, record_id, "
                                 "column_key, value) VALUES (?, ?, ?, ?)"),
                  {table, record_id, pair.first, bound_text(pair.second)});
    }
    return record_id;
}

}  // namespace

// ---- reading ----

std::optional<QVector<QString>> read_record_values(SqliteConnection& conn, const QString& table,
                                                   const QList<ModuleColumn>& columns,
                                                   qint64 record_id, bool with_custom) {
    const QStringList existing = register_columns(conn, table);
    QStringList selected;
    // Only real columns that exist in the table are selected, each once. A missing column is read
    // as empty text below.
    for (const ModuleColumn& column : columns)
        if (is_real_column(column) && existing.contains(column.column) &&
            !selected.contains(column.column))
            selected << column.column;
    // id is always selected first. This keeps the SELECT valid with no other columns and puts each
    // selected name at index + 1.
    QStringList quoted{QStringLiteral("id")};
    for (const QString& name : selected) quoted << quote_identifier(name);
    const auto row =
        conn.query_one(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                           .arg(quoted.join(QStringLiteral(", ")), quote_identifier(table)),
                       {record_id});
    if (!row) return std::nullopt;

    QVector<QString> values;
    values.reserve(columns.size());
    for (const ModuleColumn& column : columns) {
        // Example: with selected [name, phone], phone has index 1 and is read from row[2].
        const int index = int(selected.indexOf(column.column));
        // Non-real columns read their custom value only when with_custom is set and the column has
        // a key. load_generic_detail passes false, so its custom columns show as empty text.
        if (is_real_column(column))
            values << (index < 0 ? QStringLiteral("") : text_of((*row)[index + 1]));
        else if (with_custom && !column.column.isEmpty())
            values << custom_value(conn, table, record_id, column.column);
        else
            values << QStringLiteral("");
    }
    return values;
}

// Returns only the editor values, plus the value of the column labelled HOUSE_NO_LABEL as
// old_house_no; if several columns carry that label, the last one wins.
EditValues load_edit_values(const QString& table, const QList<ModuleColumn>& columns,
                            qint64 record_id) {
    EditValues result;
    try {
        auto conn = open_db();
        const auto values = read_record_values(*conn, table, columns, record_id);
        if (!values) {
            result.status = ReadStatus::NotFound;
            result.message = QStringLiteral("未找到该记录");
            return result;
        }
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).label == HOUSE_NO_LABEL) result.old_house_no = values->at(i);
        result.edit_data = editor_values(*conn, table, columns, *values, record_id);
        result.status = ReadStatus::Ok;
    } catch (const std::exception& e) {
        result.message = error_text(e);
    }
    return result;
}

// The page detail reads custom values and reports errors only in message. load_generic_detail
// skips custom values and also prints errors to the console.
DetailValues load_detail_values(const QString& table, const QList<ModuleColumn>& columns,
                                qint64 record_id) {
    return load_detail(table, columns, record_id, true, QString());
}

DetailValues load_generic_detail(const QString& table, const QList<ModuleColumn>& columns,
                                 qint64 record_id) {
    return load_detail(table, columns, record_id, false, QStringLiteral("加载详情失败: "));
}

// texts and shown are indexed like columns, and the loop stops at the shorter of columns and
// texts. A text equal to its opening text is skipped, and changed texts are trimmed. With no
// changes, the update still runs and restamps the row.
OpResult save_detail_values(const QString& table, const QList<ModuleColumn>& columns,
                            qint64 record_id, const QStringList& texts, const QStringList& shown) {
    try {
        auto conn = open_db();
        const QStringList existing = register_columns(*conn, table);
        ColumnValues pairs;
        for (int i = 0; i < columns.size() && i < texts.size(); ++i) {
            // A position past the end of shown counts as changed.
            if (i < shown.size() && texts.at(i) == shown.at(i)) continue;
            const QString& key = columns.at(i).column;
            // Custom values are saved too: the detail offers them for editing.
            if ((is_real_column(columns.at(i)) && existing.contains(key)) ||
                (!key.isEmpty() && is_custom_key(key)))
                pairs << qMakePair(key, texts.at(i).trimmed());
        }
        const StoredValues values = split_values(table, existing, pairs);
        DbTransaction transaction(*conn);
        // record_id converts to a filled optional, so this is always an update, never an insert.
        write_record(*conn, table, record_id, values, get_sync_stamp());
        transaction.commit();
        return {true, QStringLiteral("保存成功")};
    } catch (const std::exception& e) {
        return {false, error_text(e)};
    }
}

// ---- the editor ----

ColumnValues collect_editor_pairs(const QString& table, const QList<ModuleColumn>& columns,
                                  const EditorInputs& inputs) {
    ColumnValues pairs;
    // On a new record nothing counts as unchanged. While editing, a value is unchanged only if its
    // key had an initial value equal to it.
    const auto unchanged = [&inputs](const QString& key, const QString& value) {
        return inputs.editing && inputs.initial.contains(key) &&
               inputs.initial.value(key) == value;
    };
    const QString group_column = edited_group_column(table);
    QSet<QString> seen;
    for (const ModuleColumn& column : columns) {
        const QString& key = column.column;
        if (key.isEmpty() || seen.contains(key)) continue;
        seen.insert(key);
        if (key == group_column) continue;  // chosen in the group row instead
        if (column.label == QStringLiteral("赡养抚养扶养人")) {
            // Supporters are saved from supporters_json, not from texts.
            if (!unchanged(key, inputs.supporters_json))
                pairs << qMakePair(key, inputs.supporters_json);
            continue;
        }
        // A household reference writes both the name and its id column whenever either differs
        // from its initial value. A key missing from links yields an empty default link.
        if (column_kind(table, key) == ColumnKind::HouseholdReference) {
            const QString id_column = household_id_column(table, key);
            const ResidentLink& link = inputs.links.value(key);
            if (!unchanged(key, link.name) || !unchanged(id_column, link.id))
                pairs << qMakePair(key, link.name) << qMakePair(id_column, link.id);
            continue;
        }
        // Keys without an entry in texts are left out of the save, not cleared.
        if (!inputs.texts.contains(key)) continue;
        QString value = inputs.texts.value(key);
        // The comparison uses the untrimmed text. Values of choice keys are then kept exactly as
        // given.
        if (unchanged(key, value)) continue;
        if (!inputs.choice_keys.contains(key)) value = value.trimmed();
        // A completion entry "name（ID）" saves the name; any other bracket is the user's own.
        if (column_kind(table, key) == ColumnKind::ResidentName)
            value = inputs.completion_names.value(value, value);
        pairs << qMakePair(key, value);
    }
    if (!group_column.isEmpty()) {
        // An empty group id is saved as "0", and an empty stored value counts as "0". Example:
        // while editing, with the stored value empty and no group chosen, nothing is written;
        // choosing group 3 writes (group_column, "3").
        const QString group_id = inputs.group_id.isEmpty() ? QStringLiteral("0") : inputs.group_id;
        const QString stored = inputs.initial.value(group_column).trimmed();
        const bool same = group_id == stored ||
                          (group_id == QStringLiteral("0") && stored.isEmpty());
        // For a new record, or one whose initial values lack the group column, the group is always
        // written.
        if (!(inputs.editing && inputs.initial.contains(group_column) && same))
            pairs << qMakePair(group_column, group_id);
    }
    return pairs;
}

// Any exception replaces the result with a default one, so a failure carries only the message. On
// success, submitted lists what reached the table: an edit starts with its id and a new record
// ends with its stamp. Custom values are never included.
SaveRecordResult save_record(const QString& table, std::optional<qint64> edit_id,
                             const ColumnValues& pairs) {
    SaveRecordResult result;
    try {
        auto conn = open_db();
        const QStringList existing = register_columns(*conn, table);

        const StoredValues values = split_values(table, existing, pairs);
        const QString stamp = get_sync_stamp();
        DbTransaction transaction(*conn);
        result.record_id = write_record(*conn, table, edit_id, values, stamp);
        transaction.commit();

        if (edit_id) result.submitted << qMakePair(QStringLiteral("id"), QVariant(*edit_id));
        for (const auto& pair : values.real)
            result.submitted << qMakePair(pair.first, QVariant(pair.second));
        if (!edit_id) result.submitted << qMakePair(QStringLiteral("sync_stamp"), QVariant(stamp));
        result.ok = true;
    } catch (const std::exception& e) {
        result = SaveRecordResult{};
        result.message = QStringLiteral("错误：") + error_text(e);
    }
    return result;
}

QString submit_saved_record(MasterServices* services, const QString& table,
                            const SaveRecordResult& saved) {
    if (!saved.ok) return QString();
    // An edit that changed no stored column has nothing for the master.
    if (saved.submitted.size() == 1 && saved.submitted.first().first == QStringLiteral("id"))
        return QString();
    // Only a new record is kept for a later submission: an edit of a master row is taken back
    // by the next pull, as the master wins.
    const bool is_new =
        !saved.submitted.isEmpty() && saved.submitted.first().first != QStringLiteral("id");
    try {
        // With no services, nothing is submitted and nothing is kept unsent.
        if (!services) return QString();
        if (!services->master_connected()) {
            if (is_new) services->keep_unsent(table, {saved.record_id});
            return QString();
        }
        const OpResult sent = services->submit_data_to_master(table, saved.submitted);
        if (sent.ok) return QString();
        if (is_new) services->keep_unsent(table, {saved.record_id});
        return QStringLiteral("数据已保存本地，但同步主账号失败：") + sent.message +
               QStringLiteral("\n数据已标记待同步，下次连接后自动重试");
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[推送主账号] 异常: ") + error_text(e));
        return QString();
    }
}

// Sync is attempted only after a successful local save. sync_warning is empty when the submission
// succeeded, was not needed or was not attempted.
EditorSaveResult save_editor_record(const QString& table, const QList<ModuleColumn>& columns,
                                    std::optional<qint64> edit_id, const EditorInputs& inputs,
                                    MasterServices* services) {
    const SaveRecordResult saved =
        save_record(table, edit_id, collect_editor_pairs(table, columns, inputs));
    EditorSaveResult result;
    result.ok = saved.ok;
    result.message = saved.message;
    result.record_id = saved.record_id;
    if (saved.ok) result.sync_warning = submit_saved_record(services, table, saved);
    return result;
}

// Both log entries name CURRENT_USER and pass the title as the last argument.
void log_record_added(const QString& title) {
    add_log(CURRENT_USER.get(), QStringLiteral("新增"), QStringLiteral("在%1新增记录").arg(title),
            title);
}

void log_record_edited(const QString& title) {
    add_log(CURRENT_USER.get(), QStringLiteral("编辑"), QStringLiteral("在%1编辑记录").arg(title),
            title);
}

// ---- deleting ----

DeleteResult delete_records(const QString& table, const QVector<qint64>& ids) {
    // All deletions share one transaction. An exception skips the commit and resets the result, so
    // a failed call reports no deleted ids or house numbers.
    DeleteResult result;
    try {
        auto conn = open_db();
        const QStringList existing = register_columns(*conn, table);
        const bool has_house_no = existing.contains(QStringLiteral("house_no"));
        // House numbers are collected only for the resident source table, only when it has a
        // house_no column, and empty ones are left out.
        const bool keep_house_nos = table == resident_source_table();
        const QString quoted = quote_identifier(table);
        const QString lookup =
            has_house_no ? QStringLiteral("SELECT id, house_no FROM %1 WHERE id = ?").arg(quoted)
                         : QStringLiteral("SELECT id FROM %1 WHERE id = ?").arg(quoted);
        const QString remove = QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoted);

        DbTransaction transaction(*conn);
        // Ids that are not found are not counted, so deleted can be lower than ids.size().
        for (const qint64 id : ids) {
            const auto row = conn->query_one(lookup, {id});
            if (!row) continue;  // removed meanwhile
            if (keep_house_nos && has_house_no) {
                const QString house_no = text_of((*row)[1]);
                if (!house_no.isEmpty()) result.deleted_house_nos << house_no;
            }
            conn->exec(remove, {id});
            // The change count is only logged; deleted counts every id that was found.
            const int affected = conn->changes();
            debug_log(QStringLiteral("[删除操作] 表=%1, ID=%2, SQL=%3, 影响行数=%4")
                          .arg(table)
                          .arg(id)
                          .arg(remove)
                          .arg(affected));
            // The record's custom values are removed with it.
            conn->exec(
                QStringLiteral("DELETE FROM custom_data WHERE table_name = ? AND record_id = ?"),
                {table, id});
            ++result.deleted;
            result.deleted_ids << id;
        }
        transaction.commit();
        result.ok = true;
        result.message = QStringLiteral("已成功删除 %1 条记录").arg(result.deleted);
    } catch (const std::exception& e) {
        debug_log(QStringLiteral("[删除操作] 表=%1, 删除异常: %2").arg(table, error_text(e)));
        result = DeleteResult{};
        result.message = error_text(e);
    }
    return result;
}

// Sends one delete request per id and counts the failures. Returns text to append to the local
// message, empty when the master is not connected. An exception returns the failure text without a
// count.
QString master_delete_suffix(MasterServices* services, const QString& table,
                             const QVector<qint64>& ids) {
    try {
        if (!master_is_connected(services)) return QString();
        int failed = 0;
        for (const qint64 id : ids)
            if (!services->delete_data_from_master(table, id).ok) ++failed;
        if (failed > 0)
            return QStringLiteral(
                       "\n\n%1条删除请求未提交主账号（本地已删除，下次连接后可手动同步）")
                .arg(failed);
        return QStringLiteral("\n\n删除请求已提交主账号审核，审核通过后主账号数据才会删除");
    } catch (const std::exception& e) {
        return QStringLiteral("\n\n删除同步主账号失败：") + error_text(e);
    }
}

DeleteResult delete_register_records(const QString& title, const QString& table,
                                     const QVector<qint64>& ids, MasterServices* services) {
    // Logging and master requests happen only after a successful local delete, and only the ids
    // actually deleted are sent.
    DeleteResult result = delete_records(table, ids);
    if (!result.ok) return result;
    add_log(CURRENT_USER.get(), QStringLiteral("删除"),
            QStringLiteral("在%1批量删除%2条记录").arg(title).arg(result.deleted), title);
    result.message += master_delete_suffix(services, table, result.deleted_ids);
    return result;
}

// ---- supporters ----

QString read_supporters(const QString& table, qint64 record_id) {
    // Returns empty text when the table has no supporters column, the record is missing or the
    // read fails; a failure is also printed to the console.
    try {
        auto conn = open_db();
        if (!register_columns(*conn, table).contains(QStringLiteral("supporters")))
            return QString();
        return text_of(conn->scalar(
            QStringLiteral("SELECT supporters FROM %1 WHERE id = ?").arg(quote_identifier(table)),
            {record_id}));
    } catch (const std::exception& e) {
        console_print(QStringLiteral("读取赡养抚养扶养人失败: ") + error_text(e));
        return QString();
    }
}

// Writes the JSON as given, with no trimming or empty-text conversion, and restamps the row. A
// missing record returns a failure instead of throwing.
OpResult save_supporters(const QString& table, qint64 record_id, const QString& supporters_json) {
    try {
        auto conn = open_db();
        if (!register_columns(*conn, table).contains(QStringLiteral("supporters")))
            throw DbError(QStringLiteral("表%1没有字段supporters").arg(table));
        conn->exec(QStringLiteral("UPDATE %1 SET supporters = ?, sync_stamp = ? WHERE id = ?")
                       .arg(quote_identifier(table)),
                   {supporters_json, get_sync_stamp(), record_id});
        if (conn->changes() == 0) return {false, QStringLiteral("未找到该记录")};
        return {true, QStringLiteral("赡养抚养扶养人信息已保存")};
    } catch (const std::exception& e) {
        return {false, error_text(e)};
    }
}

// ---- residents for the picker ----

QString resident_age(const QString& birth_date, const QDate& today) {
    // Collects every digit in the text, so separators are ignored, and reads the first eight as
    // year, month and day. Fewer than eight digits or an invalid today gives empty text.
    QVector<int> digits;
    for (const QChar ch : birth_date)
        if (ch.isDigit() && ch.digitValue() >= 0) digits << ch.digitValue();
    if (digits.size() < 8 || !today.isValid()) return QString();
    auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) value = value * 10 + digits.at(i);
        return value;
    };
    const int year = number(0, 4);
    const int month = number(4, 2);
    const int day = number(6, 2);
    int age = today.year() - year;
    // While today's month and day fall before the birthday, the plain year difference is one too
    // high.
    if (today.month() < month || (today.month() == month && today.day() < day)) --age;
    return QString::number(age);
}

QList<QHash<QString, QString>> load_resident_choices(const QDate& today) {
    // The SELECT column order follows FIELDS, so row[i] belongs to FIELDS[i]. Each resident also
    // gets a computed age entry.
    static const QStringList FIELDS{"id",    "name",     "idcard",   "gender",       "birth_date",
                                    "phone", "house_no", "relation", "family_count", "grid_worker"};
    QList<QHash<QString, QString>> residents;
    try {
        auto conn = open_db();
        const DbRows rows = conn->query(QStringLiteral("SELECT %1 FROM resident ORDER BY name")
                                            .arg(FIELDS.join(QStringLiteral(", "))));
        residents.reserve(rows.size());
        for (const DbRow& row : rows) {
            QHash<QString, QString> resident;
            for (int i = 0; i < FIELDS.size(); ++i) resident.insert(FIELDS.at(i), text_of(row[i]));
            resident.insert(QStringLiteral("age"),
                            resident_age(resident.value(QStringLiteral("birth_date")), today));
            residents << resident;
        }
        debug_log(QStringLiteral("[居民选择] 加载居民数据完成，共%1条").arg(residents.size()));
    } catch (const std::exception& e) {
        debug_log(QStringLiteral("[居民选择] 加载居民数据异常: ") + error_text(e));
        // Any error returns an empty list, which also drops residents already read.
        return {};
    }
    return residents;
}

QList<int> filter_resident_choices(const QList<QHash<QString, QString>>& residents,
                                   const QString& text) {
    // Matches the trimmed text case-insensitively as a substring of the name or idcard; empty text
    // matches every resident. Returns indexes into residents, in order.
    const QString needle = text.trimmed().toLower();
    QList<int> rows;
    for (int i = 0; i < residents.size(); ++i) {
        const auto& resident = residents.at(i);
        if (needle.isEmpty() || resident.value(QStringLiteral("name")).toLower().contains(needle) ||
            resident.value(QStringLiteral("idcard")).toLower().contains(needle))
            rows << i;
    }
    return rows;
}

// Groups come ordered by id. On any error the list is empty and the error is printed to the
// console.
QList<QPair<qint64, QString>> load_group_choices() {
    QList<QPair<qint64, QString>> groups;
    try {
        auto conn = open_db();
        for (const DbRow& row :
             conn->query(QStringLiteral("SELECT id, group_name FROM village_groups ORDER BY id")))
            groups << qMakePair(row[0].toLongLong(), text_of(row[1]));
    } catch (const std::exception& e) {
        console_print(QStringLiteral("添加所属组下拉框失败: ") + error_text(e));
        return {};
    }
    return groups;
}
