/*
 * Stores each user's column layout for each table in column_config and merges it with the module's
 * default columns and the table's actual fields. load, save and reset read and rewrite one user's
 * rows for a table; effective_columns turns the stored rows into the columns shown, and
 * header_entries builds the full list the header dialog edits, with hidden and missing columns
 * appended. apply_header_settings either resets to the defaults or saves the dialog's list and
 * recomputes the layout. Custom columns are keys with CUSTOM_KEY_PREFIX that no table has, so
 * key_usable keeps them whatever fields the table has.
 */
#include "records/column_layout.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"

#include <QHash>
#include <algorithm>

namespace {

// Reverse of the default label map: column key -> label (non-empty keys only).
QHash<QString, QString> default_labels(const QList<ModuleColumn>& defaults) {
    QHash<QString, QString> labels;
    for (const ModuleColumn& column : defaults)
        if (!column.column.isEmpty()) labels.insert(column.column, column.label);
    return labels;
}

// A stored key the page can use: a custom key, or a column the table still has.
bool key_usable(const QString& key, const QSet<QString>& existing) {
    if (key.isEmpty()) return false;
    if (is_custom_key(key)) return true;
    // An empty set means the table's fields were not read (columns_of failed or found none), so
    // every stored key is accepted rather than hiding every column.
    return existing.isEmpty() || existing.contains(key);
}

QStringList columns_of(const QString& table_name) {
    try {
        auto conn = open_db();
        return table_columns(*conn, table_name);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("读取表字段失败: ") + QString::fromUtf8(e.what()));
        // Errors give an empty list, which key_usable treats as accepting any key.
        return {};
    }
}

}  // namespace

bool is_custom_key(const QString& key) {
    return key.startsWith(CUSTOM_KEY_PREFIX);
}

bool is_register_table(const QString& table) {
    // The registry table set is built once, on the first call, and then reused.
    static const QSet<QString> tables = [] {
        const QStringList names = registry_tables();
        return QSet<QString>(names.begin(), names.end());
    }();
    return tables.contains(table);
}

bool is_real_column(const ModuleColumn& column) {
    return !column.column.isEmpty() && !is_custom_key(column.column);
}

QList<ColumnEntry> load_column_config(const QString& user_name, const QString& table_name) {
    QList<ColumnEntry> entries;
    try {
        auto conn = open_db();
        // Databases from before custom columns were flagged lack is_custom.
        const bool has_flag =
            column_exists(*conn, QStringLiteral("column_config"), QStringLiteral("is_custom"));
        // When the flag column is missing, NULL fills its place so each row still has five fields,
        // and is_custom comes from the key prefix instead.
        const DbRows rows =
            conn->query(QStringLiteral("SELECT column_key, display_name, order_index, visible, %1 "
                                       "FROM column_config WHERE user_name = ? AND table_name = ? "
                                       "ORDER BY order_index, id")
                            .arg(has_flag ? QStringLiteral("is_custom") : QStringLiteral("NULL")),
                        {user_name, table_name});
        for (const DbRow& row : rows) {
            ColumnEntry entry;
            entry.column_key = row.text(0);
            entry.display_name = row.text(1);
            // A NULL order_index reads as 0, and a NULL visible reads as hidden.
            entry.order_index = row[2].isNull() ? 0 : row[2].toInt();
            entry.visible = !row[3].isNull() && row[3].toInt() != 0;
            entry.is_custom = has_flag ? (!row[4].isNull() && row[4].toInt() != 0)
                                       : is_custom_key(entry.column_key);
            entries << entry;
        }
    } catch (const std::exception& e) {
        console_print(QStringLiteral("加载表头配置失败: ") + QString::fromUtf8(e.what()));
        // A failed read returns an empty list, which callers treat as no stored layout.
        return {};
    }
    return entries;
}

