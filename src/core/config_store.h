#pragma once
// The key/value store sys_config. Two pairs of access functions address the same table:
// get_config/set_config go through the shared connection and a cache; get_sys_config/
// set_sys_config open a connection of their own and never see or fill the cache.

#include <QString>
#include <optional>

using ConfigValue = std::optional<QString>;

// Cached read. A missing key yields the default, and that default is cached too.
ConfigValue get_config(const QString& key, const ConfigValue& default_value = std::nullopt);
// Writes through and updates the cache; the cache is left unchanged on failure.
bool set_config(const QString& key, const QString& value);
// Removes the key from the table and the cache; false on failure (printed).
bool delete_config(const QString& key);
// Drops one key from the cache, or all keys when none is given.
void invalidate_config_cache(const std::optional<QString>& key = std::nullopt);

ConfigValue get_sys_config(const QString& key, const ConfigValue& default_value = std::nullopt);
bool set_sys_config(const QString& key, const QString& value);
