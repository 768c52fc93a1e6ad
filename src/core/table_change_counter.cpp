/*
 * Keeps a per-table write count in a bookkeeping table, raised by AFTER INSERT, UPDATE and DELETE
 * triggers that the database itself runs. install_table_change_counter creates the table, seeds
 * the row and recreates any trigger whose stored text differs from trigger_sql. table_change_count
 * returns a number only when the table exists, all three triggers match that text exactly and the
 * row is present. is_table_change_counter_trigger recognizes these triggers by rebuilding their
 * text from the name, so trigger_sql alone defines what counts as intact.
 */
#include "core/table_change_counter.h"

#include <QHash>

const QString TABLE_CHANGE_COUNTER_TABLE = QStringLiteral("_table_changes");

namespace {
const QString TRIGGER_PREFIX = QStringLiteral("_table_changes_on_");
const QString EVENTS[] = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                          QStringLiteral("DELETE")};

QString trigger_name(const QString& table, const QString& event) {
    // For table "t" and event "DELETE" this is the prefix followed by "t_delete";
    // is_table_change_counter_trigger looks for the same lowercase suffix.
    return TRIGGER_PREFIX + table + QLatin1Char('_') + event.toLower();
}

QString trigger_sql(const QString& table, const QString& event) {
    QString literal = table;
    // Doubling single quotes makes the name a valid SQL string literal for the WHERE clause; the
    // identifiers are quoted separately by quote_identifier.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN UPDATE %4 SET changes = "
                          "changes + 1 WHERE table_name = '%5'; END")
        .arg(quote_identifier(trigger_name(table, event)), event, quote_identifier(table),
             TABLE_CHANGE_COUNTER_TABLE, literal);
}

// The stored text of the counter's triggers on `table`, by name.
QHash<QString, QString> stored_triggers(SqliteConnection& conn, const QString& table) {
    QHash<QString, QString> stored;
    // substr compares the first characters with the prefix literally; LIKE would treat the
    // prefix's underscores as wildcards.
    for (const DbRow& row : conn.query(
             QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND "
                            "tbl_name = ? AND substr(name, 1, ?) = ?"),
             {table, int(TRIGGER_PREFIX.size()), TRIGGER_PREFIX}))
        stored.insert(row.text(0), row.text(1));
    return stored;
}

bool triggers_intact(SqliteConnection& conn, const QString& table) {
    const QHash<QString, QString> stored = stored_triggers(conn, table);
    for (const QString& event : EVENTS)
        if (stored.value(trigger_name(table, event)) != trigger_sql(table, event)) return false;
    return true;
}
}  // namespace

void install_table_change_counter(SqliteConnection& conn, const QString& table) {
    // An intact counter is left running; reinstalling it would restart the count from a new random
    // value.
    if (table_change_count(conn, table)) return;
    // The row is then replaced with abs(random() / 2): halving keeps the value away from the
    // smallest 64-bit integer, on which SQLite's abs() raises an overflow error.
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (table_name TEXT PRIMARY KEY, "
                             "changes INTEGER NOT NULL)")
                  .arg(TABLE_CHANGE_COUNTER_TABLE));
    // Anew, from a random count: the table may have changed while nothing counted.
    conn.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, changes) "
                             "VALUES (?, abs(random() / 2))")
                  .arg(TABLE_CHANGE_COUNTER_TABLE),
              {table});
    const QHash<QString, QString> stored = stored_triggers(conn, table);
    for (const QString& event : EVENTS) {
        const QString name = trigger_name(table, event);
        if (stored.value(name) == trigger_sql(table, event)) continue;
        // Dropping first clears a trigger of the same name with other text, since CREATE TRIGGER
        // rejects a name that already exists.
        conn.exec_script(QStringLiteral("DROP TRIGGER IF EXISTS ") + quote_identifier(name));
        conn.exec_script(trigger_sql(table, event));
    }
}

std::optional<qint64> table_change_count(SqliteConnection& conn, const QString& table) {
    // The triggers are checked before the row is read, because a count kept while one was missing
    // may have skipped writes.
    if (!table_exists(conn, TABLE_CHANGE_COUNTER_TABLE) || !triggers_intact(conn, table))
        return std::nullopt;
    const auto row = conn.query_one(
        QStringLiteral("SELECT changes FROM %1 WHERE table_name = ?").arg(TABLE_CHANGE_COUNTER_TABLE),
        {table});
    // A row deleted by another writer also gives nullopt.
    if (!row) return std::nullopt;
    return (*row)[0].toLongLong();
}

bool is_table_change_counter_trigger(const QString& name, const QString& sql) {
    if (!name.startsWith(TRIGGER_PREFIX)) return false;
    for (const QString& event : EVENTS) {
        const QString suffix = QLatin1Char('_') + event.toLower();
        if (!name.endsWith(suffix)) continue;
        // For a name ending "a_b_update" and the suffix "_update" this yields "a_b": underscores
        // inside the table name are kept because only the matched suffix is cut off.
        const QString table = name.mid(TRIGGER_PREFIX.size(),
                                       name.size() - TRIGGER_PREFIX.size() - suffix.size());
        // The full text must match, so a trigger with the right name but a different body is not
        // treated as the counter's.
        return sql == trigger_sql(table, event);
    }
    return false;
}
