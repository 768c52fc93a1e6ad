/*
 * Stores village groups and assigns residents to them in SQLite. A resident's group_id holds a
 * group's id, 0 or NULL for no group, or a group name stored as text. The membership queries here
 * compare it numerically with CAST or an id column, so a name matches no group until
 * link_named_groups turns it into a group id. Listing counts members with one grouped pass over
 * the residents, while loading a single group counts with a correlated subquery. Deleting a group
 * or removing a member moves residents to 0, and the statistics text counts 0 and NULL as
 * unassigned.
 */
#include "residents/village_groups.h"

#include "core/clock.h"
#include "core/sqlite_db.h"

#include <QMap>

namespace {
// group_id is TEXT; compared with an INTEGER-affinity value (a column or a CAST) SQLite
// compares numerically, so "3" and "03" both belong to group 3.
const QString MEMBER_COUNT =
    QStringLiteral("(SELECT COUNT(*) FROM resident r WHERE r.group_id = g.id)");
// For a whole list, the residents are counted once per distinct group_id text and the few
// counts summed per group (the same numeric comparison), instead of one pass over every
// resident per group.
const QString MEMBER_COUNTS = QStringLiteral(
    "WITH member_counts AS MATERIALIZED (SELECT group_id AS gid, COUNT(*) AS n "
    "FROM resident WHERE group_id IS NOT NULL GROUP BY group_id) ");
// Sums the counts of every group_id text that equals this group numerically; for example, "3" held
// by 5 residents and "03" held by 2 give group 3 a count of 7, and COALESCE gives a group with no
// residents 0.
const QString LISTED_MEMBER_COUNT =
    QStringLiteral("(SELECT COALESCE(SUM(c.n), 0) FROM member_counts c WHERE c.gid = g.id)");

// The column order must match the SELECT lists of both list_village_groups and load_village_group:
// id, name, leader, phone, remark, created_at, member count.
VillageGroup group_from(const DbRow& row) {
    return {row[0].toLongLong(), row.text(1), row.text(2),        row.text(3),
            row.text(4),         row.text(5), row[6].toLongLong()};
}

// Any % and _ in the keyword keep their LIKE meaning, so they act as wildcards.
QString like_pattern(const QString& keyword) {
    return QLatin1Char('%') + keyword + QLatin1Char('%');
}
}  // namespace

QList<VillageGroup> list_village_groups(SqliteConnection& conn, const QString& keyword) {
    // The WITH clause goes before the SELECT so that LISTED_MEMBER_COUNT can read member_counts.
    QString sql = MEMBER_COUNTS + QStringLiteral(
                                      "SELECT g.id, g.group_name, g.leader, g.phone, g.remark, "
                                      "g.created_at, %1 FROM village_groups g")
                                      .arg(LISTED_MEMBER_COUNT);
    QVariantList params;
    const QString key = keyword.trimmed();
    // A blank keyword lists every group; otherwise the name or the leader must contain the
    // keyword.
    if (!key.isEmpty()) {
        sql += QStringLiteral(" WHERE g.group_name LIKE ? OR g.leader LIKE ?");
        params << like_pattern(key) << like_pattern(key);
    }
    QList<VillageGroup> groups;
    for (const DbRow& row : conn.query(sql + QStringLiteral(" ORDER BY g.id"), params))
        groups.push_back(group_from(row));
    return groups;
}

std::optional<VillageGroup> load_village_group(SqliteConnection& conn, qint64 id) {
    const auto row = conn.query_one(QStringLiteral("SELECT g.id, g.group_name, g.leader, g.phone, "
                                                   "g.remark, g.created_at, %1 FROM "
                                                   "village_groups g WHERE g.id=?")
                                        .arg(MEMBER_COUNT),
                                    {id});
    // An unknown id yields no group instead of an error.
    if (!row) return std::nullopt;
    return group_from(*row);
}

qint64 save_village_group(SqliteConnection& conn, std::optional<qint64> id, const QString& name,
                          const QString& leader, const QString& phone, const QString& remark) {
    // With an id the row is updated and that same id returned; without one a new group is
    // inserted, stamped with get_sync_stamp as its creation time, and its new id returned.
    if (id) {
        conn.exec(QStringLiteral("UPDATE village_groups SET group_name=?, leader=?, phone=?, "
                                 "remark=? WHERE id=?"),
                  {name, leader, phone, remark, *id});
        return *id;
    }
    conn.exec(QStringLiteral("INSERT INTO village_groups (group_name, leader, phone, remark, "
                             "created_at) VALUES (?, ?, ?, ?, ?)"),
              {name, leader, phone, remark, get_sync_stamp()});
    return conn.last_insert_id();
}

qint64 count_group_members(SqliteConnection& conn, qint64 group_id) {
    return conn
        .scalar(QStringLiteral("SELECT COUNT(*) FROM resident WHERE group_id = CAST(? AS INTEGER)"),
                {group_id})
        .toLongLong();
}

