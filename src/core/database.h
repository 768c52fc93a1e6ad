#pragma once
// Access to the one database file DB_NAME: per-operation connections, and the shared
// connection guarded by one lock for the configuration store and the two general helpers.

#include "core/sqlite_db.h"

#include <mutex>
#include <optional>

// A new connection on DB_NAME for one operation (busy timeout 5 s, or 10 s for code that may
// run while the sync server writes). Throws DbError when the file cannot be opened.
std::unique_ptr<SqliteConnection> open_db(
    int busy_timeout_ms = SqliteConnection::DEFAULT_BUSY_TIMEOUT_MS);

// The shared connection, opened on DB_NAME on first use, held under its lock for as long as
// this object lives: the only way to reach it, so no caller can use it unlocked.
class SharedConnection {
public:
    SharedConnection();
    SharedConnection(const SharedConnection&) = delete;
    SharedConnection& operator=(const SharedConnection&) = delete;
    SqliteConnection& operator*() const { return *m_conn; }
    SqliteConnection* operator->() const { return m_conn; }

private:
    std::unique_lock<std::mutex> m_lock;
    SqliteConnection* m_conn;
};
// Closes the shared connection (the data folder changed, or the database file was replaced);
// the next use opens it again, and the caches of database values start afresh.
void close_db_conn();
// Counts the closings of the shared connection. A cache of database values keeps the count it
// was filled at and empties itself when the count has moved on, so the database needs to know
// nothing about its caches.
quint64 db_generation();

// Runs one statement on the shared connection. nullopt on any error (printed), which differs
// from an empty result.
std::optional<DbRows> db_query(const QString& sql, const QVariantList& params = {});
// The first row; nullopt when there is none or on error.
std::optional<DbRow> db_query_one(const QString& sql, const QVariantList& params = {});
// Runs one statement and commits; the last inserted row id, or nullopt on error.
std::optional<qint64> db_execute(const QString& sql, const QVariantList& params = {});

bool column_exists(SqliteConnection& conn, const QString& table, const QString& column);
