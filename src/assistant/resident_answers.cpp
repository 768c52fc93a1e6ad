/*
 * Builds the answers that read the registers. Each answer function takes the caller's connection,
 * reads a name or address from the question with the question_text helpers, and queries the
 * resident, household and register tables. It fills the QueryResult in place, or sets only a
 * message when nothing is found. tags_of_people works out which identity registers list each
 * person: for small groups it runs one query per person and register, and for large groups one
 * scan per register matched in memory. Errors in one register or side lookup are logged or dropped
 * so the rest still fills; other database errors reach the caller.
 */
#include "assistant/resident_answers.h"

#include "assistant/question_text.h"
#include "core/console.h"
#include "core/like_pattern.h"
#include "core/sqlite_db.h"
#include "residents/family_links.h"
#include "residents/house_number.h"
#include "residents/id_card_photos.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace assistant {

namespace {
// The registers behind the identity tags, in the order the tags are reported.
// clang-format off
const std::pair<const char*, const char*> TAG_TABLES[] = {
    {"party_member", "党员"}, {"development_targets", "发展对象"}, {"two_committee", "两委干部"},
    {"villager_rep", "村民代表"}, {"low_income", "低保户"}, {"special_support", "特困供养户"},
    {"disabled", "残疾人"}, {"elderly", "高龄老人"}, {"poverty_alleviation", "脱贫户"},
    {"monitor_household", "监测户"}, {"yulu_plan", "雨露计划"}, {"public_welfare", "公益岗"},
    {"temporary_assistance", "临时救助"}, {"employment", "务工"}, {"veteran", "退役军人"},
    {"active_soldier", "现役军人"}, {"military_enlistment", "应征入伍"}, {"student", "学生"},
};

// What a statistics question counts, in this order; an empty table counts the women among the
// residents.
const std::pair<const char*, const char*> STATS_KEYWORDS[] = {
    {"党员", "party_member"}, {"发展对象", "development_targets"}, {"低保户", "low_income"},
    {"特困", "special_support"}, {"残疾人", "disabled"}, {"高龄老人", "elderly"},
    {"脱贫户", "poverty_alleviation"}, {"监测户", "monitor_household"}, {"学生", "student"},
    {"退役军人", "veteran"}, {"现役军人", "active_soldier"}, {"务工", "employment"},
    {"居民", "resident"}, {"妇女", ""}, {"儿童", "children"},
};
// Counted when the question names none of the above.
const std::pair<const char*, const char*> STATS_FALLBACK[] = {
    {"居民", "resident"}, {"党员", "party_member"}, {"低保户", "low_income"},
    {"残疾人", "disabled"}, {"高龄老人", "elderly"}, {"学生", "student"},
    {"退役军人", "veteran"}, {"务工", "employment"},
};
// clang-format on

// Above this many subjects a register is read once and matched here instead of asked once per
// subject (a cross query may list thousands of people).
constexpr int PER_SUBJECT_QUERY_LIMIT = 8;

// Wraps a name in ASCII double quotes for the not-found messages.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Columns are read by name, so any SELECT * row of resident works whatever the column order.
PersonInfo person_from(const DbRow& row) {
    return {row[QStringLiteral("id")].toLongLong(), row.text(QStringLiteral("name")),
            row.text(QStringLiteral("idcard")),     row.text(QStringLiteral("gender")),
            row.text(QStringLiteral("birth_date")), row.text(QStringLiteral("phone")),
            row.text(QStringLiteral("house_no")),   row.text(QStringLiteral("relation")),
            row.text(QStringLiteral("family_count")), row.text(QStringLiteral("grid_worker")),
            row.text(QStringLiteral("group_id"))};
}

HouseholdInfo household_from(const DbRow& row) {
    return {row.text(QStringLiteral("head_name")), row.text(QStringLiteral("phone")),
            row.text(QStringLiteral("house_no")), row.text(QStringLiteral("family_count"))};
}

// LIKE compares ASCII letters without case and everything else exactly.
QString fold_ascii(const QString& text) {
    // Folding only A–Z makes the in-memory match agree with the per-subject LIKE query: Li and LI
    // both fold to li, while CJK characters stay as they are.
    QString folded = text;
    for (QChar& c : folded)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return folded;
}

// The first resident whose name contains the extracted name; the messages of the tag and ID-card
// answers when there is none.
std::optional<DbRow> first_resident_named(SqliteConnection& conn, const QString& question,
                                          QueryResult& result) {
    // Without a name nothing is queried. The message is set here, and the caller only checks for
    // nullopt.
    const QString name = extract_name(question);
    if (name.isEmpty()) {
        result.message = QStringLiteral("未识别到查询人名");
        return std::nullopt;
    }
    // LIMIT 1 has no ORDER BY, so when several residents contain the name, the row returned is
    // whichever one SQLite yields first.
    auto row = conn.query_one(
        QStringLiteral("SELECT * FROM resident WHERE name LIKE ? ESCAPE '\\' LIMIT 1"),
        {literal_contains_pattern(name)});
    if (!row) result.message = QStringLiteral("未查询到名为") + quoted(name) + QStringLiteral("的居民");
    return row;
}

TagSubject subject_of(const PersonInfo& person) {
    return {person.name, person.idcard, person.gender};
}

// The resident id is bound as text and matched on either side of a relation, with rows in id
// order. Columns are read by position, following the SELECT list.
QList<FamilyRelationRow> family_relation_rows(SqliteConnection& conn, qint64 resident_id) {
    const QString id = QString::number(resident_id);
    QList<FamilyRelationRow> rows;
    for (const DbRow& row :
         conn.query(QStringLiteral("SELECT id, household_id_1, household_name_1, household_id_2, "
                                   "household_name_2, relation_type, description FROM "
                                   "family_relations WHERE household_id_1=? OR household_id_2=? "
                                   "ORDER BY id"),
                    {id, id}))
        rows.push_back({row[0].toLongLong(), row.text(1), row.text(2), row.text(3), row.text(4),
                        row.text(5), row.text(6)});
    return rows;
}

QList<MovedOutChildRow> moved_out_rows(SqliteConnection& conn, qint64 resident_id) {
    QList<MovedOutChildRow> rows;
    for (const MovedOutChild& child : moved_out_children_of(conn, resident_id))
        rows.push_back({child.id, child.name, child.gender, child.phone, child.current_address,
                        child.relation});
    return rows;
}
}  // namespace

