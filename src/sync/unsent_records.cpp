/*
 * Keeps the local list sync_unsent, keyed by table and record id. Only mark_unsent creates the
 * list. The readers and clear_unsent check that it exists first, so without it they write nothing
 * and answer empty or false. move_unsent renumbers a waiting record in three places together: its
 * own table, custom_data and the mark.
 */
#include "sync/unsent_records.h"

#include "core/clock.h"
#include "core/sqlite_db.h"

namespace {
// This name must match the literal sync_unsent used in the SQL below.
const QString LIST = QStringLiteral("sync_unsent");

bool has_list(SqliteConnection& conn) {
    return table_exists(conn, LIST);
}
}  // namespace

void mark_unsent(SqliteConnection& conn, const QString& table, qint64 id) {
    // Run on every mark, so the first mark creates the list.
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_unsent (table_name TEXT NOT NULL, "
                             "record_id INTEGER NOT NULL, marked_time TEXT, "
                             "PRIMARY KEY (table_name, record_id))"));
    // The primary key makes a repeated mark a no-op, so the record keeps its first marked_time and
    // its place in all_unsent.
    conn.exec(QStringLiteral("INSERT OR IGNORE INTO sync_unsent (table_name, record_id, "
                             "marked_time) VALUES (?, ?, ?)"),
              {table, id, get_sync_stamp()});
}

void clear_unsent(SqliteConnection& conn, const QString& table, qint64 id) {
    // Without the list there is nothing to delete, and the DELETE would fail on the missing table.
    if (!has_list(conn)) return;
    conn.exec(QStringLiteral("DELETE FROM sync_unsent WHERE table_name = ? AND record_id = ?"),
              {table, id});
}

bool is_unsent(SqliteConnection& conn, const QString& table, qint64 id) {
    return has_list(conn) &&
           conn.query_one(QStringLiteral(
                              "SELECT 1 FROM sync_unsent WHERE table_name = ? AND record_id = ?"),
                          {table, id});
}

QSet<qint64> unsent_ids(SqliteConnection& conn, const QString& table) {
    QSet<qint64> ids;
    if (!has_list(conn)) return ids;
    for (const DbRow& row :
         conn.query(QStringLiteral("SELECT record_id FROM sync_unsent WHERE table_name = ?"),
                    {table}))
        ids.insert(row[0].toLongLong());
    return ids;
}

QList<QPair<QString, qint64>> all_unsent(SqliteConnection& conn) {
    QList<QPair<QString, qint64>> all;
    if (!has_list(conn)) return all;
    // rowid breaks ties between marks with the same stamp, in the order they were inserted.
    for (const DbRow& row : conn.query(QStringLiteral(
             "SELECT table_name, record_id FROM sync_unsent ORDER BY marked_time, rowid")))
        all.append({row.text(0), row[1].toLongLong()});
    return all;
}

void move_unsent(SqliteConnection& conn, const QString& table, qint64 from, qint64 to) {
    // A table name cannot be a bound parameter, so it is quoted into the SQL. The ids are bound.
    conn.exec(QStringLiteral("UPDATE %1 SET id = ? WHERE id = ?").arg(quote_identifier(table)),
              {to, from});
    conn.exec(QStringLiteral(
                  "UPDATE custom_data SET record_id = ? WHERE table_name = ? AND record_id = ?"),
              {to, table, from});
    conn.exec(QStringLiteral("UPDATE sync_unsent SET record_id = ? WHERE table_name = ? AND "
                             "record_id = ?"),
              {to, table, from});
}
