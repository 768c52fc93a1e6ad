/*
 * Lists every table except SQLite's own, each with its row count, and skips empty ones. ESCAPE
 * makes the underscore in the pattern literal. Each table costs one COUNT(*) query.
 */
#include "core/table_stats.h"

QList<QPair<QString, qint64>> nonempty_table_counts(SqliteConnection& conn) {
    QList<QPair<QString, qint64>> counts;
    for (const DbRow& row : conn.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
             "ESCAPE '\\' ORDER BY name"))) {
        const QString table = row.text(0);
        const qint64 count =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quote_identifier(table)))
                .toLongLong();
        if (count > 0) counts.append({table, count});
    }
    return counts;
}