// Returns one tag list per person, in input order. Within a list, register tags follow TAG_TABLES
// order and 妇女 comes last.
QList<QList<PersonTag>> tags_of_people(SqliteConnection& conn, const QList<TagSubject>& people) {
    QList<QList<PersonTag>> tags(people.size());
    // Up to 8 people, the registers are asked per person: 3 people cost up to 3 × 18 queries,
    // while 1000 people cost 18 table scans.
    const bool per_subject = people.size() <= PER_SUBJECT_QUERY_LIMIT;
    // Matching by hand: folded name → subjects, ID number → subjects, and the name lengths, so
    // that a register row's name is cut only into pieces that can be someone's name.
    QHash<QString, QList<int>> by_name;
    QHash<QString, QList<int>> by_idcard;
    QSet<int> name_lengths;
    if (!per_subject)
        for (int i = 0; i < people.size(); ++i) {
            // Empty names and ID numbers are left out of the indexes, so they never match. Lengths
            // are in UTF-16 units, the same units mid uses below.
            if (!people[i].name.isEmpty()) {
                by_name[fold_ascii(people[i].name)] << i;
                name_lengths << people[i].name.size();
            }
            if (!people[i].idcard.isEmpty()) by_idcard[people[i].idcard] << i;
        }

    for (const auto& [raw_table, raw_tag] : TAG_TABLES) {
        const QString table = QString::fromUtf8(raw_table);
        const PersonTag tag{QString::fromUtf8(raw_tag), tag_color(QString::fromUtf8(raw_tag)),
                            table};
        try {
            const QStringList columns = table_columns(conn, table);
            const bool has_name = columns.contains(QStringLiteral("name"));
            const bool has_idcard = columns.contains(QStringLiteral("idcard"));
            // A register with neither column cannot list anyone and is skipped without a query.
            if (!has_name && !has_idcard) continue;
            // In this path, a DbError partway through keeps the tags already given to earlier
            // people and skips the rest of the people for this register.
            if (per_subject) {
                for (int i = 0; i < people.size(); ++i) {
                    QStringList conditions;
                    QVariantList values;
                    // A person matches by name containment or by exact ID number. A person with
                    // neither value is skipped for this register.
                    if (has_name && !people[i].name.isEmpty()) {
                        conditions << QStringLiteral("name LIKE ? ESCAPE '\\'");
                        values << literal_contains_pattern(people[i].name);
                    }
                    if (has_idcard && !people[i].idcard.isEmpty()) {
                        conditions << QStringLiteral("idcard = ?");
                        values << people[i].idcard;
                    }
                    if (conditions.isEmpty()) continue;
                    // The conditions are joined with OR, so either value is enough for the tag.
                    if (conn.query_one(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                           .arg(quote_identifier(table),
                                                conditions.join(QStringLiteral(" OR "))),
                                       values))
                        tags[i] << tag;
                }
                continue;
            }
            // A set, so a person listed in several rows of one register gets its tag only once.
            QSet<int> listed;
            // A missing column is selected as the literal '', so the name stays at index 0 and the
            // ID number at index 1.
            DbStatement stmt(conn, QStringLiteral("SELECT %1, %2 FROM %3")
                                       .arg(has_name ? QStringLiteral("name") : QStringLiteral("''"),
                                            has_idcard ? QStringLiteral("idcard")
                                                       : QStringLiteral("''"),
                                            quote_identifier(table)));
            while (stmt.step()) {
                if (has_idcard) {
                    const auto hit = by_idcard.constFind(stmt.text(1));
                    if (hit != by_idcard.cend())
                        for (int i : *hit) listed << i;
                }
                if (!has_name) continue;
                const QString name = fold_ascii(stmt.text(0));
                // Every piece of the register name whose length equals some person's name length
                // is looked up, which reproduces LIKE containment. For 张三丰 and length 2, the
                // pieces 张三 and 三丰 are tried, so 张三 is listed.
                for (int length : name_lengths)
                    for (qsizetype at = 0; at + length <= name.size(); ++at) {
                        const auto hit = by_name.constFind(name.mid(at, length));
                        if (hit != by_name.cend())
                            for (int i : *hit) listed << i;
                    }
            }
            // Tags are added only after the whole scan, so an error during the scan leaves this
            // register out for everyone.
            for (int i : listed) tags[i] << tag;
        } catch (const DbError&) {
            // A register that cannot be read gives no tag.
        }
    }
    // 妇女 comes from the gender column, not from a register, and is reported against the resident
    // table.
    for (int i = 0; i < people.size(); ++i)
        if (people[i].gender == QStringLiteral("女"))
            tags[i] << PersonTag{QStringLiteral("妇女"), tag_color(QStringLiteral("妇女")),
                                 QStringLiteral("resident")};
    return tags;
}

