#pragma once
// One file row made ready for the database: its compared values as UTF-8 with their hash, its
// custom values, or why it is skipped or fails. No database access: the group names come in
// as a map.

#include "office/table_rows.h"
#include "records/import_plan.h"
#include "records/import_rows.h"

#include <QHash>
#include <QStringEncoder>
#include <QStringList>

bool is_blank_row(const QStringList& row);

// The unknown group names in the group column of `rows` (header first), in order of first
// appearance; empty when the plan names no groups or `group_ids` is empty (then names are kept).
QList<UnknownGroup> unknown_groups(const TableRows& rows, const ImportPlan& plan,
                                   const QHash<QString, QString>& group_ids);

class ImportRowConverter {
public:
    // group_ids: village group name to id, used when the plan names groups (a name not in it
    // gives "0"); empty leaves the group cells as they are.
    ImportRowConverter(const ImportPlan& plan, QHash<QString, QString> group_ids);

    // Appends the row to the block.
    void convert(const QStringList& row, PreparedBlock& block);

private:
    const ImportPlan& m_plan;
    const QHash<QString, QString> m_group_ids;
    const int m_group_index;  // -1 when group cells are taken as they are
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};
