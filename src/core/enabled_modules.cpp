#include "core/enabled_modules.h"

#include "core/config_store.h"
#include "core/json_text.h"
#include "core/module_registry.h"
#include "dashboard/dashboard_cards.h"

#include <mutex>
#include <optional>

namespace {
std::mutex g_mutex;
std::optional<QStringList> g_enabled_modules_cache;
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
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_enabled_modules_cache) return *g_enabled_modules_cache;
    }
    QStringList result = module_names();
    if (const ConfigValue stored = get_config(ENABLED_KEY)) {
        if (const auto list = json_loads_list(*stored)) result = normalize_module_list(*list);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_enabled_modules_cache = result;
    return result;
}

void set_enabled_modules(const QStringList& names) {
    set_config(ENABLED_KEY, json_dumps_list(names));
    std::lock_guard<std::mutex> lock(g_mutex);
    g_enabled_modules_cache = names;
}

bool is_module_enabled(const QString& name) {
    return get_enabled_modules().contains(name);
}

void invalidate_enabled_modules_cache() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_enabled_modules_cache.reset();
}

QString get_module_icon(const QString& module_name) {
    for (const DashboardCard& card : DASHBOARD_CARDS)
        if (card.target_module == module_name) return card.icon;
    return QStringLiteral("📌");
}
