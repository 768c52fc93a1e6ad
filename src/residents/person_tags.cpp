/*
 * Holds two fixed tables of special registers. The first describes each tag's module and columns
 * for the tag statistics. The second, with colors, decides which tags a resident detail shows.
 * resident_tags probes each register with one query per rule through listed, matching the ID
 * number or the name, then adds the student, 雨露计划 and gender tags. count_tags and tag_people read
 * whole registers named in TAG_CONFIG. Table and column names come only from these literals and
 * are quoted before being formatted into SQL, while person values are bound as parameters.
 */
#include "residents/person_tags.h"

#include "core/sqlite_db.h"

#include <algorithm>

namespace {
// UTF-8 literals, converted to QString once by build_tag_config. An empty field means the register
// has no such column.
struct RawTagConfig {
    const char *tag, *module, *table, *name_field, *id_field, *gender_field, *phone_field;
};
// clang-format off
const RawTagConfig RAW_TAG_CONFIG[] = {
    {"党员", "党建管理", "party_member", "name", "idcard", "gender", "phone"},
    {"发展对象", "党建管理", "development_targets", "name", "id_card", "gender", "phone"},
    {"两委干部", "党建管理", "two_committee", "name", "idcard", "", "phone"},
    {"村民代表", "党建管理", "villager_rep", "name", "idcard", "gender", "phone"},
    {"低保户", "民政管理", "low_income", "name", "idcard", "", "phone"},
    {"特困供养户", "民政管理", "special_support", "name", "idcard", "", ""},
    {"残疾人", "民政管理", "disabled", "name", "idcard", "", "phone"},
    {"高龄老人", "民政管理", "elderly", "name", "idcard", "gender", "phone"},
    {"脱贫户", "乡村振兴", "poverty_alleviation", "name", "idcard", "", "phone"},
    {"监测户", "乡村振兴", "monitor_household", "name", "idcard", "", "phone"},
    {"雨露计划", "乡村振兴", "yulu_plan", "student", "s_idcard", "", "phone"},
    {"公益岗", "乡村振兴", "public_welfare", "name", "idcard", "", ""},
    {"临时救助", "民政管理", "temporary_assistance", "name", "idcard", "gender", "phone"},
    {"务工", "乡村振兴", "employment", "name", "idcard", "", "phone"},
    {"退役军人", "军人事务", "veteran", "name", "idcard", "gender", "phone"},
    {"现役军人", "军人事务", "active_soldier", "name", "idcard", "gender", "phone"},
};

// The registers the resident detail looks a person up in: by ID number, else by name.
struct DetailTagRule {
    // Tag texts need not match TAG_CONFIG: employment is 就业务工 here and 务工 there. 雨露计划 and 学生 are
    // not in these rules and are handled separately in resident_tags.
    const char *tag, *table, *id_column, *name_column, *color;
};
const DetailTagRule DETAIL_TAG_RULES[] = {
    {"儿童", "children", "idcard", "name", "#fd79a8"},
    {"党员", "party_member", "idcard", "name", "#e74c3c"},
    {"发展对象", "development_targets", "id_card", "name", "#e67e22"},
    {"两委干部", "two_committee", "idcard", "name", "#c0392b"},
    {"村民代表", "villager_rep", "idcard", "name", "#d35400"},
    {"低保户", "low_income", "idcard", "name", "#f39c12"},
    {"特困供养户", "special_support", "idcard", "name", "#e67e22"},
    {"残疾人", "disabled", "idcard", "name", "#f1c40f"},
    {"高龄老人", "elderly", "idcard", "name", "#e74c3c"},
    {"脱贫户", "poverty_alleviation", "idcard", "name", "#27ae60"},
    {"监测户", "monitor_household", "idcard", "name", "#16a085"},
    {"公益岗", "public_welfare", "idcard", "name", "#2ecc71"},
    {"临时救助", "temporary_assistance", "idcard", "name", "#f39c12"},
    {"就业务工", "employment", "idcard", "name", "#27ae60"},
    {"退役军人", "veteran", "idcard", "name", "#3498db"},
    {"现役军人", "active_soldier", "idcard", "name", "#2980b9"},
};
// clang-format on

QList<TagConfigEntry> build_tag_config() {
    QList<TagConfigEntry> entries;
    for (const RawTagConfig& raw : RAW_TAG_CONFIG)
        entries.push_back({QString::fromUtf8(raw.tag), QString::fromUtf8(raw.module),
                           QString::fromUtf8(raw.table), QString::fromUtf8(raw.name_field),
                           QString::fromUtf8(raw.id_field), QString::fromUtf8(raw.gender_field),
                           QString::fromUtf8(raw.phone_field)});
    return entries;
}

// True when a row of the table has one of the columns equal to its value (empty values are left
// out), in one scan of the table; false also when the table cannot be read. Names come from the
// fixed tables above.
bool listed(SqliteConnection& conn, const char* table,
            std::initializer_list<std::pair<const char*, QString>> lookups) {
    QStringList conditions;
    QVariantList values;
    for (const auto& [column, value] : lookups) {
        // Example: an empty ID with a name gives only the name condition, so the lookup falls back
        // to the name. Both empty gives no condition and returns false without a query.
        if (value.isEmpty()) continue;
        conditions << quote_identifier(QString::fromUtf8(column)) + QStringLiteral("=?");
        values << value;
    }
    if (conditions.isEmpty()) return false;
    try {
        // One query with the conditions joined by OR, so a row matching either the ID or the name
        // is enough.
        return conn
            .query_one(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                           .arg(quote_identifier(QString::fromUtf8(table)),
                                conditions.join(QStringLiteral(" OR "))),
                       values)
            .has_value();
    } catch (const DbError&) {
        // Any DbError, such as a missing table, counts as not listed.
        return false;
    }
}
}  // namespace

