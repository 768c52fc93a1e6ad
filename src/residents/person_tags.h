#pragma once
// Person tags: a person carries a tag when listed in one of the special registers.

#include <QList>
#include <QString>

class SqliteConnection;

// One register behind a tag of the tag page.
struct TagConfigEntry {
    QString tag;
    QString module;  // the registry category the register belongs to
    QString table;
    QString name_field;
    QString id_field;
    QString gender_field;  // empty when the register has no such column
    QString phone_field;
};
extern const QList<TagConfigEntry> TAG_CONFIG;

struct PersonTag {
    QString tag;
    QString color;
};

// The tags of the resident detail, in their fixed order, duplicates dropped. A register that
// cannot be read gives no tag.
QList<PersonTag> resident_tags(SqliteConnection& conn, const QString& id_number,
                               const QString& name, const QString& gender);

struct TagCount {
    const TagConfigEntry* entry;
    qint64 count;  // rows of the register; 0 when it cannot be counted
};
// Row counts of the tags whose module is `module` (every tag for an empty module).
QList<TagCount> count_tags(SqliteConnection& conn, const QString& module = QString());
// The distinct modules of TAG_CONFIG sorted by character code.
QStringList tag_modules();
// "12.5%", or "0%" when the total is 0.
QString tag_share_text(qint64 count, qint64 total);

struct TagPerson {
    QString name, id_number, gender, phone;
};
// Every row of the register in table order. Throws DbError when it cannot be read.
QList<TagPerson> tag_people(SqliteConnection& conn, const TagConfigEntry& entry);
