/*
 * Keeps one lazily opened shared SQLite connection behind a global mutex, together with a counter
 * of how often it was closed. SharedConnection holds the mutex for its whole lifetime and opens
 * the connection when first needed. close_db_conn drops the connection and bumps the counter,
 * which lets caches detect that they are stale. The db_* helpers run one statement through
 * on_shared_connection, which turns any exception into a printed message and nullopt.
 */
#include "core/database.h"

#include "core/console.h"
#include "core/paths.h"

#include <atomic>

namespace {
std::mutex g_db_lock;
std::unique_ptr<SqliteConnection> g_db_conn;
// Atomic, so db_generation can read it without taking g_db_lock.
std::atomic<quint64> g_generation{0};
}  // namespace

std::unique_ptr<SqliteConnection> open_db(int busy_timeout_ms) {
    return std::make_unique<SqliteConnection>(DB_NAME(), busy_timeout_ms);
}

// The lock is taken in the member initializer, before g_db_conn is checked, so two threads cannot
// both open the connection.
SharedConnection::SharedConnection() : m_lock(g_db_lock) {
    if (!g_db_conn) g_db_conn = open_db();
    m_conn = g_db_conn.get();
}

void close_db_conn() {
    {
        std::lock_guard<std::mutex> lock(g_db_lock);
        g_db_conn.reset();
    }
    // Bumped after the connection is gone, so a cache that recorded the old count is discarded on
    // its next check.
    ++g_generation;
}

quint64 db_generation() {
    return g_generation;
}

namespace {
// One statement on the shared connection under its lock; any error is printed and gives nothing.
template <typename T, typename Work>
std::optional<T> on_shared_connection(const QString& failure_prefix, Work&& work) {
    try {
        // The temporary SharedConnection keeps the lock until the full expression has finished, so
        // work runs entirely under it.
        return work(*SharedConnection());
    } catch (const std::exception& e) {
        console_print(failure_prefix + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
}  // namespace

std::optional<DbRows> db_query(const QString& sql, const QVariantList& params) {
    return on_shared_connection<DbRows>(
        QStringLiteral("db_query失败: "),
        [&](SqliteConnection& conn) { return conn.query(sql, params); });
}

std::optional<DbRow> db_query_one(const QString& sql, const QVariantList& params) {
    return on_shared_connection<DbRow>(
        QStringLiteral("db_query失败: "),
        [&](SqliteConnection& conn) { return conn.query_one(sql, params); });
}

std::optional<qint64> db_execute(const QString& sql, const QVariantList& params) {
    return on_shared_connection<qint64>(QStringLiteral("db_execute失败: "),
                                        [&](SqliteConnection& conn) {
                                            // A statement that throws skips the commit, and the
                                            // error path then returns nullopt.
                                            conn.exec(sql, params);
                                            conn.commit();
                                            return conn.last_insert_id();
                                        });
}

bool column_exists(SqliteConnection& conn, const QString& table, const QString& column) {
    return table_columns(conn, table).contains(column);
}