QList<PersonTag> tags_of_person(SqliteConnection& conn, const TagSubject& person) {
    // With neither a name nor an ID number, no register is asked, and even a 女 gender yields no
    // tag.
    if (person.name.isEmpty() && person.idcard.isEmpty()) return {};
    return tags_of_people(conn, {person}).value(0);
}

IdCardInfo id_card_info(SqliteConnection& conn, qint64 resident_id, const QString& id_card_dir) {
    IdCardInfo info;
    try {
        // The ID number is read first, so it is returned even when no photo record exists.
        info.idcard = conn.scalar(QStringLiteral("SELECT idcard FROM resident WHERE id=?"),
                                  {resident_id})
                          .toString();
        const auto photos = load_id_card_photos(conn, resident_id);
        // With no photo record, only the ID number comes back and has_photo stays false.
        if (!photos) return info;
        // A stored file name counts only if it names an existing file in the ID-card folder;
        // otherwise the field stays empty.
        const auto existing = [&](const QString& file) {
            if (file.isEmpty()) return QString();
            const QString path = QDir(id_card_dir).filePath(file);
            return QFileInfo(path).isFile() ? path : QString();
        };
        info.front_photo = existing(photos->front_photo);
        info.back_photo = existing(photos->back_photo);
        info.has_photo = !info.front_photo.isEmpty() || !info.back_photo.isEmpty();
    } catch (const DbError& e) {
        // The database error is logged, and whatever was read before it is returned.
        console_print(QStringLiteral("[知禾] 读取身份证信息失败: ") + e.text());
    }
    return info;
}

