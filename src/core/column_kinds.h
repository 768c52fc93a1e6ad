#pragma once
// What the generic register code must know about some stored columns beyond their label: the
// registry's tables carry these kinds so that pages, the editor, the import and the export act
// on the kind of a column, never on the name of its table.

#include <QString>
#include <QStringList>

enum class ColumnKind {
    Text,
    GroupReference,      // a village group's id, shown and imported by the group's name
    HouseholdReference,  // a household head's name; the resident's id sits in a sibling column
    ResidentName,        // typed with a completion list of residents ("name（ID）")
    Choice,              // one of a fixed list of texts
    IdNumber,            // an ID number: must never pass through a floating-point cell
    Supporters,          // the JSON list of supporters
};

// The kind of `column` of the registry table `table`; Text for every other column.
ColumnKind column_kind(const QString& table, const QString& column);

// Whether `column` of `table` holds values of one width (ID numbers, phones, dates, account and
// certificate numbers): a list shows such a column as wide as its values.
bool holds_fixed_width_values(const QString& table, const QString& column);

// The table's column that holds a village group id; empty when it has none.
QString group_reference_column(const QString& table);

// The group column that the table's editor chooses in a row of its own: the group column when
// the registry lists it among the table's columns, else empty.
QString edited_group_column(const QString& table);

// For a HouseholdReference column, the column holding the linked resident's id.
QString household_id_column(const QString& table, const QString& column);

// Stored columns that keep a record's links (group id, linked residents' ids) and that the
// editor must read although no input shows them.
QStringList link_id_columns(const QString& table);

// The fixed choices of a Choice column, in the order they are offered.
QStringList column_choices(const QString& table, const QString& column);

// The register whose records are the residents themselves: its editor offers no resident
// picker, and deleting its records changes the derived households.
const QString& resident_source_table();
