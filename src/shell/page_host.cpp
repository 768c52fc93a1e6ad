/*
 * Keeps the window's stacked pages and four ways to reach them: the home page, plus maps for
 * register modules, custom modules and catalogue keys. Pages are added to the stack once, either
 * when the window is built (home, custom modules, catalogue pages marked for start) or on first
 * request through the ensure methods, which return the stored page when a map already holds one.
 * page_for_name and name_of translate between sidebar names and widgets in both directions, so the
 * window can switch by name and report the name of the shown page.
 */
#include "shell/page_host.h"

#include "core/console.h"
#include "core/custom_modules.h"
#include "core/module_registry.h"
#include "core/page_catalogue.h"
#include "shell/page_factory.h"
#include "ui/app_context.h"

PageHost::PageHost(AppContext& context, QWidget* parent)
    : QStackedWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("pageStack"));
}

void PageHost::create_home_page(const QString& sys_name) {
    // The page is named homePage only when the factory left its object name empty, so a name the
    // page sets itself is kept.
    home_page = ::create_home_page(sys_name, this, m_context);
    if (home_page->objectName().isEmpty()) home_page->setObjectName(QStringLiteral("homePage"));
    addWidget(home_page);
}

void PageHost::create_custom_module_pages() {
    for (const CustomModule& module :
         enabled_custom_modules(QStringLiteral("[页面创建] 自定义模块读取失败: "))) {
        // Names that already hold a page are skipped, so calling this again adds pages only for
        // newly enabled modules.
        if (custom_module_pages.contains(module.name)) continue;
        if (QWidget* page = create_custom_module_page(module, this)) {
            custom_module_pages.insert(module.name, page);
            addWidget(page);
        }
    }
}

void PageHost::create_catalogue_pages() {
    for (const PageEntry& entry : page_catalogue()) {
        // Only entries marked for creation at start are built here; the rest wait for
        // ensure_catalogue_page. A constructor that throws is printed, and the loop goes on with
        // the next entry.
        if (entry.creation != PageCreation::AtStart) continue;
        try {
            ensure_catalogue_page(entry.key);
        } catch (const std::exception& e) {
            console_print(QStringLiteral("[页面创建] 失败 [") + entry.key + QStringLiteral("]: ") +
                          QString::fromUtf8(e.what()));
        }
    }
}

QWidget* PageHost::ensure_module_page(const QString& name) {
    if (QWidget* page = module_pages.value(name)) return page;
    const ModuleEntry* module = find_module(name);
    if (!module) return nullptr;
    // When construction throws, the error is printed and nothing is stored, so a later request
    // tries to build the page again.
    try {
        QWidget* page = create_module_page(*module, this, &m_context);
        if (!page) return nullptr;
        module_pages.insert(name, page);
        addWidget(page);
        return page;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[页面创建] 失败 [") + name + QStringLiteral("]: ") +
                      QString::fromUtf8(e.what()));
        return nullptr;
    }
}

QWidget* PageHost::ensure_catalogue_page(const QString& key) {
    if (QWidget* page = system_pages.value(key)) return page;
    // A sub-account's window holds no administrator page, so that no name reaches one.
    const PageEntry* entry = page_entry_by_key(key);
    // A key with no catalogue entry passes this check and is left to the factory, which returns
    // null for a key without a creator.
    if (entry && entry->admin_only && !m_context.session().is_admin()) return nullptr;
    QWidget* page = create_catalogue_page(key, this, m_context);
    if (!page) return nullptr;
    system_pages.insert(key, page);
    addWidget(page);
    return page;
}

QWidget* PageHost::page_for_name(const QString& name) const {
    if (name == HOME_PAGE_KEY) return home_page;
    if (QWidget* page = module_pages.value(name)) return page;
    if (QWidget* page = custom_module_pages.value(name)) return page;
    // A name that is not a module is resolved through the catalogue, by key or alias, and mapped
    // to the page stored under the entry's key; this is null when that page was never built.
    if (const PageEntry* entry = find_page_entry(name)) return system_pages.value(entry->key);
    return nullptr;
}

QString PageHost::name_of(QWidget* page) const {
    if (!page) return QString();
    if (page == home_page) return HOME_PAGE_KEY;
    // Scans the catalogue, module and custom module maps in that order and returns the key of the
    // first entry holding this page.
    for (const QMap<QString, QWidget*>* pages :
         {&system_pages, &module_pages, &custom_module_pages})
        for (auto it = pages->begin(); it != pages->end(); ++it)
            if (it.value() == page) return it.key();
    return QString();
}
