/*
 * Checks the module names ticked on the "功能管理" page against the registry, stores them as the
 * enabled list in category order, and logs the change.
 */
#include "admin/module_settings.h"

#include "core/enabled_modules.h"
#include "core/logs.h"
#include "core/module_registry.h"

UiResult save_module_settings(const QStringList& checked, const QString& op_user) {
    const QString warning = QStringLiteral("warning");
    const QString hint = QStringLiteral("提示");
    // Any name that find_module does not know refuses the whole save before anything is stored.
    for (const QString& name : checked)
        if (!find_module(name))
            return {false, {warning, hint, QStringLiteral("未知模块：") + name}};
    // Category by category, as the page shows them; registry order within a category.
    QStringList enabled;
    // Walking MODULES rather than checked fixes the order and drops duplicate names; a module
    // whose category is not in module_categories() is not enabled.
    for (const QString& category : module_categories())
        for (const ModuleEntry& module : MODULES)
            if (module.category == category && checked.contains(module.name))
                enabled << module.name;
    if (enabled.isEmpty())
        return {false, {warning, hint, QStringLiteral("至少需要保留一个功能模块")}};
    if (!set_enabled_modules(enabled))
        return {false,
                {QStringLiteral("error"), QStringLiteral("失败"),
                 QStringLiteral("功能模块设置保存失败")}};
    // Shown as the enabled count over all registry modules, for example 12/15.
    const QString count =
        QString::number(enabled.size()) + QLatin1Char('/') + QString::number(MODULES.size());
    add_log(op_user, QStringLiteral("功能管理"),
            QStringLiteral("保存功能模块设置，启用") + count + QStringLiteral("个模块"));
    return {true,
            {QStringLiteral("info"), QStringLiteral("成功"),
             QStringLiteral("功能模块设置已保存！\n\n当前启用：") + count +
                 QStringLiteral(" 个模块\n左侧菜单已自动刷新。")}};
}
