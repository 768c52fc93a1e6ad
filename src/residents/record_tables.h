#pragma once
// Small read-only tables of the residents area's dialogs (family members, moved-out children,
// related households): whole-row selection, one line per row, tall enough for eight rows.

#include "core/module_registry.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;
class QWidget;

// A read-only table that selects one whole row at a time and shows no row numbers; callers add
// the rows and size the columns.
QTableWidget* make_list_table(QWidget* parent, const QString& object_name,
                              const QStringList& headers);
QTableWidget* make_record_table(QWidget* parent, const QString& object_name,
                                const QStringList& headers, const QList<QStringList>& rows);
// A section heading (style "sectionTitle").
QLabel* make_section_heading(QWidget* parent, const QString& text);
// A grey line under a table (style "hintText").
QLabel* make_hint_label(QWidget* parent, const QString& text);

// The fields the detail of a moved-out child shows (from a household or a resident).
const QList<ModuleColumn>& moved_out_detail_columns();
