#include "shell/page_factory.h"

#include "core/module_registry.h"
#include "records/generic_table_page.h"
#include "residents/family_lookup_pages.h"
#include "residents/group_manage_page.h"
#include "residents/household_page.h"
#include "residents/resident_page.h"
#include "residents/tag_manage_page.h"
#include "accounts/change_account.h"
#include "maintenance/backup_page.h"
#include "sync/data_audit_page.h"
#include "forms/form_manager_page.h"
#include "ui/app_context.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

PlaceholderPage::PlaceholderPage(const QString& title, const QString& hint, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("placeholderPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(24, 20, 24, 20);
    auto* heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("pageTitle"));
    card_layout->addWidget(heading);
    auto* sub = new QLabel(hint, card);
    sub->setObjectName(QStringLiteral("hintText"));
    card_layout->addWidget(sub);
    card_layout->addStretch();
    layout->addWidget(card);
}

namespace {
// Modules of the residents area with a page of their own; null for the others.
QWidget* create_residents_area_page(const ModuleEntry& module, QWidget* parent,
                                    AppContext* context) {
    if (module.name == QStringLiteral("村组管理"))
        return new GroupManagePage(module.name, module.columns, module.table, parent, context);
    if (module.name == QStringLiteral("居民信息"))
        return new ResidentPage(module.name, module.columns, module.table, parent, context);
    if (module.name == QStringLiteral("居户档案"))
        return new HouseholdPage(module.name, module.columns, module.table, parent, context);
    if (module.name == QStringLiteral("妇女管理"))
        return new WomenPage(module.name, module.columns, module.table, parent, context);
    static const QStringList family_lookup = {
        QStringLiteral("临时救助"), QStringLiteral("就业务工"), QStringLiteral("养老注销"),
        QStringLiteral("应征入伍"), QStringLiteral("学生管理")};
    if (family_lookup.contains(module.name))
        return new FamilyMemberLookupPage(module.name, module.columns, module.table, parent,
                                          context);
    return nullptr;
}

using CatalogueCreator = std::function<QWidget*(QWidget* parent, AppContext& context)>;

// The creators of the catalogue pages that exist so far, by key.
const QHash<QString, CatalogueCreator>& catalogue_creators() {
    static const QHash<QString, CatalogueCreator> creators = {
        {QStringLiteral("修改账号密码"),
         [](QWidget* parent, AppContext& context) -> QWidget* {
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
    };
    return creators;
}
}  // namespace

QWidget* create_module_page(const ModuleEntry& module, QWidget* parent, AppContext* context) {
    if (QWidget* page = create_residents_area_page(module, parent, context)) return page;
    // These three get pages of their own; every other register uses the generic page until a
    // page of its own exists.
    static const QStringList own_pages = {QStringLiteral("村组管理"), QStringLiteral("财务报表"),
                                          QStringLiteral("报账单")};
    if (!own_pages.contains(module.name))
        return new GenericTablePage(module.name, module.columns, module.table, parent, context);
    return new PlaceholderPage(module.name,
                               QStringLiteral("数据表：") + module.table + QStringLiteral("，共 ") +
                                   QString::number(module.columns.size()) +
                                   QStringLiteral(" 个字段"),
                               parent);
}

QWidget* create_custom_module_page(const QString& name, QWidget* parent) {
    return new PlaceholderPage(name, QStringLiteral("自定义模块"), parent);
}

QWidget* create_home_page(const QString& sys_name, QWidget* parent) {
    return new PlaceholderPage(QStringLiteral("欢迎使用 ") + sys_name,
                               QStringLiteral("数据概览与快捷操作"), parent);
}

QWidget* create_catalogue_page(const QString& key, QWidget* parent, AppContext& context) {
    const CatalogueCreator creator = catalogue_creators().value(key);
    return creator ? creator(parent, context) : nullptr;
}