bool save_column_config(const QString& user_name, const QString& table_name,
                        const QList<ColumnEntry>& config_list) {
    try {
        auto conn = open_db();
        const bool has_flag =
            column_exists(*conn, QStringLiteral("column_config"), QStringLiteral("is_custom"));
        // The delete and every insert share one transaction; commit is reached only after all
        // inserts have run without throwing.
        DbTransaction transaction(*conn);
        conn->exec(
            QStringLiteral("DELETE FROM column_config WHERE user_name = ? AND table_name = ?"),
            {user_name, table_name});
        DbStatement insert(
            *conn, has_flag ? QStringLiteral("INSERT OR REPLACE INTO column_config (user_name, "
                                             "table_name, column_key, display_name, order_index, "
                                             "visible, is_custom) VALUES (?, ?, ?, ?, ?, ?, ?)")
                            : QStringLiteral("INSERT OR REPLACE INTO column_config (user_name, "
                                             "table_name, column_key, display_name, order_index, "
                                             "visible) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < config_list.size(); ++i) {
            const ColumnEntry& entry = config_list.at(i);
            QVariantList params{
                user_name,
                table_name,
                entry.column_key,
                entry.display_name.isNull() ? QStringLiteral("") : entry.display_name,
                entry.order_index.value_or(i),
                entry.visible ? 1 : 0};
            if (has_flag) params << (entry.is_custom ? 1 : 0);
            // One prepared statement is reset and rebound for each row.
            insert.reset();
            insert.bind_all(params);
            insert.step();
        }
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("保存表头配置失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool reset_column_config(const QString& user_name, const QString& table_name) {
    try {
        auto conn = open_db();
        conn->exec(
            QStringLiteral("DELETE FROM column_config WHERE user_name = ? AND table_name = ?"),
            {user_name, table_name});
        return true;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("恢复表头默认失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

QList<ModuleColumn> effective_columns(const QList<ColumnEntry>& stored,
                                      const QList<ModuleColumn>& defaults,
                                      const QList<ModuleColumn>& current,
                                      const QStringList& table_columns) {
    // With no stored rows, the caller's current columns stand unchanged.
    if (stored.isEmpty()) return current;
    const QSet<QString> existing(table_columns.begin(), table_columns.end());
    const QHash<QString, QString> labels = default_labels(defaults);

    QList<ColumnEntry> visible;
    QSet<QString> has_entry;
    for (const ColumnEntry& entry : stored) {
        // Keys of fields the table no longer has are skipped entirely, so they neither show nor
        // count as having an entry.
        if (!key_usable(entry.column_key, existing)) continue;
        has_entry.insert(entry.column_key);
        if (entry.visible) visible << entry;
    }
    // stable_sort keeps the query's order (order_index, then id) among equal indices; a missing
    // index sorts as 0, which puts it first.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const ColumnEntry& a, const ColumnEntry& b) {
                         return a.order_index.value_or(0) < b.order_index.value_or(0);
                     });

    QList<ModuleColumn> result;
    for (const ColumnEntry& entry : visible) {
        QString label = entry.display_name;
        // Label fallback: the stored name, then the default label for that key, then the key
        // itself.
        if (label.isEmpty()) label = labels.value(entry.column_key);
        if (label.isEmpty()) label = entry.column_key;
        result << ModuleColumn{label, entry.column_key};
    }
    // System columns missing from the stored layout are shown at the end.
    for (const ModuleColumn& column : defaults)
        if (!column.column.isEmpty() && !has_entry.contains(column.column)) result << column;
    // If nothing remains (e.g. every stored row is hidden and every default has a stored row), the
    // current columns are used rather than an empty table.
    return result.isEmpty() ? current : result;
}

QList<ModuleColumn> apply_column_layout(const QString& user_name, const QString& table_name,
                                        const QList<ModuleColumn>& defaults,
                                        const QList<ModuleColumn>& current) {
    const QList<ColumnEntry> stored = load_column_config(user_name, table_name);
    // Skips the schema read when no layout is stored.
    if (stored.isEmpty()) return current;
    return effective_columns(stored, defaults, current, columns_of(table_name));
}

QList<ColumnEntry> header_entries(const QList<ModuleColumn>& current,
                                  const QList<ColumnEntry>& stored,
                                  const QList<ModuleColumn>& defaults,
                                  const QStringList& table_columns) {
    const QSet<QString> existing(table_columns.begin(), table_columns.end());
    const QHash<QString, QString> labels = default_labels(defaults);
    QHash<QString, int> stored_position;
    // Only the first stored row for a key gives its position.
    for (const ColumnEntry& entry : stored)
        if (!stored_position.contains(entry.column_key))
            stored_position.insert(entry.column_key, entry.order_index.value_or(0));

    QList<ColumnEntry> entries;
    QSet<QString> listed;
    // Current columns come first, all visible, each with the stored position of its key or 0.
    for (const ModuleColumn& column : current) {
        ColumnEntry entry;
        entry.column_key = column.column;
        entry.display_name = column.label;
        entry.visible = true;
        entry.is_custom = is_custom_key(column.column);
        entry.order_index = stored_position.value(column.column, 0);
        entries << entry;
        listed.insert(column.column);
    }
    // Next come stored keys that are not currently shown, as hidden entries, still filtered by
    // key_usable.
    for (const ColumnEntry& stored_entry : stored) {
        if (listed.contains(stored_entry.column_key)) continue;
        if (!key_usable(stored_entry.column_key, existing)) continue;
        ColumnEntry entry = stored_entry;
        if (entry.display_name.isEmpty()) entry.display_name = labels.value(entry.column_key);
        if (entry.display_name.isEmpty()) entry.display_name = entry.column_key;
        entry.visible = false;
        entry.is_custom = stored_entry.is_custom || is_custom_key(entry.column_key);
        entry.order_index = stored_entry.order_index.value_or(0);
        entries << entry;
        listed.insert(entry.column_key);
    }
    // Last come defaults found in neither list, so a newly added system column still appears in
    // the dialog.
    for (const ModuleColumn& column : defaults) {
        if (column.column.isEmpty() || listed.contains(column.column)) continue;
        entries << ColumnEntry{column.column, column.label, true, false, 0};
        listed.insert(column.column);
    }
    return entries;
}

QList<ColumnEntry> load_header_entries(const QString& user_name, const QString& table_name,
                                       const QList<ModuleColumn>& defaults,
                                       const QList<ModuleColumn>& current) {
    return header_entries(current, load_column_config(user_name, table_name), defaults,
                          columns_of(table_name));
}

QString duplicate_visible_label(const QList<ColumnEntry>& entries) {
    QSet<QString> seen;
    for (const ColumnEntry& entry : entries) {
        if (!entry.visible) continue;
        // A blank display name falls back to the key; the first repeated label among visible
        // entries is returned, and an empty string when none repeats.
        const QString label =
            entry.display_name.trimmed().isEmpty() ? entry.column_key : entry.display_name.trimmed();
        if (seen.contains(label)) return label;
        seen.insert(label);
    }
    return QString();
}

QString unique_custom_key(qint64 unix_seconds, const QSet<QString>& taken) {
    const QString base = CUSTOM_KEY_PREFIX + QString::number(unix_seconds);
    QString key = base;
    // Suffixes start at 2; e.g. if CUSTOM_KEY_PREFIX followed by 100 is taken, the next tries are
    // that key with "_2", then with "_3".
    for (int n = 2; taken.contains(key); ++n) key = base + QLatin1Char('_') + QString::number(n);
    return key;
}

QString new_custom_column_key(const QString& table_name, const QStringList& keys_in_dialog) {
    QSet<QString> taken(keys_in_dialog.begin(), keys_in_dialog.end());
    try {
        auto conn = open_db();
        // Keys used by any user's layout or by stored custom data for this table count as taken,
        // not only this user's.
        const DbRows rows = conn->query(
            QStringLiteral("SELECT column_key FROM column_config WHERE table_name = ?1 "
                           "UNION SELECT column_key FROM custom_data WHERE table_name = ?1"),
            {table_name});
        for (const DbRow& row : rows) taken.insert(row.text(0));
    } catch (const std::exception& e) {
        // The keys of the dialog still keep this layout's columns apart.
        console_print(QStringLiteral("读取自定义列失败: ") + QString::fromUtf8(e.what()));
    }
    // The current second gives the base key, so columns added within the same second differ only
    // by their suffix.
    return unique_custom_key(now_local().toSecsSinceEpoch(), taken);
}

QList<ModuleColumn> apply_header_settings(const QString& user_name, const QString& table_name,
                                          const QList<ModuleColumn>& defaults,
                                          const QList<ModuleColumn>& current, bool reset_requested,
                                          const QList<ColumnEntry>& entries) {
    if (reset_requested) {
        reset_column_config(user_name, table_name);
        // After a reset the defaults are shown and the current columns are ignored.
        return defaults;
    }
    // The columns shown afterwards come from rereading the stored layout, not directly from
    // entries.
    save_column_config(user_name, table_name, entries);
    return apply_column_layout(user_name, table_name, defaults, current);
}
