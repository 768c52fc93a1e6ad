#pragma once
// Which page serves which sidebar entry. Register pages and system pages of later areas are
// added here; an entry whose page does not exist yet gets none (its item stays without page).
//
// Hooks the main window calls on a page when it has them (public slots or Q_INVOKABLE):
//   refresh_all()                   home page, whenever it is shown
//   refresh()                       村组管理 and 自定义表单, when shown
//   refresh_template_list()         开具证明, when shown
//   refresh_folder_status()         办公文件夹, when shown
//   bool open_resident_detail(QVariant id)   居民信息, for the assistant and other pages;
//                                   false makes the window search the id instead
// A page is searchable from outside through a QLineEdit named search_edit (or search_input,
// keyword_edit, filter_edit) and a QPushButton named search_btn (or btn_search, query_btn).

#include <QString>
#include <QWidget>

struct ModuleEntry;
class MainWin;

// Connects the register pages with the dialogs of other areas (supporters, linked records).
void install_page_hooks();
// The page of a register module; never null (the generic register page, or a plain page for the modules whose own page does not exist yet).
QWidget* create_module_page(const ModuleEntry& module, MainWin* window);
// The page of a custom module (Part of the module settings).
QWidget* create_custom_module_page(const QString& name, MainWin* window);
// The home page.
QWidget* create_home_page(const QString& sys_name, MainWin* window);
// A system page by its sidebar name; null when that page is not available.
QWidget* create_system_page(const QString& name, MainWin* window);

// A plain page that shows a title and a short hint.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    PlaceholderPage(const QString& title, const QString& hint, QWidget* parent = nullptr);
};
