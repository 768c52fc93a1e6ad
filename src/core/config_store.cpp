/*
 * Reads and writes sys_config along two paths. get_config and set_config use the shared connection
 * and a process-wide cache by key, tied to db_generation() so that a closed and reopened
 * connection empties it. get_sys_config and set_sys_config open their own connection and never
 * touch the cache, so their callers must invalidate it. delete_config drops the key from the cache
 * after the row is deleted.
 */
#include "core/config_store.h"

#include "core/console.h"
#include "core/database.h"

#include <map>

namespace {
// Written only from the user-interface thread, like the configuration it mirrors; the lock is
// cheap insurance for the command-line tool and tests.
std::mutex g_cache_mutex;
std::map<QString, ConfigValue> g_config_cache;
quint64 g_cache_generation = 0;  // db_generation() the cache was filled at

// Empties the cache when the shared connection was closed since it was filled. Call with
// g_cache_mutex held.
void drop_stale_cache(quint64 generation) {
    // E.g. a cache filled at generation 3 and read at generation 4 is cleared and re-tagged as 4.
    if (g_cache_generation == generation) return;
    g_config_cache.clear();
    g_cache_generation = generation;
}

// Stores one value read at generation, unless the connection was closed meanwhile.
void cache_value(quint64 generation, const QString& key, const ConfigValue& value) {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    drop_stale_cache(db_generation());
    // A value read at an older generation is discarded, so nothing from a closed connection enters
    // the cache.
    if (g_cache_generation == generation) g_config_cache[key] = value;
}
}  // namespace

ConfigValue get_config(const QString& key, const ConfigValue& default_value) {
    // The generation is read before the query, so a value read across a reconnect is not cached.
    const quint64 generation = db_generation();
    {
        std::lock_guard<std::mutex> lock(g_cache_mutex);
        drop_stale_cache(generation);
        auto it = g_config_cache.find(key);
        if (it != g_config_cache.end()) return it->second;
    }
    ConfigValue value;
    try {
        auto row = SharedConnection()->query_one(
            QStringLiteral("SELECT value FROM sys_config WHERE key=?"), {key});
        // A missing row gives the default, and that default is cached too; a row with a NULL value
        // gives nullopt.
        value = row ? ConfigValue((*row)[0].toString()) : default_value;
        if (row && (*row)[0].isNull()) value = std::nullopt;
    } catch (const std::exception&) {
        // On a database error the default is returned without caching, so the next call queries
        // again.
        return default_value;
    }
    cache_value(generation, key, value);
    return value;
}

bool set_config(const QString& key, const QString& value) {
    const quint64 generation = db_generation();
    try {
        const SharedConnection conn;
        conn->exec(QStringLiteral("INSERT OR REPLACE INTO sys_config (key, value) VALUES (?, ?)"),
                   {key, value});
        conn->commit();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("set_config失败 ") + key + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()));
        return false;
    }
    // The cache takes the written value only if the generation is still the one read before the
    // write.
    cache_value(generation, key, value);
    return true;
}

bool delete_config(const QString& key) {
    try {
        const SharedConnection conn;
        conn->exec(QStringLiteral("DELETE FROM sys_config WHERE key=?"), {key});
        conn->commit();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("delete_config失败 ") + key + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()));
        return false;
    }
    invalidate_config_cache(key);
    return true;
}

void invalidate_config_cache(const std::optional<QString>& key) {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    // Without a key the whole cache is cleared.
    if (key)
        g_config_cache.erase(*key);
    else
        g_config_cache.clear();
}

ConfigValue get_sys_config(const QString& key, const ConfigValue& default_value) {
    try {
        auto conn = open_db();
        auto row =
            conn->query_one(QStringLiteral("SELECT value FROM sys_config WHERE key=?"), {key});
        // A NULL value, a missing row and a database error all give the default; nothing is
        // cached.
        if (row && !(*row)[0].isNull()) return (*row)[0].toString();
    } catch (const std::exception&) {
    }
    return default_value;
}

bool set_sys_config(const QString& key, const QString& value) {
    try {
        auto conn = open_db();
        // Any exception counts as failure; either way the configuration cache is not updated.
        conn->exec(QStringLiteral("REPLACE INTO sys_config (key,value) VALUES (?,?)"),
                   {key, value});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
