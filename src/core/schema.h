#pragma once
// Brings DB_NAME to the current schema at every start, after adopting the data of an earlier
// installation when the current database is missing or holds no account.

#include <QString>

// The whole start-up sequence. Errors of the steps that must succeed (the core tables, the
// register tables) propagate as DbError; every other step prints its error and goes on.
void init_db();

// True when the file can be opened and written (a table created and dropped).
bool check_db_writable(const QString& path);
