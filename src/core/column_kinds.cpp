/*
 * Answers every question about a column from one fixed table of (table, column) entries:
 * find_entry's linear search gives the kind, the household id column and the choices. Columns
 * absent from the table fall back to name rules, supporters and ID-number keys, and otherwise
 * count as Text. The group and link helpers scan the same table, and edited_group_column further
 * requires the registry to list the group column among the table's columns.
 */
#include "core/column_kinds.h"

#include "core/module_registry.h"

namespace {
// One entry per known column; id_column is null and choices are empty except for the kinds that
// use them.
struct KindEntry {
    const char* table;
    const char* column;
    ColumnKind kind;
    const char* id_column;                  // HouseholdReference: where the resident id is kept
    std::initializer_list<const char*> choices;  // Choice: the offered texts
};

// clang-format off
const KindEntry KIND_TABLE[] = {
    {"resident", "group_id", ColumnKind::GroupReference, nullptr, {}},
    {"children", "group_id", ColumnKind::GroupReference, nullptr, {}},
    {"moved_out_children", "household_name", ColumnKind::HouseholdReference, "household_id", {}},
    {"family_relations", "household_name_1", ColumnKind::HouseholdReference, "household_id_1", {}},
    {"family_relations", "household_name_2", ColumnKind::HouseholdReference, "household_id_2", {}},
    {"household", "head_name", ColumnKind::ResidentName, nullptr, {}},
    {"student", "guardian", ColumnKind::ResidentName, nullptr, {}},
    {"student", "study_stage", ColumnKind::Choice, nullptr, {"幼儿园", "小学", "初中", "高中", "大学"}},
    {"moved_out_children", "gender", ColumnKind::Choice, nullptr, {"男", "女"}},
    {"moved_out_children", "relation", ColumnKind::Choice, nullptr, {"女儿", "儿子", "其他"}},
    {"family_relations", "relation_type", ColumnKind::Choice, nullptr, {"父子", "母子", "兄弟", "叔侄", "祖孙", "其他"}},
};
// clang-format on

const KindEntry* find_entry(const QString& table, const QString& column) {
    // A linear scan that returns the first matching pair; each (table, column) pair appears only
    // once in KIND_TABLE.
    for (const KindEntry& entry : KIND_TABLE)
        if (table == QLatin1String(entry.table) && column == QLatin1String(entry.column))
            return &entry;
    return nullptr;
}

// Every register names its ID-number columns one of these ways.
bool is_id_number_key(const QString& column) {
    // A substring match, so a column such as "mother_id_card" counts as well as "idcard".
    return column.contains(QLatin1String("idcard")) || column.contains(QLatin1String("id_card"));
}
}  // namespace

bool holds_fixed_width_values(const QString& table, const QString& column) {
    // ID numbers come first; then a name-suffix test, e.g. "birth_date" ends with "date", while
    // "phone_note" matches no suffix because only endings count.
    if (column_kind(table, column) == ColumnKind::IdNumber) return true;
    // Phones, dates and times, card, account and certificate numbers, by how registers name them.
    static const char* const SUFFIXES[] = {"phone", "date", "_time", "birth", "created_at",
                                           "_no",   "card", "account"};
    for (const char* suffix : SUFFIXES)
        if (column.endsWith(QLatin1String(suffix))) return true;
    return false;
}

ColumnKind column_kind(const QString& table, const QString& column) {
    // Listed entries take precedence over the name rules, so a listed column never becomes
    // IdNumber or Supporters by its name.
    if (const KindEntry* entry = find_entry(table, column)) return entry->kind;
    // A column named "supporters" has this kind in every table.
    if (column == QLatin1String("supporters")) return ColumnKind::Supporters;
    if (is_id_number_key(column)) return ColumnKind::IdNumber;
    return ColumnKind::Text;
}

QString group_reference_column(const QString& table) {
    // Returns the first GroupReference entry of the table, e.g. "group_id" for "resident"; tables
    // without one give an empty string.
    for (const KindEntry& entry : KIND_TABLE)
        if (entry.kind == ColumnKind::GroupReference && table == QLatin1String(entry.table))
            return QString::fromLatin1(entry.column);
    return QString();
}

QString edited_group_column(const QString& table) {
    const QString column = group_reference_column(table);
    // Empty unless the registry's column list for the table also contains the group column.
    if (column.isEmpty() || !registry_table_columns(table).contains(column)) return QString();
    return column;
}

QString household_id_column(const QString& table, const QString& column) {
    const KindEntry* entry = find_entry(table, column);
    // Entries whose kind is not HouseholdReference have a null id_column, so they give an empty
    // string like unlisted columns.
    if (!entry || !entry->id_column) return QString();
    return QString::fromLatin1(entry->id_column);
}

// The edited group column comes first, then the id columns in table order; e.g. "family_relations"
// gives "household_id_1", "household_id_2".
QStringList link_id_columns(const QString& table) {
    QStringList columns;
    const QString group = edited_group_column(table);
    if (!group.isEmpty()) columns << group;
    for (const KindEntry& entry : KIND_TABLE) {
        if (table != QLatin1String(entry.table)) continue;
        if (entry.id_column) columns << QString::fromLatin1(entry.id_column);
    }
    return columns;
}

QStringList column_choices(const QString& table, const QString& column) {
    QStringList choices;
    if (const KindEntry* entry = find_entry(table, column))
        for (const char* choice : entry->choices) choices << QString::fromUtf8(choice);
    return choices;
}

const QString& resident_source_table() {
    // A function-local static, built once on first use and returned by reference.
    static const QString table = QStringLiteral("resident");
    return table;
}
