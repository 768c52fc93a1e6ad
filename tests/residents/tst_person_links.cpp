// Tags of a person and the family links of a resident.
#include "core/database.h"
#include "core/schema.h"
#include "residents/family_links.h"
#include "residents/person_tags.h"
#include "support/test_env.h"

#include <QtTest>

namespace {
// Reduces tags to their texts so a whole list, including its order, is checked by one QCOMPARE.
QStringList tag_names(const QList<PersonTag>& tags) {
    QStringList names;
    for (const PersonTag& tag : tags) names << tag.tag;
    return names;
}

// Reduces family members to their names, keeping the order the query returned.
QStringList names(const QList<FamilyMember>& members) {
    QStringList result;
    for (const FamilyMember& member : members) result << member.name;
    return result;
}
}  // namespace

class TstPersonLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tags_by_id_number_or_name() {
        QFETCH(QString, fixture);
        QFETCH(QString, id_number);
        QFETCH(QString, name);
        QFETCH(QString, gender);
        QFETCH(QStringList, expected);
        TestDataDir env;
        init_db();
        // A row with an empty fixture runs against the bare schema that init_db creates.
        if (!fixture.isEmpty()) exec_sql(env.db_path(), fixture);
        auto conn = open_db();
        QCOMPARE(tag_names(resident_tags(*conn, id_number, name, gender)), expected);
    }
    void tags_by_id_number_or_name_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("id_number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << ""
                              << "110"
                              << "张三"
                              << "男" << QStringList();
        // The register row is found by id card although its name differs from the resident's.
        QTest::newRow("by id") << "INSERT INTO low_income (name, idcard) VALUES ('别名', '110')"
                               << "110"
                               << "张三"
                               << "男" << QStringList{"低保户"};
        // Here the row is found by name although its id card differs, so either match is enough on
        // its own.
        QTest::newRow("by name, other id")
            << "INSERT INTO low_income (name, idcard) VALUES ('张三', '999')"
            << "110"
            << "张三"
            << "男" << QStringList{"低保户"};
        // Spaces around the name are ignored, and an empty id number still allows a name match.
        QTest::newRow("veteran by name only") << "INSERT INTO veteran (name) VALUES ('张三')"
                                              << ""
                                              << " 张三 "
                                              << "" << QStringList{"退役军人"};
        // Gender 女 alone yields 妇女, with no register rows at all.
        QTest::newRow("woman always") << ""
                                      << ""
                                      << ""
                                      << "女" << QStringList{"妇女"};
        // Veteran is inserted first, yet the expected list starts with 儿童 and ends with 妇女, so the
        // order comes from the tag configuration and not from the inserts. The two identical
        // party_member rows still give a single 党员.
        QTest::newRow("order and no duplicates")
            << "INSERT INTO veteran (name) VALUES ('张三'); INSERT INTO children (idcard) VALUES "
               "('110'); INSERT INTO party_member (name, idcard) VALUES ('张三', '110'), ('张三', "
               "'110');"
               "INSERT INTO student (name, id_card) VALUES ('张三', 'x')"
            << "110"
            << "张三"
            << "女" << QStringList{"儿童", "党员", "退役军人", "学生", "妇女"};
        // The student register is not matched by id card: the same id under another name gives no
        // tag.
        QTest::newRow("student never by id")
            << "INSERT INTO student (name, id_card) VALUES ('别人', '110')"
            << "110"
            << "张三"
            << "" << QStringList();
        // For yulu_plan the id number is looked up in the s_idcard column.
        QTest::newRow("yulu by student id") << "INSERT INTO yulu_plan (s_idcard) VALUES ('110')"
                                            << "110"
                                            << "张三"
                                            << "" << QStringList{"雨露计划"};
        // The householder name is used only when the id number is empty; the next row shows it
        // ignored once an id is given.
        QTest::newRow("yulu by name only without id")
            << "INSERT INTO yulu_plan (householder) VALUES ('张三')"
            << ""
            << "张三"
            << "" << QStringList{"雨露计划"};
        QTest::newRow("yulu name ignored with id")
            << "INSERT INTO yulu_plan (householder) VALUES ('张三')"
            << "110"
            << "张三"
            << "" << QStringList();
        // A dropped register table is skipped without failing the lookup, and the veteran tag is
        // still found by id.
        QTest::newRow("missing register")
            << "DROP TABLE party_member; INSERT INTO veteran (idcard) VALUES ('110')"
            << "110"
            << ""
            << "" << QStringList{"退役军人"};
    }

    void tag_counts_and_shares() {
        TestDataDir env;
        init_db();
        auto conn = open_db();
        // On an empty database every configured tag counts zero.
        for (const TagCount& count : count_tags(*conn)) QCOMPARE(count.count, 0);
        // A zero total gives "0%" instead of dividing by zero.
        QCOMPARE(tag_share_text(0, 0), QString("0%"));
        exec_sql(env.db_path(),
                 "INSERT INTO veteran (name) VALUES ('a'), ('b'), ('a');"
                 "INSERT INTO active_soldier (name) VALUES ('c'); DROP TABLE employment;");
        // Filtering by the module name 军人事务 keeps only its two tags, with 退役军人 first.
        const QList<TagCount> military = count_tags(*conn, "军人事务");
        QCOMPARE(military.size(), 2);
        QCOMPARE(military[0].entry->tag, QString("退役军人"));
        QCOMPARE(military[0].count, 3);  // rows, not distinct people
        // Shares carry one decimal: 3 of 4 gives 75.0%, and 1 of 3 rounds to 33.3%.
        QCOMPARE(tag_share_text(military[0].count, 4), QString("75.0%"));
        QCOMPARE(tag_share_text(military[1].count, 4), QString("25.0%"));
        QCOMPARE(tag_share_text(1, 3), QString("33.3%"));
        QCOMPARE(count_tags(*conn).size(), TAG_CONFIG.size());  // the dropped table counts 0
        // Each module name comes back once, in this order.
        QCOMPARE(tag_modules(), QStringList({"乡村振兴", "党建管理", "军人事务", "民政管理"}));
    }

    void tag_people_without_gender_or_phone() {
        TestDataDir env;
        init_db();
        exec_sql(env.db_path(),
                 "INSERT INTO special_support (name, idcard) VALUES ('甲', '1'), ('乙', NULL)");
        auto conn = open_db();
        const auto entry =
            std::find_if(TAG_CONFIG.begin(), TAG_CONFIG.end(),
                         [](const TagConfigEntry& e) { return e.tag == "特困供养户"; });
        const QList<TagPerson> people = tag_people(*conn, *entry);
        QCOMPARE(people.size(), 2);
        QCOMPARE(people[0].name, QString("甲"));
        // No gender is stored for this person, and it comes back as empty text.
        QCOMPARE(people[0].gender, QString(""));
        QCOMPARE(people[1].id_number, QString(""));
    }

    void family_links() {
        TestDataDir env;
        init_db();
        // Residents 1 to 3 share house number three, written as 3号, 三号 and " 3 号", and resident 5
        // has none. Moved-out children and relations refer to households by id stored as text.
        exec_sql(env.db_path(),
                 "INSERT INTO resident (id, name, relation, house_no) VALUES "
                 "(1, '子', '子女', '3号'), (2, '父', '户主', '三号'), (3, '母', '配偶', ' 3 号'),"
                 "(4, '邻', '户主', '4号'), (5, '无', '户主', NULL);"
                 "INSERT INTO moved_out_children (name, household_id) VALUES ('出1', '2'), ('他', "
                 "'4'), ('出2', '2');"
                 "INSERT INTO family_relations (household_id_1, household_name_1, household_id_2, "
                 "household_name_2, relation_type) VALUES ('2', '父', '4', '邻', '兄弟'), "
                 "('4', '邻', '2', '父', '亲戚'), ('4', '邻', '9', '远', '朋友')");
        auto conn = open_db();
        // All three spellings match after normalising. Here the head (户主, id 2) comes before 子 (id
        // 1), and then 母 follows.
        QCOMPARE(names(family_by_normalised_house_no(*conn, "3号")),
                 QStringList({"父", "子", "母"}));
        // An empty house number matches nobody, not even the resident whose house_no is NULL.
        QCOMPARE(names(family_by_normalised_house_no(*conn, "")), QStringList());
        // Exact matching compares the stored text as is, so only the row stored as 3号 matches.
        QCOMPARE(names(family_by_exact_house_no(*conn, "3号")), QStringList({"子"}));
        QCOMPARE(head_by_exact_house_no(*conn, "三号")->id, 2);
        // No head is stored under exactly 3号, so this lookup is empty.
        QVERIFY(!head_by_exact_house_no(*conn, "3号"));
        QCOMPARE(moved_out_children_of(*conn, 2).size(), 2);
        // Moved-out children keep insertion order, and household 4's child is left out.
        QCOMPARE(moved_out_children_of(*conn, 2)[1].name, QString("出2"));
        // Relations are found with household 2 on either side, and the row between 4 and 9 is
        // excluded. other_name is always the far side's name, so both rows read 邻.
        const QList<FamilyRelation> relations = family_relations_of(*conn, 2);
        QCOMPARE(relations.size(), 2);
        QCOMPARE(relations[0].other_name, QString("邻"));
        QCOMPARE(relations[1].other_name, QString("邻"));
        QCOMPARE(relations[1].relation_type, QString("亲戚"));
    }
};

QTEST_GUILESS_MAIN(TstPersonLinks)
#include "tst_person_links.moc"
