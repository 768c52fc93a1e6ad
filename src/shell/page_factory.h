#pragma once
// Which page serves which sidebar entry. Register pages and system pages of later areas are
// added here; an entry whose page does not exist yet gets none (its item stays without page).

#include <QString>
#include <QWidget>

struct ModuleEntry;
class MainWin;

// The page of a register module; never null (a plain page until its real class exists).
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
