#pragma once
// The values a certificate takes from a resident: the issue dialog's search and fill, and the
// assistant's value map for a resident named in a question.

#include "certificates/cert_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class SqliteConnection;

struct CertResident {
    QString name;
    QString idcard;
    QString gender;
    QString birth_date;
    QString phone;
    QString house_no;
    QString relation;
    QString family_count;
    QString grid_worker;
};

// Residents whose name contains the text (taken literally, also % and _), in table order.
QList<CertResident> find_cert_residents(SqliteConnection& conn, const QString& text);

// The value the issue dialog puts into the input of VARIABLE for a resident: the first key of
// the fill table contained in the variable's name, or containing it, decides (户主姓名 → the
// name, 电话 → the phone). The date variables of the assistant's map (日期, 今天, 年份, 年月)
// take today's date first, so that 日期 is not read as part of 出生日期. Empty: leave the
// input as it is.
QString resident_value_for(const QString& variable, const CertResident& resident,
                           const QDate& today);

// The certificate subject of filled values: the first non-empty value of a variable whose name
// contains 姓名 or 名字, and likewise 身份证 or 证号 for the ID number.
struct CertSubject {
    QString name;
    QString id_card;
};
CertSubject cert_subject_of(const CertValues& values);

// The assistant's value map for the first resident of this exact name: the resident's columns
// under their usual placeholder names, today's date, and the household's head, phone and
// address when the house number names a household. nullopt when there is no such resident;
// throws DbError when the resident cannot be read (a household that cannot be read is printed
// and left out).
struct ResidentCertValues {
    CertValues values;
    QString idcard;
};
std::optional<ResidentCertValues> resident_cert_values(SqliteConnection& conn,
                                                       const QString& name, const QDate& today);