QList<PersonInfo> family_members(SqliteConnection& conn, const QString& house_no) {
    QList<PersonInfo> members;
    // Both sides are normalised the same way. A house number that normalises to nothing yields no
    // members, rather than matching every resident whose number also normalises to nothing.
    const std::string key = normalize_house_no_utf8(house_no.toStdString());
    if (key.empty()) return members;
    DbStatement stmt(conn, QStringLiteral("SELECT * FROM resident"));
    // Without a house_no column, no one can be a member.
    const int house_column = stmt.column_names()->indexOf(QStringLiteral("house_no"));
    if (house_column < 0) return members;
    // Every resident is compared; only members are turned into records.
    std::string normalised;
    while (stmt.step()) {
        // The same buffer is refilled for every row, and only matching rows are built into
        // records.
        normalize_house_no_into(stmt.utf8(house_column), normalised);
        if (normalised == key) members << person_from(stmt.row());
    }
    return members;
}

void answer_person(SqliteConnection& conn, const QString& question, const QString& id_card_dir,
                   QueryResult& result) {
    const QString name = extract_name(question);
    if (name.isEmpty()) {
        result.message = QStringLiteral("未识别到查询人名，请输入更明确的查询内容");
        return;
    }
    // All residents whose name contains the extracted name are fetched: 张三 also finds 张三丰, and two
    // rows lead to the choice list below.
    const DbRows rows =
        conn.query(QStringLiteral("SELECT * FROM resident WHERE name LIKE ? ESCAPE '\\'"),
                   {literal_contains_pattern(name)});
    if (rows.isEmpty()) {
        result.message =
            QStringLiteral("未查询到名为") + quoted(name) + QStringLiteral("的居民信息");
        return;
    }
    if (rows.size() > 1) {
        // For two matches the title reads 查询到2个名为"张三"的居民，请选择, and no details are filled.
        result.title = QStringLiteral("查询到%1个名为").arg(rows.size()) + quoted(name) +
                       QStringLiteral("的居民，请选择");
        for (const DbRow& row : rows)
            result.multiple_results.push_back(
                {row[QStringLiteral("id")].toLongLong(), row.text(QStringLiteral("name")),
                 row.text(QStringLiteral("idcard")), row.text(QStringLiteral("house_no")),
                 row.text(QStringLiteral("relation"))});
        return;
    }
    const PersonInfo person = person_from(rows.first());
    result.person = person;
    result.title = person.name + QStringLiteral("的详细信息");
    // Members match the house number after normalising, while the household is found by LIKE
    // containment on the raw value, taking the first row only.
    if (!person.house_no.isEmpty()) {
        result.family_members = family_members(conn, person.house_no);
        if (const auto household = conn.query_one(
                QStringLiteral("SELECT * FROM household WHERE house_no LIKE ? ESCAPE '\\' LIMIT 1"),
                {literal_contains_pattern(person.house_no)}))
            result.household = household_from(*household);
    }
    result.tags = tags_of_person(conn, subject_of(person));
    result.idcard = id_card_info(conn, person.id, id_card_dir);
    // Wraps a side lookup: a DbError is logged and an empty list returned. The optional is
    // therefore still set, and the JSON shows [] instead of leaving the key out.
    const auto or_empty = [&](const char* what, auto read) -> decltype(read()) {
        try {
            return read();
        } catch (const DbError& e) {
            console_print(QStringLiteral("[知禾] 查询%1失败: ").arg(QString::fromUtf8(what)) +
                          e.text());
            return {};
        }
    };
    result.moved_out_children =
        or_empty("迁出子女", [&] { return moved_out_rows(conn, person.id); });
    result.family_relations =
        or_empty("家庭关系", [&] { return family_relation_rows(conn, person.id); });
}

