#pragma once
// The people linked to a resident: the family under the same house number, the moved-out
// children and the family relations that point at the resident's id.

#include <QList>
#include <QString>
#include <optional>

class SqliteConnection;

struct FamilyMember {
    qint64 id = 0;
    QString name, idcard, gender, relation, phone, house_no;
};

// Whether a leading "户主：" or "门牌号：" belongs to the house number or is read past on both
// sides (forms and registers filled by hand write it).
enum class HouseNoLabel { KEEP, STRIP };
// Residents whose normalised house number equals that of `house_no`: heads ("户主" in the
// relation) first, then by id. Empty for an empty house number.
QList<FamilyMember> family_by_normalised_house_no(SqliteConnection& conn, const QString& house_no,
                                                  HouseNoLabel label = HouseNoLabel::KEEP);
// Residents with exactly this house number text: heads (relation exactly "户主") first, then
// by name.
QList<FamilyMember> family_by_exact_house_no(SqliteConnection& conn, const QString& house_no);
// Residents with exactly this house number text, in id order (the family lookup of other
// registers). Empty for an empty house number.
QList<FamilyMember> residents_with_house_no(SqliteConnection& conn, const QString& house_no);
// The first resident (by id) whose ID number is exactly this text.
std::optional<FamilyMember> resident_by_idcard(SqliteConnection& conn, const QString& idcard);
// The first resident with exactly this house number whose relation contains "户主".
std::optional<FamilyMember> head_by_exact_house_no(SqliteConnection& conn, const QString& house_no);

struct MovedOutChild {
    qint64 id = 0;
    QString name, gender, phone, current_address, relation;
};
// moved_out_children rows whose household_id is the resident's id, in id order.
QList<MovedOutChild> moved_out_children_of(SqliteConnection& conn, qint64 resident_id);

struct FamilyRelation {
    qint64 id = 0;
    QString other_id;    // the household id on the side that is not this resident
    QString other_name;  // the name on that side
    QString relation_type, description;
};
// family_relations rows that name the resident's id on either side, in id order.
QList<FamilyRelation> family_relations_of(SqliteConnection& conn, qint64 resident_id);
