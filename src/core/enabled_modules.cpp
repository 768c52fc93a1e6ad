/*
 * Caches the enabled-module list from sys_config in process memory, tied to the shared
 * connection's generation. A reader uses the cache under g_mutex when it was filled at the current
 * generation. Otherwise the reader reads the stored JSON list, normalizes it and tries to fill the
 * cache. fill_cache refuses a value read at an older generation, so a list read before
 * close_db_conn is not kept after it. With no stored value, or a value that is not a JSON list,
 * every registry module counts as enabled.
 */
#include "core/enabled_modules.h"

#include "core/config_store.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/module_registry.h"

#include <mutex>
#include <optional>

namespace {
std::mutex g_mutex;
std::optional<QStringList> g_enabled_modules_cache;
quint64 g_cache_generation = 0;  // db_generation() the cache was filled at

// The cached list when it was filled since the shared connection was last closed. Call with
// g_mutex held.
const std::optional<QStringList>& fresh_cache() {
    if (g_cache_generation != db_generation()) g_enabled_modules_cache.reset();
    return g_enabled_modules_cache;
}

void fill_cache(quint64 generation, const QStringList& names) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (generation != db_generation()) return;  // closed meanwhile: the value may be stale
    g_enabled_modules_cache = names;
    g_cache_generation = generation;
}
const QString ENABLED_KEY = QStringLiteral("enabled_modules");
}  // namespace

QString map_legacy_module_name(const QString& name) {
    return name == QStringLiteral("农户档案") ? QStringLiteral("居户档案") : name;
}

QStringList normalize_module_list(const QStringList& names) {
    QStringList result;
    for (const QString& name : names) {
        const QString mapped = map_legacy_module_name(name);
        if (find_module(mapped)) result << mapped;
    }
    return result;
}

QStringList get_enabled_modules() {
    // The generation is taken before the config read, so a close during that read makes fill_cache
    // discard the result.
    const quint64 generation = db_generation();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (const auto& cached = fresh_cache()) return *cached;
    }
    QStringList result = module_names();
    if (const ConfigValue stored = get_config(ENABLED_KEY)) {
        // A stored value that does not parse as a list leaves the full registry list in place.
        if (const auto list = json_loads_list(*stored)) result = normalize_module_list(*list);
    }
    fill_cache(generation, result);
    return result;
}

bool set_enabled_modules(const QStringList& names) {
    const quint64 generation = db_generation();
    if (!set_config(ENABLED_KEY, json_dumps_list(names))) return false;
    // The cache receives the names exactly as given and unnormalized, while a later reread from
    // storage normalizes them.
    fill_cache(generation, names);
    return true;
}

bool is_module_enabled(const QString& name) {
    return get_enabled_modules().contains(name);
}

void invalidate_enabled_modules_cache() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_enabled_modules_cache.reset();
}