void answer_household(SqliteConnection& conn, const QString& question, QueryResult& result) {
    const QString name = extract_name(question);
    std::optional<DbRow> household;
    // 号 alone opens the address search, but find_building_address needs 号楼…单元…号, so 5号 falls
    // through to the head-name search.
    if (question.contains(QStringLiteral("号楼")) || question.contains(QStringLiteral("单元")) ||
        question.contains(QStringLiteral("号"))) {
        const QString address = find_building_address(question);
        if (!address.isEmpty())
            household = conn.query_one(
                QStringLiteral("SELECT * FROM household WHERE house_no LIKE ? ESCAPE '\\' LIMIT 1"),
                {literal_contains_pattern(address)});
    }
    // The head-name search runs only when no address matched and a name was extracted from the
    // question.
    if (!household && !name.isEmpty())
        household = conn.query_one(
            QStringLiteral("SELECT * FROM household WHERE head_name LIKE ? ESCAPE '\\' LIMIT 1"),
            {literal_contains_pattern(name)});
    if (!household) {
        result.message = QStringLiteral("未查询到该户信息");
        return;
    }
    result.household = household_from(*household);
    result.title = result.household->head_name + QStringLiteral("户信息");
    // Members come from the household's own house number, not from the question.
    result.family_members = family_members(conn, result.household->house_no);
}

void answer_tags(SqliteConnection& conn, const QString& question, QueryResult& result) {
    const auto row = first_resident_named(conn, question, result);
    if (!row) return;
    const PersonInfo person = person_from(*row);
    result.person = person;
    result.tags = tags_of_person(conn, subject_of(person));
    result.title = person.name + QStringLiteral("的身份标签");
    // The message uses the extracted name, which may be shorter than the resident's full name when
    // LIKE matched a longer one.
    if (result.tags.isEmpty())
        result.message = extract_name(question) + QStringLiteral("暂无特殊身份标签");
}

void answer_idcard(SqliteConnection& conn, const QString& question, const QString& id_card_dir,
                   QueryResult& result) {
    const auto row = first_resident_named(conn, question, result);
    if (!row) return;
    const PersonInfo person = person_from(*row);
    result.person = person;
    result.idcard = id_card_info(conn, person.id, id_card_dir);
    result.title = person.name + QStringLiteral("的身份证信息");
}

void answer_stats(SqliteConnection& conn, const QString& question, QueryResult& result) {
    QList<StatItem> stats;
    // An empty table name counts the residents whose gender is 女. Any other name counts all rows
    // of that register.
    const auto count = [&](const char* label, const char* table) {
        const QString name = QString::fromUtf8(table);
        try {
            const qint64 n =
                name.isEmpty()
                    ? conn.scalar(QStringLiteral("SELECT COUNT(*) FROM resident WHERE gender=?"),
                                  {QStringLiteral("女")})
                          .toLongLong()
                    : conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1")
                                      .arg(quote_identifier(name)))
                          .toLongLong();
            // The women's count is reported against the resident table.
            stats.push_back({QString::fromUtf8(label), n,
                             name.isEmpty() ? QStringLiteral("resident") : name});
        } catch (const DbError&) {
            // A register that is missing drops out of the list.
        }
    };
    // Each keyword found adds one item, in table order: 有多少党员和低保户 gives 党员, then 低保户.
    for (const auto& [keyword, table] : STATS_KEYWORDS)
        if (question.contains(QString::fromUtf8(keyword))) count(keyword, table);
    // The fallback runs when no keyword matched or every matched count failed. If its registers
    // fail too, stats is set but empty.
    if (stats.isEmpty())
        for (const auto& [label, table] : STATS_FALLBACK) count(label, table);
    result.stats = stats;
    result.title = QStringLiteral("数据统计");
}

}  // namespace assistant
