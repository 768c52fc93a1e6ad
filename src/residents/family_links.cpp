/*
 * Reads the resident, moved_out_children and family_relations tables on a given connection and
 * turns each row into a plain struct. Most lookups match the house number as exact text in SQL.
 * family_by_normalised_house_no instead walks every resident and compares normalised house
 * numbers, optionally after stripping a leading label. Every resident query selects
 * MEMBER_COLUMNS, so member_from's column positions depend on that list's order.
 */
#include "residents/family_links.h"

#include "core/sqlite_db.h"
#include "residents/house_number.h"

#include <algorithm>

namespace {
// This order fixes the indexes member_from reads: 0 is id and 6 is house_no.
const QString MEMBER_COLUMNS =
    QStringLiteral("id, name, idcard, gender, relation, phone, house_no");

FamilyMember member_from(const DbStatement& stmt) {
    return {stmt.value(0).toLongLong(),
            stmt.text(1),
            stmt.text(2),
            stmt.text(3),
            stmt.text(4),
            stmt.text(5),
            stmt.text(6)};
}
}  // namespace

QList<FamilyMember> family_by_normalised_house_no(SqliteConnection& conn, const QString& house_no,
                                                  HouseNoLabel label) {
    const bool strip = label == HouseNoLabel::STRIP;
    // The key is normalised the same way as each resident's number below, so both sides go through
    // the same label stripping.
    const std::string key =
        normalize_house_no_utf8((strip ? strip_house_no_label(house_no) : house_no).toStdString());
    // When the given number normalises to empty, nothing is returned, so residents whose numbers
    // also normalise to empty are never listed together.
    if (key.empty()) return {};
    QList<FamilyMember> heads, others;
    // Every resident is compared, but only the house-number bytes of non-members are read.
    DbStatement stmt(conn,
                     QStringLiteral("SELECT %1 FROM resident ORDER BY id").arg(MEMBER_COLUMNS));
    while (stmt.step()) {
        // Reading past a label needs the text as a QString; only the smart form filler asks.
        const std::string other = strip ? normalize_house_no_utf8(
                                              strip_house_no_label(stmt.text(6)).toStdString())
                                        : normalize_house_no_utf8(stmt.utf8(6));
        if (other != key) continue;
        FamilyMember member = member_from(stmt);
        (member.relation.contains(QStringLiteral("户主")) ? heads : others)
            .push_back(std::move(member));
    }
    return heads + others;
}

QList<FamilyMember> family_by_exact_house_no(SqliteConnection& conn, const QString& house_no) {
    QList<FamilyMember> members;
    if (house_no.isEmpty()) return members;
    // Heads sort first only when the relation is exactly "户主"; everyone else follows by name.
    DbStatement stmt(conn,
                     QStringLiteral("SELECT %1 FROM resident WHERE house_no=? "
                                    "ORDER BY CASE WHEN relation='户主' THEN 0 ELSE 1 END, name")
                         .arg(MEMBER_COLUMNS));
    stmt.bind_all({house_no});
    while (stmt.step()) members.push_back(member_from(stmt));
    return members;
}

QList<FamilyMember> residents_with_house_no(SqliteConnection& conn, const QString& house_no) {
    QList<FamilyMember> members;
    if (house_no.isEmpty()) return members;
    DbStatement stmt(
        conn,
        QStringLiteral("SELECT %1 FROM resident WHERE house_no=? ORDER BY id").arg(MEMBER_COLUMNS));
    stmt.bind_all({house_no});
    while (stmt.step()) members.push_back(member_from(stmt));
    return members;
}

std::optional<FamilyMember> resident_by_idcard(SqliteConnection& conn, const QString& idcard) {
    // There is no empty-text check here, so an empty idcard matches a resident whose ID number is
    // stored as empty text.
    DbStatement stmt(conn,
                     QStringLiteral("SELECT %1 FROM resident WHERE idcard=? ORDER BY id LIMIT 1")
                         .arg(MEMBER_COLUMNS));
    stmt.bind_all({idcard});
    if (!stmt.step()) return std::nullopt;
    return member_from(stmt);
}

std::optional<FamilyMember> head_by_exact_house_no(SqliteConnection& conn,
                                                   const QString& house_no) {
    // instr(relation, '户主') > 0 is a contains test, so relations that merely include "户主" also
    // qualify; the lowest id wins.
    DbStatement stmt(conn, QStringLiteral("SELECT %1 FROM resident WHERE house_no=? AND "
                                          "instr(relation, '户主') > 0 ORDER BY id LIMIT 1")
                               .arg(MEMBER_COLUMNS));
    stmt.bind_all({house_no});
    if (!stmt.step()) return std::nullopt;
    return member_from(stmt);
}

QList<MovedOutChild> moved_out_children_of(SqliteConnection& conn, qint64 resident_id) {
    QList<MovedOutChild> children;
    for (const DbRow& row :
         conn.query(QStringLiteral("SELECT id, name, gender, phone, current_address, relation FROM "
                                   "moved_out_children WHERE household_id=? ORDER BY id"),
                    {QString::number(resident_id)}))
        children.push_back(
            {row[0].toLongLong(), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5)});
    return children;
}

QList<FamilyRelation> family_relations_of(SqliteConnection& conn, qint64 resident_id) {
    const QString id = QString::number(resident_id);
    QList<FamilyRelation> relations;
    for (const DbRow& row :
         conn.query(QStringLiteral("SELECT id, household_id_1, household_name_1, household_id_2, "
                                   "household_name_2, relation_type, description FROM "
                                   "family_relations WHERE household_id_1=? OR household_id_2=? "
                                   "ORDER BY id"),
                    {id, id})) {
        // The id on side 1 is compared as text; when it is the resident's, side 2 is the other,
        // otherwise side 1 is. A row linking 7 and 9, read for resident 9, gives other_id "7".
        const bool first_is_self = row.text(1) == id;
        relations.push_back({row[0].toLongLong(), first_is_self ? row.text(3) : row.text(1),
                             first_is_self ? row.text(4) : row.text(2), row.text(5), row.text(6)});
    }
    return relations;
}
