#pragma once
// Village groups (village_groups) and their members (resident.group_id). A group id is compared
// with group_id the way SQLite compares a number with a text column, so "3" matches group 3.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class SqliteConnection;

struct VillageGroup {
    qint64 id = 0;
    QString group_name, leader, phone, remark, created_at;
    qint64 member_count = 0;
};

// Groups in id order with their member counts; with a keyword, those whose name or leader
// contains it.
QList<VillageGroup> list_village_groups(SqliteConnection& conn, const QString& keyword = QString());
std::optional<VillageGroup> load_village_group(SqliteConnection& conn, qint64 id);
// Inserts (id empty, created_at = now) or updates the four fields; returns the group id.
qint64 save_village_group(SqliteConnection& conn, std::optional<qint64> id, const QString& name,
                          const QString& leader, const QString& phone, const QString& remark);
qint64 count_group_members(SqliteConnection& conn, qint64 group_id);
// Clears the group of its members (group_id 0) and deletes it, in one transaction.
void delete_village_group(SqliteConnection& conn, qint64 group_id);

struct GroupMember {
    qint64 id = 0;
    QString name, idcard, gender, birth_date, phone, house_no, relation, family_count, grid_worker;
};
QList<GroupMember> list_group_members(SqliteConnection& conn, qint64 group_id,
                                      const QString& keyword = QString());
void remove_group_member(SqliteConnection& conn, qint64 resident_id);

// A group name that residents carry in group_id instead of a group's id: an import made while
// the office had no such group keeps the name as it stood in the file.
struct UnlinkedGroupName {
    QString name;
    qint64 residents = 0;
};
// Every such name (trimmed; empty values, "0" and numbers are not names), in name order.
QList<UnlinkedGroupName> unlinked_group_names(SqliteConnection& conn);
// Points the residents of every unlinked name at the group of that name, creating the groups
// that do not exist yet, in one transaction. Returns how many residents changed.
qint64 link_named_groups(SqliteConnection& conn);

// The text of the per-group statistics box.
QString group_statistics_text(SqliteConnection& conn);

// The rows of the group list export: the header, then one row per group (empty values as
// empty cells, the member count as a bare number, 0 as an empty cell).
QList<QStringList> group_export_rows(const QList<VillageGroup>& groups);
