#pragma once
// Which page serves which sidebar entry: the creators of the register pages and of the
// catalogue's pages (core/page_catalogue.h). Every page gets the window's application context;
// a key without a creator gets no page (its item stays without one).

#include <QString>
#include <QWidget>

class AppContext;
struct CustomModule;
struct ModuleEntry;

// The page of a register module; never null (the module's own page, else the generic register
// page).
QWidget* create_module_page(const ModuleEntry& module, QWidget* parent = nullptr,
                            AppContext* context = nullptr);
// The info page of a custom module listed under 应用中心.
QWidget* create_custom_module_page(const CustomModule& module, QWidget* parent);
// The home page.
QWidget* create_home_page(const QString& sys_name, QWidget* parent, AppContext& context);
// The page of a catalogue key; null when that page is not available.
QWidget* create_catalogue_page(const QString& key, QWidget* parent, AppContext& context);
