#pragma once
// The module settings of "功能管理": which registers the sidebar shows for everybody. Data of
// hidden registers is kept.

#include "core/ui_message.h"

#include <QStringList>

// Stores the checked modules, in registry order, as the enabled list and logs the change with
// type "功能管理". No module, or a name outside the registry, is refused.
UiResult save_module_settings(const QStringList& checked, const QString& op_user);