// Collects, trimmed, the text group_id values that are names rather than numbers, with how many
// residents carry each. Empty texts and integer-looking ones such as "3" or " 03 " are skipped
// because they already compare equal to a group id. The QMap returns the names sorted.
QList<UnlinkedGroupName> unlinked_group_names(SqliteConnection& conn) {
    QMap<QString, qint64> counts;
    for (const DbRow& row : conn.query(QStringLiteral(
             "SELECT TRIM(group_id), COUNT(*) FROM resident WHERE group_id IS NOT NULL "
             "AND typeof(group_id) = 'text' GROUP BY TRIM(group_id)"))) {
        const QString name = row.text(0);
        bool numeric = false;
        name.toLongLong(&numeric);
        if (name.isEmpty() || numeric) continue;
        counts[name] += row[1].toLongLong();
    }
    QList<UnlinkedGroupName> names;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        names << UnlinkedGroupName{it.key(), it.value()};
    return names;
}

qint64 link_named_groups(SqliteConnection& conn) {
    // All names are linked under one transaction, committed only after the last one.
    DbTransaction tx(conn);
    qint64 changed = 0;
    const QString stamp = get_sync_stamp();
    for (const UnlinkedGroupName& unlinked : unlinked_group_names(conn)) {
        // A name reuses the group with exactly that name and the lowest id; if there is none, a
        // new group with empty leader, phone and remark is made for it.
        const QVariant existing = conn.scalar(
            QStringLiteral("SELECT id FROM village_groups WHERE group_name = ? ORDER BY id LIMIT 1"),
            {unlinked.name});
        const qint64 group_id =
            existing.isNull() ? save_village_group(conn, std::nullopt, unlinked.name, QString(),
                                                   QString(), QString())
                              : existing.toLongLong();
        // Every resident whose trimmed text equals the name gets the id and a fresh sync stamp;
        // for example, residents holding "二组" and " 二组" both move to the same group. changes()
        // then adds this statement's row count to the returned total.
        conn.exec(QStringLiteral("UPDATE resident SET group_id = ?, sync_stamp = ? "
                                 "WHERE typeof(group_id) = 'text' AND TRIM(group_id) = ?"),
                  {QString::number(group_id), stamp, unlinked.name});
        changed += conn.changes();
    }
    tx.commit();
    return changed;
}

void delete_village_group(SqliteConnection& conn, qint64 group_id) {
    // Members are moved to 0 and the group is deleted in one transaction, so after the commit no
    // resident refers to the removed id.
    DbTransaction tx(conn);
    conn.exec(
        QStringLiteral("UPDATE resident SET group_id = 0 WHERE group_id = CAST(? AS INTEGER)"),
        {group_id});
    conn.exec(QStringLiteral("DELETE FROM village_groups WHERE id=?"), {group_id});
    tx.commit();
}

QList<GroupMember> list_group_members(SqliteConnection& conn, qint64 group_id,
                                      const QString& keyword) {
    QString sql = QStringLiteral(
        "SELECT id, name, idcard, gender, birth_date, phone, house_no, "
        "relation, family_count, grid_worker FROM resident WHERE group_id = CAST(? AS INTEGER)");
    QVariantList params{group_id};
    const QString key = keyword.trimmed();
    // The keyword narrows the members to those whose name or ID card contains it.
    if (!key.isEmpty()) {
        sql += QStringLiteral(" AND (name LIKE ? OR idcard LIKE ?)");
        params << like_pattern(key) << like_pattern(key);
    }
    QList<GroupMember> members;
    for (const DbRow& row : conn.query(sql + QStringLiteral(" ORDER BY id"), params))
        members.push_back({row[0].toLongLong(), row.text(1), row.text(2), row.text(3), row.text(4),
                           row.text(5), row.text(6), row.text(7), row.text(8), row.text(9)});
    return members;
}

void remove_group_member(SqliteConnection& conn, qint64 resident_id) {
    // Group 0 is the value the statistics count as unassigned.
    conn.exec(QStringLiteral("UPDATE resident SET group_id = 0 WHERE id=?"), {resident_id});
}

QString group_statistics_text(SqliteConnection& conn) {
    QStringList lines{QStringLiteral("📊 按组统计居民数量："), QString()};
    qint64 total = 0;
    for (const VillageGroup& group : list_village_groups(conn)) {
        lines << QStringLiteral("  %1：%2 人").arg(group.group_name).arg(group.member_count);
        total += group.member_count;
    }
    // Unassigned means group_id is 0 or NULL. The unassigned line appears only when there are such
    // residents, but they always enter the total; for example, groups of 12 and 8 plus 3
    // unassigned give 合计：23 人.
    const qint64 unassigned =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM resident WHERE group_id = CAST(0 AS "
                                   "INTEGER) OR group_id IS NULL"))
            .toLongLong();
    if (unassigned > 0) lines << QStringLiteral("  未分组：%1 人").arg(unassigned);
    total += unassigned;
    lines << QString() << QStringLiteral("  合计：%1 人").arg(total);
    return lines.join(QLatin1Char('\n'));
}

QList<QStringList> group_export_rows(const QList<VillageGroup>& groups) {
    // The first row is the header; each group then adds one row, with an empty member cell when
    // its count is 0.
    QList<QStringList> rows{{QStringLiteral("组名"), QStringLiteral("组长"),
                             QStringLiteral("联系电话"), QStringLiteral("备注"),
                             QStringLiteral("创建时间"), QStringLiteral("成员数")}};
    for (const VillageGroup& group : groups)
        rows << QStringList{
            group.group_name, group.leader,
            group.phone,      group.remark,
            group.created_at, group.member_count ? QString::number(group.member_count) : QString()};
    return rows;
}
