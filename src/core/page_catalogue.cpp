/*
 * Keeps the fixed list of pages outside the registers as PageEntry rows and answers lookups over
 * it: by key, by key or alias, by sidebar group in SIDEBAR_ORDER's order, and the top-level
 * sidebar heading a group belongs under. The list is a function-local static built on first use,
 * and every pointer or reference returned points into it and stays valid for the rest of the
 * program.
 */
#include "core/page_catalogue.h"

#include <QHash>

namespace {
using G = SidebarGroup;
using C = PageCreation;

// In creation order. Columns: key, aliases, sidebar group, administrator only, creation,
// subtitle after a click, title and subtitle when shown by navigation, selected by name. The
// sidebar order within a group is SIDEBAR_ORDER's below.
const QList<PageEntry>& entries() {
    // clang-format off
    static const QList<PageEntry> list = {
        {HOME_PAGE_KEY, {}, G::Home, false, C::Elsewhere,
         {}, QStringLiteral("首页数据看板"), QStringLiteral("数据概览与快捷操作")},
        {QStringLiteral("子账号管理"), {}, G::AccountSettings, true, C::AtStart,
         QStringLiteral("子账号创建与权限管理"), {}, {}},
        {QStringLiteral("数据审核"), {}, G::None, true, C::AtStart,
         QStringLiteral("数据变更审核与确认"), {}, {}},
        {QStringLiteral("平台设置"), {QStringLiteral("系统名称自定义")}, G::SystemSettings, true,
         C::AtStart, QStringLiteral("系统名称与平台信息设置"), {}, {}},
        {QStringLiteral("修改账号密码"), {}, G::AccountSettings, true, C::AtStart,
         QStringLiteral("修改当前账号登录密码"), {}, {}},
        {QStringLiteral("logo设置"), {}, G::None, true, C::AtStart,
         QStringLiteral("系统Logo图标设置"), {}, {}},
        {QStringLiteral("功能管理"), {QStringLiteral("功能设置")}, G::SystemSettings, true,
         C::AtStart, QStringLiteral("模块功能启用与禁用"), {}, {}},
        {QStringLiteral("首页设置"), {}, G::SystemSettings, true, C::AtStart,
         QStringLiteral("自定义看板数据与快捷入口"), {}, QStringLiteral("自定义看板数据与快捷入口")},
        {QStringLiteral("数据同步"), {}, G::AccountSettings, false, C::AtStart,
         QStringLiteral("局域网多终端数据同步"), {}, QStringLiteral("局域网多终端数据同步")},
        {QStringLiteral("办公文件夹"), {}, G::AppCenter, false, C::AtStart,
         QStringLiteral("办公目录管理与文件检索"), {}, QStringLiteral("办公目录管理与文件检索")},
        {QStringLiteral("开具证明"), {}, G::AppCenter, false, C::AtStart,
         QStringLiteral("证明模板管理与开具记录"), {}, QStringLiteral("证明模板管理与开具")},
        {QStringLiteral("数据备份恢复"), {}, G::AccountSettings, true, C::AtStart,
         QStringLiteral("数据库备份与恢复"), {}, QStringLiteral("数据库备份与恢复")},
        {QStringLiteral("操作日志"), {QStringLiteral("操作日志查询")}, G::About, true, C::AtStart,
         QStringLiteral("系统操作日志查询"), {}, {}},
        {QStringLiteral("关于软件"), {}, G::About, false, C::AtStart,
         QStringLiteral("软件信息与更新日志"), {}, QStringLiteral("软件信息与更新日志")},
        {QStringLiteral("字典管理"), {}, G::SystemSettings, true, C::AtStart,
         QStringLiteral("自定义系统显示文字"), {}, QStringLiteral("自定义系统显示文字")},
        {QStringLiteral("标签管理"), {}, G::SystemSettings, true, C::AtStart,
         QStringLiteral("各业务模块人员标签自动统计与查看"), {},
         QStringLiteral("各业务模块人员标签自动统计与查看")},
        {QStringLiteral("自定义表单"), {}, G::AppCenter, false, C::AtStart,
         QStringLiteral("自建表单、灵活配置字段类型、填写与管理数据"), {},
         QStringLiteral("自建表单与数据管理"), false},
        {QStringLiteral("知禾智库"), {}, G::AppCenter, false, C::OnFirstClick,
         {}, {}, {}, false},
        {QStringLiteral("村组管理"), {}, G::Registry, false, C::Elsewhere,
         {}, {}, QStringLiteral("村民组/居民组管理")},
    };
    // clang-format on
    return list;
}

// Sidebar order of the catalogue pages (keys), group by group.
const QStringList SIDEBAR_ORDER = {
    QStringLiteral("办公文件夹"),   QStringLiteral("开具证明"),   QStringLiteral("自定义表单"),
    QStringLiteral("知禾智库"),     QStringLiteral("平台设置"),   QStringLiteral("首页设置"),
    QStringLiteral("功能管理"),     QStringLiteral("字典管理"),   QStringLiteral("标签管理"),
    QStringLiteral("修改账号密码"), QStringLiteral("子账号管理"), QStringLiteral("数据同步"),
    QStringLiteral("数据备份恢复"), QStringLiteral("操作日志"),   QStringLiteral("关于软件")};
}  // namespace

