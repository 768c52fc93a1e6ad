#pragma once
// The built-in registry of the 41 registers: category, module name (the key everywhere),
// table and the ordered column labels with the column each label is stored in.

#include <QList>
#include <QString>
#include <QStringList>

struct ModuleColumn {
    QString label;
    QString column;
};

struct ModuleEntry {
    QString category;
    QString name;
    QString table;
    QList<ModuleColumn> columns;  // display order; the label map
    QString icon;                 // emoji of the module's sidebar entry and home-page card

    QStringList labels() const;
    QStringList column_names() const;
    // The column a label is stored in; empty for a label the module lacks.
    QString column_for(const QString& label) const;
    QString label_for(const QString& column_name) const;
};

extern const QList<ModuleEntry> MODULES;

const ModuleEntry* find_module(const QString& name);
// The module's icon, "📌" for a name outside the registry.
QString get_module_icon(const QString& module_name);
QStringList module_names();
// Categories in order of first occurrence (the sidebar groups).
QStringList module_categories();
// Distinct tables in registry order.
QStringList registry_tables();
// The union of the mapped columns of every module on that table, in registry order.
QStringList registry_table_columns(const QString& table);
// The column a built-in label of any module on that table is stored in (the first module in
// registry order that has it); empty for a label none of them uses.
QString registry_column_for_label(const QString& table, const QString& label);
// owner, sync_stamp, create_time, update_time: present in every registry table.
const QStringList& SYSTEM_COLUMNS();
