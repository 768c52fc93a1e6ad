#pragma once
// A count of the writes to a table, kept by triggers in the database file, so every writer
// counts (this program, a peer through the sync server, a backup import, an older copy of the
// program, the sqlite3 shell): whether a table changed since a moment is then told by one row
// instead of a pass over the table. The count starts at a random value, so a counter made
// afresh never repeats a count read from an earlier one.

#include "core/sqlite_db.h"

#include <optional>

// Creates the counter's table, the row of `table` and its triggers when any of them is missing
// or differs from what this program writes. `table` must be a checked name.
void install_table_change_counter(SqliteConnection& conn, const QString& table);

// The count of writes to `table` when its counter is intact; nullopt otherwise (never made,
// or a trigger or the row taken away).
std::optional<qint64> table_change_count(SqliteConnection& conn, const QString& table);

// True for the counter's own triggers: they only write the counter's table.
bool is_table_change_counter_trigger(const QString& name, const QString& sql);

// The counter's table: bookkeeping of this program, never imported from a file.
extern const QString TABLE_CHANGE_COUNTER_TABLE;
