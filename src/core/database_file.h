#pragma once
// Whole-database files: consistent copies, the check that a file is a database of this
// program, and the replacement of the live database's content. Every copy goes through
// SQLite's backup API, so a writer on another thread or process never leaves a torn copy and a
// replacement is one transaction of the live file: a crash leaves the old or the new content.

#include <QString>

// Copies the database at `source` to `target`, keeping the source file's timestamps. The copy
// is written beside `target` and renamed into place, so `target` is never half written.
bool snapshot_database(const QString& source, const QString& target, QString* error);

// Empty when `path` is an intact SQLite database with the tables this program needs and no
// newer schema than `live`'s; else the reason, for the user. Never changes the file.
QString check_program_database(const QString& path, const QString& live);

// Puts the content of the database at `source` into the live database `live`, page by page in
// one write transaction of `live`: open connections see the old or the new content, never a
// mixture. The shared connection and its caches start afresh afterwards.
bool replace_database_content(const QString& source, const QString& live, QString* error);
