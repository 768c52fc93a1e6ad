#include "core/database.h"

#include "core/config_store.h"
#include "core/console.h"
#include "core/enabled_modules.h"
#include "core/paths.h"

namespace {
std::mutex g_db_lock;
std::unique_ptr<SqliteConnection> g_db_conn;
}  // namespace

std::unique_ptr<SqliteConnection> open_db(int busy_timeout_ms) {
    return std::make_unique<SqliteConnection>(DB_NAME(), busy_timeout_ms);
}

std::mutex& db_lock() {
    return g_db_lock;
}

SqliteConnection& get_db_conn() {
    if (!g_db_conn) g_db_conn = open_db();
    return *g_db_conn;
}

void close_db_conn() {
    {
        std::lock_guard<std::mutex> lock(g_db_lock);
        g_db_conn.reset();
    }
    invalidate_config_cache();
    invalidate_enabled_modules_cache();
}

std::optional<DbRows> db_query(const QString& sql, const QVariantList& params) {
    std::lock_guard<std::mutex> lock(g_db_lock);
    try {
        return get_db_conn().query(sql, params);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("db_query失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<DbRow> db_query_one(const QString& sql, const QVariantList& params) {
    std::lock_guard<std::mutex> lock(g_db_lock);
    try {
        return get_db_conn().query_one(sql, params);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("db_query失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<qint64> db_execute(const QString& sql, const QVariantList& params) {
    std::lock_guard<std::mutex> lock(g_db_lock);
    try {
        SqliteConnection& conn = get_db_conn();
        conn.exec(sql, params);
        conn.commit();
        return conn.last_insert_id();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("db_execute失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

bool column_exists(SqliteConnection& conn, const QString& table, const QString& column) {
    return table_columns(conn, table).contains(column);
}