const QList<PageEntry>& page_catalogue() {
    return entries();
}

// Exact key comparison only; aliases are ignored, so 功能设置 gives null here but finds 功能管理 through
// find_page_entry.
const PageEntry* page_entry_by_key(const QString& key) {
    for (const PageEntry& entry : entries())
        if (entry.key == key) return &entry;
    return nullptr;
}

// All keys are tried before any alias, so a name that is one page's key and another page's alias
// resolves to the page whose key it is.
const PageEntry* find_page_entry(const QString& name) {
    if (const PageEntry* entry = page_entry_by_key(name)) return entry;
    for (const PageEntry& entry : entries())
        if (entry.aliases.contains(name)) return &entry;
    return nullptr;
}

// Walks SIDEBAR_ORDER rather than creation order and keeps the entries of the group. Pages missing
// from SIDEBAR_ORDER never appear here: the home page, 数据审核, logo设置 and 村组管理. Example: AppCenter
// gives 办公文件夹, 开具证明, 自定义表单, 知禾智库.
QList<const PageEntry*> sidebar_entries(SidebarGroup group) {
    QList<const PageEntry*> out;
    for (const QString& key : SIDEBAR_ORDER) {
        const PageEntry* entry = page_entry_by_key(key);
        if (entry && entry->group == group) out << entry;
    }
    return out;
}

// Headings of the system part of the sidebar in the order listed, each paired with the group whose
// entries go beneath it.
QList<QPair<QString, SidebarGroup>> system_sidebar_groups() {
    return {{QStringLiteral("系统设置"), SidebarGroup::SystemSettings},
            {QStringLiteral("账号设置"), SidebarGroup::AccountSettings},
            {QStringLiteral("关于软件"), SidebarGroup::About}};
}

// Maps a group to the top-level key its pages sit under; the three settings groups share
// SYSTEM_TEXT.
QString sidebar_top_of(SidebarGroup group) {
    switch (group) {
        case SidebarGroup::Home:
            return HOME_PAGE_KEY;
        case SidebarGroup::AppCenter:
            return APP_CENTER_TEXT;
        case SidebarGroup::SystemSettings:
        case SidebarGroup::AccountSettings:
        case SidebarGroup::About:
            return SYSTEM_TEXT;
        case SidebarGroup::None:
        case SidebarGroup::Registry:
            break;
    }
    // None and Registry reach here and get an empty text, as would a value outside the
    // enumerators.
    return QString();
}
