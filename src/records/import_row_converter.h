#pragma once
// One file row made ready for the database: its compared values as UTF-8 with their hash, its
// custom values, or why it is skipped or fails; and the group names the file gives that no
// village group has. No database access: the group names come in as a map.

#include "office/text_row.h"
#include "records/import_plan.h"
#include "records/import_rows.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

// True when every cell holds only blanks (as QChar::isSpace judges).
bool is_blank_row(const TextRow& row);

class ImportRowConverter {
public:
    // group_ids: village group name to id, used when the plan names groups (a name not in it
    // gives "0"); empty leaves the group cells as they are.
    ImportRowConverter(const ImportPlan& plan, const QHash<QString, QString>& group_ids);

    // Appends the data row to the block; false, with nothing appended, for a blank row.
    bool convert(int row_number, const TextRow& row, PreparedBlock& block);

    // The group names of the rows converted so far that are no village group's name, in order
    // of first appearance; none when the plan names no groups or there are no groups (then
    // names are kept).
    const QList<UnknownGroup>& unknown_groups() const { return m_unknown; }

    // The rows whose ID number cannot be right (wrong length, date or check digit), as
    // "第{row}行：{header}可能有误：{reason}": advice only, the rows are imported as they are.
    const QStringList& id_warnings() const { return m_id_warnings; }

private:
    void note_group(int row_number, std::string_view name);
    void note_id_number(int row_number, const ImportColumn& column, std::string_view value);

    const ImportPlan& m_plan;
    QHash<QByteArray, QByteArray> m_group_ids;  // UTF-8
    const int m_group_index;                    // -1 when group cells are taken as they are
    QHash<QByteArray, int> m_unknown_at;
    QList<UnknownGroup> m_unknown;
    const QDate m_today;
    QStringList m_id_warnings;
};
