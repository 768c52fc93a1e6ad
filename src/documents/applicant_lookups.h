#pragma once
// The people an application form lists for its applicant, read from the registers: the
// applicant's family under the same house number, the supporters recorded in the civil-affairs
// registers, the moved-out children and the related households. Each lookup that fails is
// printed and gives an empty list.

#include <QList>
#include <QString>
#include <optional>

class SqliteConnection;

struct ApplicantResident {
    qint64 id = 0;
    QString name, idcard, gender, birth_date, phone, house_no, relation, family_count,
        grid_worker, bank_name, bank_card;
};

// One person of a form's person table; `supported` only for supporters, `source` the register
// a supporter was recorded in.
struct FormPerson {
    QString name, gender, idcard, phone, relation;
    QString supported;
    QString source;
};

// The first resident (by id) with exactly this name.
std::optional<ApplicantResident> resident_by_name(SqliteConnection& conn, const QString& name);

// Everyone under the applicant's house number (compared without blanks and without a leading
// "户主：" or "门牌号："): the applicant first, then heads of household, then the rest, each in
// table order. Empty when the applicant has no house number.
QList<FormPerson> applicant_family(SqliteConnection& conn, const ApplicantResident& applicant);

// The registers whose supporters column is searched, in this order.
const QStringList& SUPPORTER_REGISTERS();
// The supporters listed for records of exactly the applicant's name in those registers, in
// register and list order. An entry without ID number takes that of the first resident of its
// name. A supporter listed again (same name and ID number, as when the applicant is in two
// registers) appears once.
QList<FormPerson> applicant_supporters(SqliteConnection& conn, const QString& applicant_name);

// The moved-out children recorded under the applicant's id, with the ID number of the first
// resident of each child's name.
QList<FormPerson> applicant_moved_out_children(SqliteConnection& conn, qint64 applicant_id);

// The households related to the applicant's: the other side's name, its gender, ID number and
// phone (from the resident with the other side's id, or, when that gives no ID number, from the
// first resident of the other side's name) and the relation type.
QList<FormPerson> applicant_related_households(SqliteConnection& conn, qint64 applicant_id);
