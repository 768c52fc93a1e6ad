/*
 * Answers "who is in all of these registers" for a list of labels. run_cross_query looks up each
 * label's register in the LabelTableMap and reads it into a LabelSet with label_set. intersect
 * turns any name sets into ID numbers through the resident table and intersects all sets.
 * residents_with_ids then loads the matching residents together with their tags. At least two
 * labels, and at least two readable registers, are needed, and every outcome, including an
 * exception, ends up in the result's message.
 */
#include "assistant/cross_query.h"

#include "assistant/label_table_map.h"
#include "assistant/resident_answers.h"
#include "core/json_text.h"
#include "core/sqlite_db.h"

#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>

namespace assistant {

namespace {
// The one label whose register is narrowed in label_set to rows whose gender is 女.
const QString WOMEN_LABEL = QStringLiteral("妇女管理");

// is_names marks values that are names rather than ID numbers, so intersect must map them to ID
// numbers before comparing.
struct LabelSet {
    QSet<QString> values;
    bool is_names = false;
};

// The non-empty values of one register's ID column, else of its name column; nothing when the
// register keeps neither or cannot be read.
std::optional<LabelSet> label_set(SqliteConnection& conn, const QString& label,
                                  const LabelTable& target) {
    // The ID column wins whenever the register has one, and the name column is used only
    // otherwise, so is_names is simply the opposite of by_id.
    const bool by_id = !target.id_column.isEmpty();
    const QString column = by_id ? target.id_column : target.name_column;
    if (column.isEmpty()) return std::nullopt;
    // All three %1 placeholders take the quoted column. NULL and empty values are left out so they
    // can never match across registers.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 != ''")
                      .arg(quote_identifier(column), quote_identifier(target.table));
    QVariantList params;
    if (label == WOMEN_LABEL) {
        sql += QStringLiteral(" AND gender = ?");
        params << QStringLiteral("女");
    }
    // A DbError here, such as a missing table or column, drops only this register. run_cross_query
    // then counts just the sets that were read.
    try {
        LabelSet set{{}, !by_id};
        DbStatement stmt(conn, sql);
        stmt.bind_all(params);
        while (stmt.step()) set.values.insert(stmt.text(0));
        return set;
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// Name → ID number over the residents that have both; a later row with the same name wins.
QHash<QString, QString> resident_ids_by_name(SqliteConnection& conn) {
    QHash<QString, QString> ids;
    DbStatement stmt(conn, QStringLiteral("SELECT name, idcard FROM resident WHERE name IS NOT "
                                          "NULL AND idcard IS NOT NULL"));
    while (stmt.step()) ids.insert(stmt.text(0), stmt.text(1));
    return ids;
}

// Expects at least one set; run_cross_query guarantees two. The name→ID map is queried only when
// some set holds names.
QSet<QString> intersect(const QList<LabelSet>& sets, SqliteConnection& conn) {
    bool all_ids = true;
    for (const LabelSet& set : sets) all_ids = all_ids && !set.is_names;
    QHash<QString, QString> ids_by_name;
    if (!all_ids) ids_by_name = resident_ids_by_name(conn);
    // Names with no resident ID number are dropped. For example, a name set of two names where
    // only one has an idcard yields one ID number.
    const auto as_ids = [&](const LabelSet& set) {
        if (!set.is_names) return set.values;
        QSet<QString> ids;
        for (const QString& name : set.values) {
            const auto id = ids_by_name.constFind(name);
            if (id != ids_by_name.cend()) ids.insert(*id);
        }
        return ids;
    };
    QSet<QString> common = as_ids(sets.first());
    // Every set after the first is intersected in turn, and the loop stops as soon as the common
    // set is empty, since further sets cannot add members.
    for (int i = 1; i < sets.size() && !common.isEmpty(); ++i) common.intersect(as_ids(sets[i]));
    return common;
}

// Every resident row whose idcard is in `ids` is returned, ordered by id. Several rows can share
// an idcard, so the list can be longer than `ids`.
QList<CrossPerson> residents_with_ids(SqliteConnection& conn, const QSet<QString>& ids) {
    // One bound JSON list, so that any number of ID numbers makes one statement.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& id : ids) list.push_back(to_std(id));
    DbStatement stmt(conn,
                     QStringLiteral("SELECT id, name, idcard, gender, phone, house_no, relation "
                                    "FROM resident WHERE idcard IN (SELECT value FROM "
                                    "json_each(?)) ORDER BY id"));
    // The whole set goes in as a single bound JSON text, and json_each unpacks it inside SQLite.
    stmt.bind_all({json_dumps(list)});
    QList<CrossPerson> persons;
    QList<TagSubject> subjects;
    // persons and subjects are filled in the same order, so the tags returned by the single
    // tags_of_people call are assigned back by index.
    while (stmt.step()) {
        persons.push_back({stmt.value(0).toLongLong(), stmt.text(1), stmt.text(2), stmt.text(3),
                           stmt.text(4), stmt.text(5), stmt.text(6), {}});
        subjects.push_back({stmt.text(1), stmt.text(2), stmt.text(3)});
    }
    const QList<QList<PersonTag>> tags = tags_of_people(conn, subjects);
    for (int i = 0; i < persons.size(); ++i) persons[i].tags = tags[i];
    return persons;
}
}  // namespace

CrossQueryResult run_cross_query(SqliteConnection& conn, const LabelTableMap& map,
                                 const QStringList& labels) {
    CrossQueryResult result;
    result.labels = labels;
    // With fewer than two labels no database work is done, and count keeps its default.
    if (labels.size() < 2) {
        result.message = QStringLiteral("交叉查询需要至少2个标签");
        return result;
    }
    const QString joined = labels.join(QStringLiteral("、"));
    try {
        QList<LabelSet> sets;
        // Labels missing from the map, and registers that cannot be read, are skipped without
        // notice; only the message reports how many remained.
        for (const QString& label : labels)
            if (const LabelTable* target = map.find(label))
                if (auto set = label_set(conn, label, *target)) sets << std::move(*set);
        if (sets.size() < 2) {
            result.message = QStringLiteral("只能查询到%1个标签的数据，无法交叉查询").arg(sets.size());
            return result;
        }
        const QSet<QString> common = intersect(sets, conn);
        // count is the number of distinct ID numbers, while the success message uses the number of
        // resident rows found.
        result.count = common.size();
        if (common.isEmpty()) {
            result.message = QStringLiteral("未找到同时是") + joined + QStringLiteral("的人");
            return result;
        }
        result.persons = residents_with_ids(conn, common);
        result.message = QStringLiteral("找到%1个同时是").arg(result.persons.size()) + joined +
                         QStringLiteral("的人");
    } catch (const std::exception& e) {
        result.message = QStringLiteral("交叉查询出错：") + QString::fromUtf8(e.what());
    }
    return result;
}

}  // namespace assistant
