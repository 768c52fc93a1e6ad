/*
 * Reads the people an application form lists for one applicant from the SQLite registers.
 * resident_by_name finds the applicant's row, and the other lookups take its id, house number or
 * name and return FormPerson lists. Missing ID numbers are filled from the lowest-id resident with
 * the same name. The family, moved-out-children and related-households lookups run inside guarded,
 * which prints a DbError and returns an empty list. applicant_supporters catches errors per
 * register instead, and resident_by_name does not catch them.
 */
#include "documents/applicant_lookups.h"

#include "core/console.h"
#include "core/sqlite_db.h"
#include "records/supporters_text.h"
#include "residents/family_links.h"

#include <QSet>
#include <QStringList>

namespace {
void print_failure(const QString& what, const DbError& e) {
    console_print(QStringLiteral("[智能填充] ") + what + QStringLiteral("失败: ") + e.text());
}

// Runs a lookup; a database failure is printed and gives an empty list.
template <typename Lookup>
QList<FormPerson> guarded(const QString& what, Lookup lookup) {
    // A DbError thrown part way through the lookup discards everything it had collected; the
    // caller gets an empty list.
    try {
        return lookup();
    } catch (const DbError& e) {
        print_failure(what, e);
        return {};
    }
}

// Exact name match; among namesakes the one with the lowest id supplies the ID number.
QString first_idcard_of_name(SqliteConnection& conn, const QString& name) {
    return conn
        .scalar(QStringLiteral("SELECT idcard FROM resident WHERE name=? ORDER BY id LIMIT 1"),
                {name})
        .toString();
}
}  // namespace

std::optional<ApplicantResident> resident_by_name(SqliteConnection& conn, const QString& name) {
    const auto row = conn.query_one(
        QStringLiteral("SELECT * FROM resident WHERE name=? ORDER BY id LIMIT 1"), {name});
    // No resident with exactly this name gives nullopt; among duplicates the lowest id wins.
    if (!row) return std::nullopt;
    // A column an older database lacks reads as empty text.
    const auto text = [&row](const char* column) { return row->text(QString::fromLatin1(column)); };
    // The id is read by column name through operator[]; every other field goes through text().
    return ApplicantResident{(*row)[QStringLiteral("id")].toLongLong(),
                             text("name"),
                             text("idcard"),
                             text("gender"),
                             text("birth_date"),
                             text("phone"),
                             text("house_no"),
                             text("relation"),
                             text("family_count"),
                             text("grid_worker"),
                             text("bank_name"),
                             text("bank_card")};
}

QList<FormPerson> applicant_family(SqliteConnection& conn, const ApplicantResident& applicant) {
    return guarded(QStringLiteral("查询家庭成员"), [&] {
        QList<FormPerson> family;
        for (const FamilyMember& member :
             family_by_normalised_house_no(conn, applicant.house_no, HouseNoLabel::STRIP)) {
            // supported and source stay empty because they only apply to supporters.
            const FormPerson person{member.name, member.gender, member.idcard, member.phone,
                                    member.relation, {}, {}};
            // The applicant is recognised by id, not by name, so a namesake in the same household
            // keeps its place in the list.
            if (member.id == applicant.id)
                family.prepend(person);
            else
                family.append(person);
        }
        return family;
    });
}

const QStringList& SUPPORTER_REGISTERS() {
    static const QStringList registers = {
        QStringLiteral("low_income"),        QStringLiteral("special_support"),
        QStringLiteral("disabled"),          QStringLiteral("elderly"),
        QStringLiteral("poverty_alleviation"), QStringLiteral("monitor_household"),
        QStringLiteral("temporary_assistance")};
    return registers;
}

QList<FormPerson> applicant_supporters(SqliteConnection& conn, const QString& applicant_name) {
    QList<FormPerson> supporters;
    // The key is the name together with the resolved ID number, so duplicates are caught only
    // after blank IDs are filled in. An entry without an ID and one with the matching ID both
    // become the same key.
    QSet<QPair<QString, QString>> listed;
    for (const QString& table : SUPPORTER_REGISTERS()) {
        // Each register has its own try block, so a failure is printed and the next register is
        // still searched. Supporters already appended, including those from earlier in a failing
        // register, are kept.
        try {
            // The table names come from the fixed list above.
            for (const DbRow& row : conn.query(QStringLiteral("SELECT supporters FROM %1 WHERE "
                                                              "name=? ORDER BY id")
                                                   .arg(quote_identifier(table)),
                                               {applicant_name}))
                for (const Supporter& entry : parse_supporters(row.text(0))) {
                    // This name lookup runs inside the same try block, so its failure also ends
                    // only this register.
                    const QString idcard = entry.idcard.isEmpty()
                                               ? first_idcard_of_name(conn, entry.name)
                                               : entry.idcard;
                    if (listed.contains({entry.name, idcard})) continue;
                    listed.insert({entry.name, idcard});
                    // supported records the applicant's name and source records the register table
                    // that listed the supporter.
                    supporters.append(
                        {entry.name, {}, idcard, {}, entry.relation, applicant_name, table});
                }
        } catch (const DbError& e) {
            // A register this database lacks is passed over.
            print_failure(QStringLiteral("查询") + table + QStringLiteral("的赡养抚养扶养人"), e);
        }
    }
    return supporters;
}

QList<FormPerson> applicant_moved_out_children(SqliteConnection& conn, qint64 applicant_id) {
    return guarded(QStringLiteral("查询迁出子女"), [&] {
        QList<FormPerson> children;
        // Each child's ID number comes from the lowest-id resident with the child's exact name.
        for (const MovedOutChild& child : moved_out_children_of(conn, applicant_id))
            children.append({child.name, child.gender, first_idcard_of_name(conn, child.name),
                             child.phone, child.relation, {}, {}});
        return children;
    });
}

QList<FormPerson> applicant_related_households(SqliteConnection& conn, qint64 applicant_id) {
    return guarded(QStringLiteral("查询家庭关系"), [&] {
        QList<FormPerson> related;
        for (const FamilyRelation& relation : family_relations_of(conn, applicant_id)) {
            const QString columns = QStringLiteral("SELECT gender, idcard, phone FROM resident ");
            // The other side is first looked up by its stored id.
            auto other = conn.query_one(columns + QStringLiteral("WHERE id=?"), {relation.other_id});
            // The name lookup runs when the id finds no row or the row has no ID number. It
            // replaces the row only when it finds one, so an id row without an ID number still
            // supplies gender and phone.
            if (!other || other->text(1).isEmpty())
                if (auto by_name = conn.query_one(
                        columns + QStringLiteral("WHERE name=? ORDER BY id LIMIT 1"),
                        {relation.other_name}))
                    other = std::move(by_name);
            // Name and relation come from the relation record; gender, ID number and phone stay
            // empty if neither lookup found a row.
            FormPerson person{relation.other_name, {}, {}, {}, relation.relation_type, {}, {}};
            if (other) {
                person.gender = other->text(0);
                person.idcard = other->text(1);
                person.phone = other->text(2);
            }
            related.append(person);
        }
        return related;
    });
}
