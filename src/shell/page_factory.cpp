#include "shell/page_factory.h"

#include "core/module_registry.h"
#include "records/generic_table_page.h"
#include "records/record_detail.h"
#include "records/supporters_hook.h"
#include "residents/family_lookup_pages.h"
#include "residents/group_manage_page.h"
#include "residents/household_page.h"
#include "residents/record_detail_hook.h"
#include "residents/resident_page.h"
#include "residents/supporters_dialog.h"
#include "residents/tag_manage_page.h"
#include "shell/change_account.h"
#include "shell/main_win.h"
#include "sync/data_audit_page.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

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
QWidget* create_residents_area_page(const ModuleEntry& module, MainWin* window) {
    if (module.name == QStringLiteral("村组管理"))
        return new GroupManagePage(module.name, module.columns, module.table, window);
    if (module.name == QStringLiteral("居民信息"))
        return new ResidentPage(module.name, module.columns, module.table, window);
    if (module.name == QStringLiteral("居户档案"))
        return new HouseholdPage(module.name, module.columns, module.table, window);
    if (module.name == QStringLiteral("妇女管理"))
        return new WomenPage(module.name, module.columns, module.table, window);
    static const QStringList family_lookup = {
        QStringLiteral("临时救助"), QStringLiteral("就业务工"), QStringLiteral("养老注销"),
        QStringLiteral("应征入伍"), QStringLiteral("学生管理")};
    if (family_lookup.contains(module.name))
        return new FamilyMemberLookupPage(module.name, module.columns, module.table, window);
    return nullptr;
}
}  // namespace

namespace {
std::optional<QString> open_supporters_dialog(QWidget* parent, const QString& supporters_json,
                                              QObject* resident_detail_handler) {
    SupportersManagerDialog dialog(supporters_json, parent);
    if (resident_detail_handler)
        QObject::connect(&dialog, &SupportersManagerDialog::open_resident_detail,
                         resident_detail_handler, [resident_detail_handler](qint64 id) {
                             QMetaObject::invokeMethod(resident_detail_handler,
                                                       "_handle_open_resident_detail",
                                                       Q_ARG(QVariant, QVariant(id)));
                         });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.get_supporters_json();
}
}  // namespace

void install_page_hooks() {
    set_supporters_dialog(&open_supporters_dialog);
    set_record_detail_opener(&_show_generic_record_detail);
}

QWidget* create_module_page(const ModuleEntry& module, MainWin* window) {
    if (QWidget* page = create_residents_area_page(module, window)) return page;
    // These three get pages of their own; every other register uses the generic page until a
    // page of its own exists.
    static const QStringList own_pages = {QStringLiteral("村组管理"), QStringLiteral("财务报表"),
                                          QStringLiteral("报账单")};
    if (!own_pages.contains(module.name))
        return new GenericTablePage(module.name, module.columns, module.table, window);
    return new PlaceholderPage(module.name,
                               QStringLiteral("数据表：") + module.table + QStringLiteral("，共 ") +
                                   QString::number(module.columns.size()) +
                                   QStringLiteral(" 个字段"),
                               window);
}

QWidget* create_custom_module_page(const QString& name, MainWin* window) {
    return new PlaceholderPage(name, QStringLiteral("自定义模块"), window);
}

QWidget* create_home_page(const QString& sys_name, MainWin* window) {
    return new PlaceholderPage(QStringLiteral("欢迎使用 ") + sys_name,
                               QStringLiteral("数据概览与快捷操作"), window);
}

QWidget* create_system_page(const QString& name, MainWin* window) {
    if (name == QStringLiteral("修改账号密码")) {
        auto* page = new ChangeAccountPage(window->current_user, window);
        QObject::connect(page, &ChangeAccountPage::account_changed, window,
                         &MainWin::set_current_user);
        return page;
    }
    if (name == QStringLiteral("标签管理")) return new TagManagePage(window);
    if (name == QStringLiteral("数据审核")) return new DataAuditPage(window->current_user, window);
    return nullptr;
}
