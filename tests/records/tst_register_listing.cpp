// The listing of a register page: keyword search with hostile keywords, order, NULLs, custom
// values, group names and the supporters summary.
#include "core/schema.h"
#include "core/sqlite_db.h"
#include "records/register_listing.h"
#include "records/supporters_text.h"
#include "support/test_env.h"

#include <QtTest>

namespace {
// Listing cells follow this list in order: cell(row, 0) is the name, 1 is the phone and 2 is the
// value kept under custom_1 in custom_data.
const QList<ModuleColumn> COLUMNS{{"姓名", "name"}, {"联系电话", "phone"}, {"备注2", "custom_1"}};

// The names listed for a keyword, in listed order.
QStringList names_for(const QString& keyword, const QList<ModuleColumn>& columns = COLUMNS) {
    // A failed listing turns into a one-entry marker list rather than an empty one, so a failure
    // can never pass as the empty result that the "nothing" row expects.
    const auto listing = list_register("low_income", columns, keyword);
    if (!listing) return {"<failed>"};
    QStringList names;
    // Column 0 is the first layout column, which is the name for COLUMNS. Rows are taken in the
    // listing's own order, so callers compare against lists sorted the same way.
    for (int row = 0; row < listing->row_count(); ++row) names << listing->cell(row, 0);
    return names;
}
}  // namespace

// Every slot starts from the nine rows that init inserts, because init and cleanup build and drop
// a data directory around each slot.
class TestRegisterListing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keyword_is_plain_text_data();
    void keyword_is_plain_text();
    void nulls_order_and_custom_values();
    void custom_values_with_far_apart_ids();
    void layout_without_real_columns_ignores_keyword();
    void columns_the_table_lacks_list_empty();
    void group_names_for_residents();
    void supporters_summary_data();
    void supporters_summary();
    void missing_table_fails_quietly();

private:
    // Made anew in init and dropped in cleanup, so each slot works on its own directory and
    // database.
    std::unique_ptr<TestDataDir> m_env;
};

void TestRegisterListing::init() {
    m_env = std::make_unique<TestDataDir>();
    // The schema is created only once the temporary directory exists, since init_db is given no
    // path of its own.
    init_db();
    // These nine rows get ids 1 to 9 in this order: a quote, both LIKE wildcards, an underscore
    // lookalike, injection text, CJK, upper case, a backslash and a row of NULLs. Each phone is
    // the row's position, so phone '7' belongs to ABC. In SQL a doubled quote is one quote, and
    // the doubled backslash of the C++ literal is a single backslash in the data.
    exec_sql(m_env->db_path(),
             "INSERT INTO low_income (name, phone) VALUES "
             "('O''Brien', '1'), ('100%', '2'), ('a_b', '3'), ('axb', '4'), "
             "('x''); DROP TABLE low_income; --', '5'), ('张三', '6'), ('ABC', '7'), "
             "('back\\slash', '8'), (NULL, NULL)");
}

void TestRegisterListing::cleanup() {
    m_env.reset();
}

