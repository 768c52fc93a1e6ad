#pragma once
// The assistant's answers about residents, read from the registers on the caller's connection:
// a person with family, household, tags and ID card; a household; a person's tags or ID card;
// counts of registers. Each fills the parts of a QueryResult it owns; a failing statement
// throws DbError (the engine turns it into its error message) unless the answer says it only
// leaves a part empty.

#include "assistant/query_result.h"

class SqliteConnection;

namespace assistant {

// A person whose tags are wanted.
struct TagSubject {
    QString name;
    QString idcard;
    QString gender;
};

// The tags of each subject, in the fixed register order: a register lists the person when a
// row's name contains the person's name (when the register has a `name` column) or its
// `idcard` equals the person's ID number; then 妇女 for a woman. A register that cannot be read
// gives no tag. One scan per register however many subjects are asked for.
QList<QList<PersonTag>> tags_of_people(SqliteConnection& conn, const QList<TagSubject>& people);
QList<PersonTag> tags_of_person(SqliteConnection& conn, const TagSubject& person);

// The ID number and the existing photo files of the resident's newest photo row (the row the
// resident detail shows). Failures leave the defaults.
IdCardInfo id_card_info(SqliteConnection& conn, qint64 resident_id, const QString& id_card_dir);

// Residents whose normalised house number equals that of `house_no`, in table order.
QList<PersonInfo> family_members(SqliteConnection& conn, const QString& house_no);

void answer_person(SqliteConnection& conn, const QString& question, const QString& id_card_dir,
                   QueryResult& result);
void answer_household(SqliteConnection& conn, const QString& question, QueryResult& result);
void answer_tags(SqliteConnection& conn, const QString& question, QueryResult& result);
void answer_idcard(SqliteConnection& conn, const QString& question, const QString& id_card_dir,
                   QueryResult& result);
void answer_stats(SqliteConnection& conn, const QString& question, QueryResult& result);

}  // namespace assistant
