#pragma once
// The list of enabled modules (sys_config enabled_modules), which hides registers from the
// sidebar without touching their data.

#include <QString>
#include <QStringList>

// The former name of 居户档案, read as the new one wherever a stored module list is read.
QString map_legacy_module_name(const QString& name);
// A stored list of module names: legacy names mapped, names outside the registry dropped,
// order kept.
QStringList normalize_module_list(const QStringList& names);

QStringList get_enabled_modules();
// False when the list could not be stored (the cache then keeps the stored list).
bool set_enabled_modules(const QStringList& names);
bool is_module_enabled(const QString& name);
void invalidate_enabled_modules_cache();
