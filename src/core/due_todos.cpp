/*
 * Counts the open to-do rows that are due by comparing, as text, the first ten characters of the
 * trimmed end time with today's date.
 */
#include "core/due_todos.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/sqlite_db.h"

int count_due_todos(SqliteConnection& conn, const QString& today) {
    // Comparing text gives date order only because both sides are zero-padded yyyy-MM-dd. substr
    // drops any time of day after the date.
    return conn
        .scalar(QStringLiteral("SELECT COUNT(*) FROM todo_list WHERE status = '未办' AND "
                               "trim(end_time) <> '' AND substr(trim(end_time), 1, 10) <= ?"),
                {today})
        .toInt();
}

int count_due_todos_today() {
    try {
        auto conn = open_db();
        return count_due_todos(*conn, now_local().date().toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const std::exception&) {
        return 0;  // the reminder is a courtesy: errors are ignored
    }
}
