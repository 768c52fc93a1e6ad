/*
 * Supplies resident data for certificate placeholders in two ways. For the issue dialog,
 * find_cert_residents searches by a literal name substring, and resident_value_for gives one
 * variable's value: it checks date_value first, then a keyword table matched by containment in
 * either direction. For the assistant, resident_cert_values reads one resident by exact name and
 * builds an ordered list of placeholder/value pairs, adding household values found by house
 * number. cert_subject_of reads the subject's name and ID number back out of filled values.
 */
#include "certificates/cert_values.h"

#include "core/console.h"
#include "core/like_pattern.h"
#include "core/sqlite_db.h"

namespace {
QString long_date(const QDate& day) {
    // The month and day are zero-padded to two digits.
    return day.toString(QStringLiteral("yyyy年MM月dd日"));
}

// The date placeholders both ways of issuing fill with today.
std::optional<QString> date_value(const QString& variable, const QDate& today) {
    // These are exact matches, unlike the fill table's containment test, so 出生日期 does not land
    // here.
    if (variable == QStringLiteral("日期") || variable == QStringLiteral("今天"))
        return long_date(today);
    if (variable == QStringLiteral("年份")) return QString::number(today.year());
    if (variable == QStringLiteral("年月")) return today.toString(QStringLiteral("yyyy年MM月"));
    return std::nullopt;
}
}  // namespace

QList<CertResident> find_cert_residents(SqliteConnection& conn, const QString& text) {
    QList<CertResident> residents;
    // The ESCAPE clause names the backslash as the escape character, so an escaped % or _ in the
    // search text matches only itself.
    for (const DbRow& row :
         conn.query(QStringLiteral(
                        "SELECT name, idcard, gender, birth_date, phone, house_no, relation, "
                        "family_count, grid_worker FROM resident WHERE name LIKE ? ESCAPE '\\'"),
                    {literal_contains_pattern(text)}))
        residents << CertResident{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                  row.text(5), row.text(6), row.text(7), row.text(8)};
    return residents;
}

QString resident_value_for(const QString& variable, const CertResident& resident,
                           const QDate& today) {
    if (const auto date = date_value(variable, today)) return *date;
    using Field = QString CertResident::*;
    // Built once on first use. Order decides ties, because the first key that matches wins: a
    // variable 号 is contained in 身份证号 before any phone key, so it gets the ID number.
    static const QList<QPair<QString, Field>> fill = {
        {QStringLiteral("姓名"), &CertResident::name},
        {QStringLiteral("名字"), &CertResident::name},
        {QStringLiteral("身份证号"), &CertResident::idcard},
        {QStringLiteral("身份证"), &CertResident::idcard},
        {QStringLiteral("证号"), &CertResident::idcard},
        {QStringLiteral("性别"), &CertResident::gender},
        {QStringLiteral("出生年月"), &CertResident::birth_date},
        {QStringLiteral("出生日期"), &CertResident::birth_date},
        {QStringLiteral("联系电话"), &CertResident::phone},
        {QStringLiteral("电话"), &CertResident::phone},
        {QStringLiteral("手机号"), &CertResident::phone},
        {QStringLiteral("门牌号"), &CertResident::house_no},
        {QStringLiteral("住址"), &CertResident::house_no},
        {QStringLiteral("地址"), &CertResident::house_no},
        {QStringLiteral("与户主关系"), &CertResident::relation},
        {QStringLiteral("关系"), &CertResident::relation},
        {QStringLiteral("家庭人数"), &CertResident::family_count},
        {QStringLiteral("网格员"), &CertResident::grid_worker},
    };
    // Every key contains the empty string, so without this check an empty variable would match 姓名
    // and get the name.
    if (variable.isEmpty()) return QString();
    for (const auto& [key, field] : fill)
        if (variable.contains(key) || key.contains(variable)) return resident.*field;
    return QString();
}

CertSubject cert_subject_of(const CertValues& values) {
    CertSubject subject;
    for (const auto& [name, value] : values) {
        // Empty values are skipped, so a later non-empty variable of the same kind can still set
        // the field.
        if (value.isEmpty()) continue;
        // 户主姓名 also contains 姓名, so whichever such variable comes first in the values decides the
        // name.
        if (subject.name.isEmpty() &&
            (name.contains(QStringLiteral("姓名")) || name.contains(QStringLiteral("名字"))))
            subject.name = value;
        if (subject.id_card.isEmpty() &&
            (name.contains(QStringLiteral("身份证")) || name.contains(QStringLiteral("证号"))))
            subject.id_card = value;
    }
    return subject;
}

std::optional<ResidentCertValues> resident_cert_values(SqliteConnection& conn,
                                                       const QString& name, const QDate& today) {
    // Columns are read by name from SELECT * below, so the column order of resident does not
    // matter.
    const auto row =
        conn.query_one(QStringLiteral("SELECT * FROM resident WHERE name=?"), {name});
    if (!row) return std::nullopt;
    ResidentCertValues out;
    out.idcard = row->text(QStringLiteral("idcard"));
    // Appends one pair per alias, all with the same value, in the order of the calls below.
    auto put = [&out](const QStringList& keys, const QString& value) {
        for (const QString& key : keys) out.values << qMakePair(key, value);
    };
    // A column the table lacks (age) reads as empty text.
    const auto column = [&row](const char* name) { return row->text(QString::fromLatin1(name)); };
    put({QStringLiteral("姓名"), QStringLiteral("名字")}, column("name"));
    put({QStringLiteral("身份证号"), QStringLiteral("身份证"), QStringLiteral("证件号码")},
        out.idcard);
    put({QStringLiteral("性别")}, column("gender"));
    put({QStringLiteral("出生年月"), QStringLiteral("出生日期")}, column("birth_date"));
    put({QStringLiteral("联系电话"), QStringLiteral("电话"), QStringLiteral("手机号")},
        column("phone"));
    put({QStringLiteral("门牌号"), QStringLiteral("住址"), QStringLiteral("地址")},
        column("house_no"));
    put({QStringLiteral("与户主关系"), QStringLiteral("关系")}, column("relation"));
    put({QStringLiteral("家庭人数"), QStringLiteral("人数")}, column("family_count"));
    put({QStringLiteral("网格员")}, column("grid_worker"));
    put({QStringLiteral("年龄")}, column("age"));
    put({QStringLiteral("日期"), QStringLiteral("今天")}, long_date(today));
    put({QStringLiteral("年份")}, QString::number(today.year()));
    put({QStringLiteral("年月")}, today.toString(QStringLiteral("yyyy年MM月")));

    // The household lookup runs only for a non-empty house number.
    const QString house_no = column("house_no");
    if (!house_no.isEmpty()) {
        // Only this second query's DbError is caught, so the resident's values gathered so far are
        // still returned; an error in the first query reaches the caller.
        try {
            if (const auto household = conn.query_one(
                    QStringLiteral("SELECT * FROM household WHERE house_no=?"), {house_no})) {
                const QString head = household->text(QStringLiteral("head_name"));
                // The head's name goes under two keys, both with the same value.
                put({QStringLiteral("户主姓名"), QStringLiteral("户主")}, head);
                put({QStringLiteral("户主身份证号")}, household->text(QStringLiteral("head_idcard")));
                put({QStringLiteral("户主电话")}, household->text(QStringLiteral("phone")));
                put({QStringLiteral("户籍地址")}, household->text(QStringLiteral("address")));
            }
        } catch (const DbError& e) {
            console_print(QStringLiteral("[CertGen] 查询户信息失败: ") + e.text());
        }
    }
    return out;
}