void TestRegisterListing::keyword_is_plain_text_data() {
    QTest::addColumn<QString>("keyword");
    // Expected lists are in listing order, highest id first. "%" therefore lists ids 8 down to 1
    // and leaves out row 9, whose NULL name and phone match no pattern.
    QTest::addColumn<QStringList>("names");
    // Both names that hold a quote match, id 5 before id 1. The quote in the keyword is matched as
    // a character.
    QTest::newRow("quote") << "'" << QStringList{"x'); DROP TABLE low_income; --", "O'Brien"};
    // % and _ are LIKE wildcards inside the bound pattern, never SQL.
    QTest::newRow("percent is a wildcard")
        << "%" << QStringList{"back\\slash", "ABC", "张三", "x'); DROP TABLE low_income; --",
                              "axb", "a_b", "100%", "O'Brien"};
    // The _ still matches any one character, so axb (id 4) is listed ahead of a_b (id 3).
    QTest::newRow("underscore is a wildcard") << "a_b" << QStringList{"axb", "a_b"};
    // A lone backslash finds only the name that holds one, so it acts as no escape character
    // inside the pattern.
    QTest::newRow("backslash") << "\\" << QStringList{"back\\slash"};
    // The injection text is found by its words like any other name, and the row count checked
    // afterwards shows that none of it ran.
    QTest::newRow("sql keywords") << "DROP TABLE" << QStringList{"x'); DROP TABLE low_income; --"};
    // abc meets ABC because SQLite's LIKE folds ASCII letters. Only the upper-case row matches.
    QTest::newRow("ascii case ignored") << "abc" << QStringList{"ABC"};
    // Blanks around the keyword are trimmed before matching. Without that, '  张三 ' would match
    // nothing.
    QTest::newRow("blanks trimmed") << "  张三 " << QStringList{"张三"};
    // No name holds a 7, so the match comes from the phone column. Every real column in the layout
    // is searched, not just the name.
    QTest::newRow("matches another column") << "7" << QStringList{"ABC"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestRegisterListing::keyword_is_plain_text() {
    QFETCH(QString, keyword);
    QFETCH(QStringList, names);
    QCOMPARE(names_for(keyword), names);
    // Nine rows remain after every keyword, so no keyword ran as SQL against the table.
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM low_income").toInt(), 9);
}

void TestRegisterListing::nulls_order_and_custom_values() {
    // Six custom values, each set up to be chosen or skipped: two for record 1's custom_1, one
    // under custom_2 (which the layout lacks), one filed for elderly, one whose record_id is text
    // that matches no id, and a NULL one for record 9.
    exec_sql(
        m_env->db_path(),
        "INSERT INTO custom_data (table_name, record_id, column_key, value) VALUES "
        "('low_income', 1, 'custom_1', 'first'), ('low_income', 1, 'custom_1', 'second'), "
        "('low_income', 2, 'custom_2', 'other column'), ('elderly', 3, 'custom_1', 'other table'), "
        "('low_income', 'abc', 'custom_1', 'corrupt'), ('low_income', 9, 'custom_1', NULL)");
    const auto listing = list_register("low_income", COLUMNS, QString());
    QVERIFY(listing);
    // All nine rows are listed, the all-NULL one included, with one column per layout entry.
    QCOMPARE(listing->row_count(), 9);
    QCOMPARE(listing->column_count(), 3);
    // Ids run from highest to lowest, so row n holds record 9 - n.
    QCOMPARE(listing->ids.first(), 9);  // newest first
    QCOMPARE(listing->ids.last(), 1);
    // Row 0 is record 9: its NULL name, NULL phone and NULL custom value all list as empty text.
    QVERIFY(listing->cell(0, 0).isEmpty());  // NULL name
    QVERIFY(listing->cell(0, 1).isEmpty());
    QVERIFY(listing->cell(0, 2).isEmpty());
    // Row 8 is record 1, which has two custom_1 values; the one inserted second is shown.
    QCOMPARE(listing->cell(8, 2), QString("second"));  // the later duplicate wins
    QVERIFY(listing->cell(7, 2).isEmpty());            // record 2 has no custom_1 value
    QVERIFY(listing->cell(6, 2).isEmpty());            // record 3's value belongs to elderly

    // Custom values follow the keyword's rows.
    const auto found = list_register("low_income", COLUMNS, "O'B");
    // The keyword O'B leaves only record 1, and the custom value follows the record, so the single
    // filtered row still shows record 1's value.
    QVERIFY(found);
    QCOMPARE(found->row_count(), 1);
    QCOMPARE(found->cell(0, 2), QString("second"));
}

void TestRegisterListing::custom_values_with_far_apart_ids() {
    // These ids lie millions apart and one is negative, plus a custom value for 4999999 that no
    // record has. The values are checked to land on their own records at both ends of the listing.
    exec_sql(
        m_env->db_path(),
        "INSERT INTO low_income (id, name) VALUES (5000000, 'far'), (-3, 'negative');"
        "INSERT INTO custom_data (table_name, record_id, column_key, value) VALUES "
        "('low_income', 5000000, 'custom_1', 'v far'), ('low_income', -3, 'custom_1', 'v neg'), "
        "('low_income', 4999999, 'custom_1', 'no such record')");
    // Both the empty keyword and "a" keep far and negative, since both names contain an a. The
    // same two ends are therefore checked with and without a filter.
    for (const QString keyword : {"", "a"}) {
        const auto listing = list_register("low_income", COLUMNS, keyword);
        QVERIFY(listing);
        QCOMPARE(listing->cell(0, 0), QString("far"));
        QCOMPARE(listing->cell(0, 2), QString("v far"));
        QCOMPARE(listing->ids.last(), -3);
        // The last row is the lowest id, -3, and it carries its own custom value.
        QCOMPARE(listing->cell(listing->row_count() - 1, 2), QString("v neg"));
    }
}

void TestRegisterListing::layout_without_real_columns_ignores_keyword() {
    // With only a custom column in the layout there is no real column to search. The keyword "zzz"
    // then filters nothing and all nine rows are listed.
    QCOMPARE(names_for("zzz", {{"备注2", "custom_1"}}).size(), 9);
}

void TestRegisterListing::columns_the_table_lacks_list_empty() {
    const QList<ModuleColumn> columns{
        {"姓名", "name"}, {"旧列", "no_such_column"}, {"名字", "name"}};
    // 张 matches only 张三. The column the table lacks lists as empty, and the repeated name column
    // fills its second place as well.
    const auto listing = list_register("low_income", columns, "张");
    QVERIFY(listing);
    QCOMPARE(listing->row_count(), 1);
    QVERIFY(listing->cell(0, 1).isEmpty());
    QCOMPARE(listing->cell(0, 2), QString("张三"));
}

void TestRegisterListing::group_names_for_residents() {
    // Groups 3 and 4 exist. The residents' group_id texts cover a match, zero, empty, NULL, an
    // unknown id and a leading blank.
    exec_sql(m_env->db_path(),
             "INSERT INTO village_groups (id, group_name) VALUES (3, '一组'), (4, '二组');"
             "INSERT INTO resident (name, group_id) VALUES ('a', '3'), ('b', '0'), ('c', ''), "
             "('d', NULL), ('e', '99'), ('f', ' 4')");
    // Both entries read group_id, but only the one labelled 所属组 turns ids into group names; the
    // other shows the stored text.
    const QList<ModuleColumn> columns{
        {"姓名", "name"}, {"所属组", "group_id"}, {"村组号", "group_id"}};
    const auto listing = list_register("resident", columns, QString());
    QVERIFY(listing);
    QStringList shown, raw;
    // Walking from the last row back gives insertion order, because the listing runs from the
    // highest id down.
    for (int row = listing->row_count() - 1; row >= 0; --row)
        shown << listing->cell(row, 1), raw << listing->cell(row, 2);
    // '3' and ' 4' resolve to their group names, so the leading blank is ignored. '0', empty and
    // NULL show 未设置, and '99', which has no group, shows as stored.
    QCOMPARE(shown, (QStringList{"一组", "未设置", "未设置", "未设置", "99", "二组"}));
    // NULL lists as empty text under the plain label too.
    QCOMPARE(raw, (QStringList{"3", "0", "", "", "99", " 4"}));  // other labels show as stored
}

void TestRegisterListing::supporters_summary_data() {
    // stored is the text of the supporters column, and shown is the summary expected for it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Any text that is not a JSON array sums up as 无, and so does an empty array.
    QTest::newRow("empty") << ""
                           << "无";
    QTest::newRow("not json") << "张三"
                              << "无";
    QTest::newRow("object") << "{\"name\": \"张三\"}"
                            << "无";
    QTest::newRow("empty list") << "[]"
                                << "无";
    // A single entry shows its name alone; the idcard and relation fields play no part in the
    // summary.
    QTest::newRow("one") << "[{\"name\": \"张三\", \"idcard\": \"\", \"relation\": \"儿子\"}]"
                         << "张三";
    // An entry without a name counts as 未知.
    QTest::newRow("one without name") << "[{\"idcard\": \"1\"}]"
                                      << "未知";
    // Several entries show the first name plus the count of all entries, nameless ones included:
    // 张三 and two others give 张三等3人.
    QTest::newRow("three") << "[{\"name\": \"张三\"}, {\"name\": \"李四\"}, {}]"
                           << "张三等3人";
    // Entries that are not objects still count. The first one has no name, so 未知 leads.
    QTest::newRow("entries that are not objects") << "[1, [2, 3]]"
                                                  << "未知等2人";
    // A number under name is shown as its text.
    QTest::newRow("name that is not text") << "[{\"name\": 5}]"
                                           << "5";
    // Only a name key at the top level of an entry counts; a name nested inside another value is
    // ignored.
    QTest::newRow("nested name is not the name")
        << "[{\"x\": {\"name\": \"甲\"}}, {\"name\": \"乙\"}]"
        << "未知等2人";
    // When a key is repeated, the later value is used.
    QTest::newRow("last name key wins") << "[{\"name\": \"甲\", \"name\": \"乙\"}]"
                                        << "乙";
    // Text after a valid array makes the whole value unreadable, so the summary is 无.
    QTest::newRow("trailing text") << "[{\"name\": \"甲\"}] x"
                                   << "无";
}

void TestRegisterListing::supporters_summary() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The summary function and the listing must give the same result for every stored value.
    QCOMPARE(format_supporters_display(stored), shown);
    // Emptying the table first makes the single inserted row become row 0.
    exec_sql(m_env->db_path(), "DELETE FROM low_income");
    SqliteConnection conn(m_env->db_path());
    // The value is bound as a parameter, so quotes and brackets in it reach the column unchanged.
    conn.exec("INSERT INTO low_income (name, supporters) VALUES ('x', ?)", {stored});
    // Both entries read supporters. The one labelled 赡养抚养扶养人 gets the summary, and the relabelled
    // one gets the raw text.
    const QList<ModuleColumn> columns{{"赡养抚养扶养人", "supporters"}, {"原值", "supporters"}};
    const auto listing = list_register("low_income", columns, QString());
    QVERIFY(listing);
    QCOMPARE(listing->cell(0, 0), shown);
    QCOMPARE(listing->cell(0, 1), stored);  // relabelled: shown as stored
}

void TestRegisterListing::missing_table_fails_quietly() {
    // A table that does not exist gives no listing at all.
    QVERIFY(!list_register("no_such_table", COLUMNS, QString()));
    // sys_user gives no listing either, whatever columns are asked for.
    QVERIFY(!list_register("sys_user", {{"用户", "username"}, {"密码", "password"}}, QString()));
    // A table name carrying quotes and SQL gives no listing, and low_income keeps its nine rows.
    QVERIFY(!list_register("low_income\"; DROP TABLE low_income; --", COLUMNS, "x"));
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM low_income").toInt(), 9);
}

// No QApplication is made, since the listing runs without widgets.
QTEST_GUILESS_MAIN(TestRegisterListing)
#include "tst_register_listing.moc"
