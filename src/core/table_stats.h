#pragma once

#include "core/sqlite_db.h"

#include <QList>
#include <QPair>

// Every table of the database in name order (SQLite's own tables left out) that holds at least
// one row, with its row count.
QList<QPair<QString, qint64>> nonempty_table_counts(SqliteConnection& conn);
