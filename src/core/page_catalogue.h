#pragma once
// The pages of the main window that are not register pages (home, application centre, system
// pages), plus the register pages with a subtitle of their own: where the sidebar lists them,
// the other names that reach them and the top bar's subtitles. The sidebar, navigation by name
// and the top bar read this one table; the page factory attaches a creator to each key.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Where the sidebar lists a page.
enum class SidebarGroup {
    None,             // not in the sidebar (reached by name only)
    Home,             // the top item 首页 itself
    AppCenter,        // under 应用中心
    SystemSettings,   // 系统管理 > 系统设置
    AccountSettings,  // 系统管理 > 账号设置
    About,            // 系统管理 > 关于软件
    Registry,         // under its register category (a register module)
};

enum class PageCreation {
    AtStart,       // built with the window
    OnFirstClick,  // built by the first sidebar click on it
    Elsewhere,     // built by the window itself (home) or as a register page
};

struct PageEntry {
    QString key;          // the sidebar item's key and the page's title
    QStringList aliases;  // further names that reach the page by name
    SidebarGroup group = SidebarGroup::None;
    // Under 系统管理: listed for the administrator only (a sub-account sees the others
    // directly under 系统管理, without the middle items).
    bool admin_only = false;
    PageCreation creation = PageCreation::AtStart;
    // Subtitle after a sidebar click on the page; empty gives DEFAULT_SUBTITLE.
    QString click_subtitle;
    // Title and subtitle when the page is shown by navigation; empty gives the key and
    // DEFAULT_SUBTITLE.
    QString shown_title;
    QString shown_subtitle;
    // Navigation by name selects the page's sidebar item. Of the application centre only
    // 办公文件夹 and 开具证明 are selected that way.
    bool selected_by_name = true;
};

inline const QString DEFAULT_SUBTITLE = QStringLiteral("数据管理");
inline const QString HOME_PAGE_KEY = QStringLiteral("首页");
inline const QString APP_CENTER_TEXT = QStringLiteral("应用中心");
inline const QString SYSTEM_TEXT = QStringLiteral("系统管理");

// Every entry, in the order the window creates the pages (the sidebar has its own order, see
// sidebar_entries()).
const QList<PageEntry>& page_catalogue();
// The entry whose key or alias is `name`; null for other names.
const PageEntry* find_page_entry(const QString& name);
// The entry whose key is `key`; null for aliases and other names.
const PageEntry* page_entry_by_key(const QString& key);
// The entries of one sidebar group in sidebar order.
QList<const PageEntry*> sidebar_entries(SidebarGroup group);
// The administrator's middle items under 系统管理, in order, with their groups.
QList<QPair<QString, SidebarGroup>> system_sidebar_groups();
// The top item under which the sidebar lists a catalogue page (首页, 应用中心 or 系统管理);
// empty for pages outside those (register modules, pages without an item).
QString sidebar_top_of(SidebarGroup group);
