#pragma once
// The supporters column ("赡养抚养扶养人"): a JSON list of {name, idcard, relation} objects.

#include <QString>

// "无" for an empty, invalid, non-list or empty value; the only name (or "未知") for one entry;
// otherwise the first name followed by "等", the count and "人".
QString format_supporters_display(const QString& supporters_json);

#include <QList>
#include <QStringList>

struct Supporter {
    QString name;
    QString idcard;
    QString relation;
};

// The relation choices in their order.
const QStringList& SUPPORTER_RELATIONS();

// The list of a stored value; empty for an empty, invalid or non-list value. Entries that are
// not objects are skipped; a missing or non-text key reads as empty text.
QList<Supporter> parse_supporters(const QString& supporters_json);
// The stored form: [{"name": ..., "idcard": ..., "relation": ...}, ...] with ", " and ": ".
QString supporters_json(const QList<Supporter>& supporters);
// Appends unless an entry with the same non-empty ID number is already listed; false when
// refused.
bool add_supporter(QList<Supporter>& supporters, const Supporter& supporter);
