/*
 * Maps sidebar entries to page widgets. Register modules go through create_module_page, which
 * tries the residents-area pages, then the two finance pages by name, and otherwise falls back to
 * the generic table page, so it never returns null. Catalogue keys are looked up in a table of
 * creator functions built on first use; a key absent from that table gives a null page. Each page
 * is parented to the caller's widget and, where its constructor takes one, gets the application
 * context.
 */
#include "shell/page_factory.h"

#include "core/module_registry.h"
#include "finance/financial_report_page.h"
#include "finance/report_page.h"
#include "records/generic_table_page.h"
#include "residents/family_lookup_pages.h"
#include "residents/group_manage_page.h"
#include "residents/household_page.h"
#include "residents/resident_page.h"
#include "residents/tag_manage_page.h"
#include "accounts/change_account.h"
#include "admin/custom_module_page.h"
#include "admin/dictionary_page.h"
#include "admin/module_settings_page.h"
#include "admin/operation_log_page.h"
#include "admin/platform_settings_page.h"
#include "admin/sub_account_page.h"
#include "maintenance/backup_page.h"
#include "sync/data_audit_page.h"
#include "sync/sync_page.h"
#include "utilities/about_page.h"
#include "utilities/office_folder_page.h"
#include "dashboard/dashboard_settings_page.h"
#include "dashboard/home_page.h"
#include "forms/form_manager_page.h"
#include "assistant/assistant_admin_page.h"
#include "certificates/certificate_page.h"
#include "ui/app_context.h"

#include <QHash>
#include <functional>

namespace {
// Modules of the residents area with a page of their own; null for the others.
QWidget* create_residents_area_page(const ModuleEntry& module, QWidget* parent,
                                    AppContext* context) {
    // Matched by exact module name; each dedicated page gets the same name, columns and table that
    // the generic page would have received.
    if (module.name == QStringLiteral("村组管理"))
        return new GroupManagePage(module.name, module.columns, module.table, parent, context);
    if (module.name == QStringLiteral("居民信息"))
        return new ResidentPage(module.name, module.columns, module.table, parent, context);
    if (module.name == QStringLiteral("居户档案"))
        return new HouseholdPage(module.name, module.columns, module.table, parent, context);
    if (module.name == QStringLiteral("妇女管理"))
        return new WomenPage(module.name, module.columns, module.table, parent, context);
    // These five modules share one page type, each built with its own name, columns and table; the
    // list is a function-local static, built on the first call.
    static const QStringList family_lookup = {
        QStringLiteral("临时救助"), QStringLiteral("就业务工"), QStringLiteral("养老注销"),
        QStringLiteral("应征入伍"), QStringLiteral("学生管理")};
    if (family_lookup.contains(module.name))
        return new FamilyMemberLookupPage(module.name, module.columns, module.table, parent,
                                          context);
    // Null tells create_module_page to go on with its own cases.
    return nullptr;
}

using CatalogueCreator = std::function<QWidget*(QWidget* parent, AppContext& context)>;

// The creators of the catalogue pages that exist so far, by key.
const QHash<QString, CatalogueCreator>& catalogue_creators() {
    // Built once, on the first call, and shared by every later call; every creator takes the
    // parent and the context, and those whose page needs no context ignore it.
    static const QHash<QString, CatalogueCreator> creators = {
        {QStringLiteral("修改账号密码"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             // The page gets the session's user, read from the context when the page is created,
             // not the context itself.
             return new ChangeAccountPage(context.session().user, parent);
         }},
        {QStringLiteral("标签管理"),
         [](QWidget* parent, AppContext&) -> QWidget* { return new TagManagePage(parent); }},
        {QStringLiteral("数据备份恢复"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new BackupPage(parent, &context);
         }},
        {QStringLiteral("自定义表单"),
         [](QWidget* parent, AppContext&) -> QWidget* { return new CustomFormManagerPage(parent); }},
        {QStringLiteral("数据审核"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new DataAuditPage(context.session().user, parent);
         }},
        {QStringLiteral("数据同步"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new SyncPage(parent, &context);
         }},
        {QStringLiteral("办公文件夹"),
         [](QWidget* parent, AppContext&) -> QWidget* { return new OfficeFolderPage(parent); }},
        {QStringLiteral("关于软件"),
         [](QWidget* parent, AppContext&) -> QWidget* { return new AboutPage(parent); }},
        {QStringLiteral("子账号管理"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new SubAccountPage(parent, &context);
         }},
        {QStringLiteral("功能管理"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new ModuleSettingsPage(parent, &context);
         }},
        {QStringLiteral("字典管理"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new DictionaryPage(parent, &context);
         }},
        {QStringLiteral("平台设置"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new PlatformSettingsPage(parent, &context);
         }},
        {QStringLiteral("logo设置"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new LogoSettingsPage(parent, &context);
         }},
        {QStringLiteral("操作日志"),
         [](QWidget* parent, AppContext&) -> QWidget* { return new OperationLogPage(parent); }},
        {QStringLiteral("首页设置"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
             return new DashboardSettingsPage(parent, &context);
         }},
        {QStringLiteral("知禾智库"),
         [](QWidget* parent, AppContext&) -> QWidget* { return new AssistantAdminPage(parent); }},
        {QStringLiteral("开具证明"),
         [](QWidget* parent, AppContext&) -> QWidget* { return new CertificatePage(parent); }},
    };
    return creators;
}
}  // namespace

QWidget* create_module_page(const ModuleEntry& module, QWidget* parent, AppContext* context) {
    // The residents area is tried first; a module it does not claim goes on to the finance names
    // and then to the generic page. For example 居民信息 yields a ResidentPage, while a register named
    // in none of these cases yields a GenericTablePage.
    if (QWidget* page = create_residents_area_page(module, parent, context)) return page;
    if (module.name == QStringLiteral("财务报表"))
        return new FinancialReportPage(module.name, parent, context);
    if (module.name == QStringLiteral("报账单")) return new ReportPage(module.name, parent, context);
    // Every other register uses the generic page until a page of its own exists.
    return new GenericTablePage(module.name, module.columns, module.table, parent, context);
}

QWidget* create_custom_module_page(const CustomModule& module, QWidget* parent) {
    return new CustomModulePage(module, parent);
}

QWidget* create_home_page(const QString& sys_name, QWidget* parent, AppContext& context) {
    return new HomePage(sys_name, parent, &context);
}

QWidget* create_catalogue_page(const QString& key, QWidget* parent, AppContext& context) {
    // value() returns an empty std::function for an unknown key, so the test below turns a missing
    // key into a null page instead of calling an empty function, which would throw
    // std::bad_function_call.
    const CatalogueCreator creator = catalogue_creators().value(key);
    return creator ? creator(parent, context) : nullptr;
}
