// Village groups: counts, deletion, members and the statistics text.
#include "core/database.h"
#include "core/schema.h"
#include "residents/village_groups.h"
#include "support/test_env.h"

#include <QtTest>

namespace {
// Groups 1 and 3 share a name but have different leaders. Residents keep group_id as text: 'a' has
// '1' and 'b' has '01' (both group 1), 'c' has '2', and 'd' to 'g' have '0', NULL, '', and '9',
// none of which is a group id.
const char* FIXTURE =
    "INSERT INTO village_groups (id, group_name, leader) VALUES (1, '第一组', '王'), "
    "(2, '第二组', '李'), (3, '第一组', '赵');"
    "INSERT INTO resident (name, idcard, group_id) VALUES ('a', '11', '1'), ('b', '12', '01'), "
    "('c', '13', '2'), ('d', '14', '0'), ('e', '15', NULL), ('f', '16', ''), ('g', '17', '9');";
}

class TstVillageGroups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Member counts come in group id order, and '01' counts toward group 1, so ids are compared as
    // numbers rather than as text.
    void counts_compare_ids_numerically() {
        TestDataDir env;
        init_db();
        exec_sql(env.db_path(), FIXTURE);
        auto conn = open_db();
        const QList<VillageGroup> groups = list_village_groups(*conn);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].member_count, 2);  // "1" and "01"
        QCOMPARE(groups[1].member_count, 1);
        QCOMPARE(groups[2].member_count, 0);
        QCOMPARE(count_group_members(*conn, 1), 2);
        QCOMPARE(list_group_members(*conn, 1).size(), 2);
        // The keyword "12" narrows group 1's two members to 'b', whose idcard is '12'.
        QCOMPARE(list_group_members(*conn, 1, "12").size(), 1);
        // Only group 3's leader is '赵', so a keyword search also looks at the leader column.
        QCOMPARE(list_village_groups(*conn, "赵").size(), 1);
        // The keyword goes into LIKE as a bound pattern: its % is a wildcard, never SQL.
        QCOMPARE(list_village_groups(*conn, "%").size(), 3);
        // The quote and comment marks are matched as plain text, so no group matches.
        QCOMPARE(list_village_groups(*conn, "' OR 1=1 --").size(), 0);
    }

    void statistics_total_counts_assigned_and_unassigned() {
        TestDataDir env;
        init_db();
        exec_sql(env.db_path(), FIXTURE);
        auto conn = open_db();
        // Both 第一组 rows appear separately, in id order. The total adds the three group counts and
        // the unassigned count: 2+1+0+2 = 5, so only five of the seven resident rows are counted.
        QCOMPARE(group_statistics_text(*conn),
                 QString("📊 按组统计居民数量：\n\n  第一组：2 人\n  第二组：1 人\n  第一组：0 人\n"
                         "  未分组：2 人\n\n  合计：5 人"));
    }

    void deleting_a_group_clears_its_members() {
        TestDataDir env;
        init_db();
        exec_sql(env.db_path(), FIXTURE);
        auto conn = open_db();
        delete_village_group(*conn, 1);
        QCOMPARE(list_village_groups(*conn).size(), 2);
        // 'a' and 'b' lose group 1 and get '0', and 'd' already had '0', which makes 3.
        QCOMPARE(conn->scalar("SELECT COUNT(*) FROM resident WHERE group_id='0'").toInt(), 3);
        // Members of other groups keep their group_id.
        QCOMPARE(conn->scalar("SELECT group_id FROM resident WHERE name='c'").toString(),
                 QString("2"));
        // Same-named groups are kept apart: the second 第一组 is still there.
        QCOMPARE(list_village_groups(*conn)[1].leader, QString("赵"));
    }

    void save_and_remove_member() {
        TestDataDir env;
        init_db();
        auto conn = open_db();
        // No id means insert: the new row's id is returned and created_at is filled in.
        const qint64 id = save_village_group(*conn, std::nullopt, "新组", "", "", "");
        QVERIFY(!load_village_group(*conn, id)->created_at.isEmpty());
        // Passing an existing id updates that row instead of adding one.
        save_village_group(*conn, id, "改名", "组长", "138", "备注");
        QCOMPARE(load_village_group(*conn, id)->group_name, QString("改名"));
        exec_sql(
            env.db_path(),
            QString("INSERT INTO resident (id, name, group_id) VALUES (50, 'x', '%1')").arg(id));
        // Members are removed by resident id, which takes the resident out of the group's count.
        remove_group_member(*conn, 50);
        QCOMPARE(count_group_members(*conn, id), 0);
        // An id with no row gives an empty result.
        QVERIFY(!load_village_group(*conn, 999));
    }
};

QTEST_GUILESS_MAIN(TstVillageGroups)
#include "tst_village_groups.moc"
