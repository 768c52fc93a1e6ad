#pragma once
// The households are derived from resident and household alone. Triggers in the database file
// mark the derivation stale whenever a row of either table changes in a way the derivation
// reads, whoever writes it (this program, a peer through the sync server, a backup import, an
// older copy of the program, the sqlite3 shell): a derivation over unchanged tables can then
// be skipped without reading them.

#include "core/sqlite_db.h"

#include <optional>

// Creates the marker table and its triggers when any of them is missing or differs from what
// this program writes; a marker made afresh is stale, since the tables may have changed while
// it was missing.
void install_household_change_marker(SqliteConnection& conn);

// The number of house numbers of the last derivation when the marker is intact and nothing the
// derivation reads has changed since; nullopt otherwise (also without a marker).
std::optional<int> households_unchanged_since_derivation(SqliteConnection& conn);

// Called in the derivation's transaction after its writes: the tables are derived. Does
// nothing when the marker is not intact (a file replaced by one without it, say).
void mark_households_derived(SqliteConnection& conn, int house_numbers);

// For a writer that adds many rows to `table` in one transaction (the spreadsheet import, a
// derivation adding households): the marker's insert trigger costs each row a trigger program,
// so the derivation is marked stale once and the trigger taken away until resume_household_insert_marker puts it back, both in
// the caller's transaction, which no other writer can see into. True when it was taken away.
// Should the transaction be committed without the trigger back, the marker is not intact: no
// derivation is skipped until the next start makes it again, stale.
bool pause_household_insert_marker(SqliteConnection& conn, const QString& table);
void resume_household_insert_marker(SqliteConnection& conn, const QString& table);

// True for the marker's own triggers: they only write the marker table.
bool is_household_change_trigger(const QString& name, const QString& sql);

// The marker's table: bookkeeping of this program, never imported from a file.
extern const QString HOUSEHOLD_MARKER_TABLE;
