#pragma once
// The to-do items that are due: register 待办提醒 (todo_list) rows still "未办" whose end_time
// is not after today, compared by its date part as "yyyy-MM-dd" text (a deadline later today
// is due today). Rows without an end time have no deadline and are never due.

#include <QString>

class SqliteConnection;

int count_due_todos(SqliteConnection& conn, const QString& today);
// On a connection of its own for today's date; 0 on any error.
int count_due_todos_today();