// Built during static initialization from RAW_TAG_CONFIG, in the same order. count_tags hands out
// pointers into this list, and they stay valid because the list is const and never changes.
const QList<TagConfigEntry> TAG_CONFIG = build_tag_config();

QList<PersonTag> resident_tags(SqliteConnection& conn, const QString& id_number,
                               const QString& name, const QString& gender) {
    const QString id = id_number.trimmed();
    const QString person = name.trimmed();
    QList<PersonTag> tags;
    // add keeps the first color for a tag text and drops later repeats, so the rule order decides
    // both position and color.
    const auto add = [&](const char* tag, const char* color) {
        const QString text = QString::fromUtf8(tag);
        for (const PersonTag& existing : tags)
            if (existing.tag == text) return;
        tags.push_back({text, QString::fromUtf8(color)});
    };
    for (const DetailTagRule& rule : DETAIL_TAG_RULES)
        if (listed(conn, rule.table, {{rule.id_column, id}, {rule.name_column, person}}))
            add(rule.tag, rule.color);
    // Students are matched by name only.
    if (listed(conn, "student", {{"name", person}})) add("学生", "#3498db");
    // 雨露计划 by the ID number on either side; only without one, by either name.
    const bool yulu =
        id.isEmpty() ? listed(conn, "yulu_plan", {{"student", person}, {"householder", person}})
                     : listed(conn, "yulu_plan", {{"s_idcard", id}, {"h_idcard", id}});
    if (yulu) add("雨露计划", "#9b59b6");
    // The gender is trimmed first, so a value with spaces around 女 still counts.
    if (gender.trimmed() == QStringLiteral("女")) add("妇女", "#e84393");
    return tags;
}

QList<TagCount> count_tags(SqliteConnection& conn, const QString& module) {
    QList<TagCount> counts;
    for (const TagConfigEntry& entry : TAG_CONFIG) {
        // An empty module selects every entry.
        if (!module.isEmpty() && entry.module != module) continue;
        qint64 count = 0;
        try {
            // A failed count leaves 0, and the entry is still listed.
            count = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1")
                                    .arg(quote_identifier(entry.table)))
                        .toLongLong();
        } catch (const DbError&) {
        }
        // &entry points into TAG_CONFIG itself, so the pointer outlives this call.
        counts.push_back({&entry, count});
    }
    return counts;
}

QStringList tag_modules() {
    // The modules are collected in first-seen order, then sorted below.
    QStringList modules;
    for (const TagConfigEntry& entry : TAG_CONFIG)
        if (!modules.contains(entry.module)) modules << entry.module;
    std::sort(modules.begin(), modules.end());  // by UTF-16 code units, i.e. character code
    return modules;
}

QString tag_share_text(qint64 count, qint64 total) {
    if (total <= 0) return QStringLiteral("0%");
    // Example: 1 of 8 gives "12.5%"; the share is rounded to one decimal place.
    return QString::number(double(count) * 100.0 / double(total), 'f', 1) + QLatin1Char('%');
}

QList<TagPerson> tag_people(SqliteConnection& conn, const TagConfigEntry& entry) {
    const auto column = [](const QString& field) {
        // A register without the column selects the literal '', so every row still yields four
        // values.
        return field.isEmpty() ? QStringLiteral("''") : quote_identifier(field);
    };
    QList<TagPerson> people;
    // Unlike count_tags, a read failure is not caught here and reaches the caller.
    for (const DbRow& row : conn.query(
             QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                 .arg(column(entry.name_field), column(entry.id_field), column(entry.gender_field),
                      column(entry.phone_field), quote_identifier(entry.table))))
        people.push_back({row.text(0), row.text(1), row.text(2), row.text(3)});
    return people;
}
