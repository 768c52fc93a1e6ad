// Per-user column layouts: storage, the effective-column rule, the dialog's entry list, custom
// column keys, reset and the layout shared by two modules on one table.
#include "core/clock.h"
#include "core/current_user.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "records/column_layout.h"
#include "records/register_listing.h"
#include "support/test_env.h"

#include <QtTest>

namespace {
// DEFAULTS is the module's registry column list. TABLE is what the database table really has, so
// any stored non-custom key outside TABLE is dropped by effective_columns.
const QList<ModuleColumn> DEFAULTS{{"姓名", "name"}, {"联系电话", "phone"}, {"门牌号", "house_no"}};
const QStringList TABLE{"id", "name", "phone", "house_no", "owner", "sync_stamp"};

// is_custom comes from the "custom_" key prefix, the same rule the storage test expects when the
// table has no is_custom column.
ColumnEntry entry(const QString& key, const QString& label, bool visible, int order) {
    return ColumnEntry{key, label, visible, key.startsWith("custom_"), order};
}

// "label=key" pairs, for compact comparisons.
QStringList pairs(const QList<ModuleColumn>& columns) {
    QStringList out;
    for (const auto& c : columns) out << c.label + "=" + c.column;
    return out;
}

// Callers pass only module names present in the module registry, because the lookup result is
// dereferenced directly.
QList<ModuleColumn> registry_columns(const QString& module) {
    return find_module(module)->columns;
}
}  // namespace

class TestColumnLayout : public QObject {
    Q_OBJECT
private slots:
    void effective_rule_data();
    void effective_rule();
    void storage_round_trip();
    void storage_without_is_custom_column();
    void dialog_entries_list_hidden_after_visible();
    void custom_keys_added_in_one_second_stay_apart();
    void reset_restores_defaults_and_keeps_custom_values();
    void residents_and_women_share_one_layout();
    void administrator_starts_without_group_column();
};

void TestColumnLayout::effective_rule_data() {
    QTest::addColumn<QList<ColumnEntry>>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no layout keeps defaults")
        << QList<ColumnEntry>{} << QStringList{"姓名=name", "联系电话=phone", "门牌号=house_no"};
    // Visible entries sort by order: phone(0) relabelled 电话, name(1), whose empty label falls back
    // to the default 姓名, then custom_1(2) with its own label. house_no is missing from the layout,
    // so it is appended last under its default label.
    QTest::newRow("hide, relabel, reorder; missing system column at the end")
        << QList<ColumnEntry>{entry("phone", "电话", true, 0), entry("name", "", true, 1),
                              entry("custom_1", "备注2", true, 2)}
        << QStringList{"电话=phone", "姓名=name", "备注2=custom_1", "门牌号=house_no"};
    QTest::newRow("hidden columns stay hidden")
        << QList<ColumnEntry>{entry("name", "姓名", true, 0), entry("phone", "联系电话", false, 1),
                              entry("house_no", "门牌号", true, 2)}
        << QStringList{"姓名=name", "门牌号=house_no"};
    // When all order values tie, the result follows the stored list order rather than the
    // defaults' order, as a stable sort would.
    QTest::newRow("equal positions keep stored order")
        << QList<ColumnEntry>{entry("house_no", "", true, 0), entry("name", "", true, 0),
                              entry("phone", "", true, 0)}
        << QStringList{"门牌号=house_no", "姓名=name", "联系电话=phone"};
    // A custom key is kept although TABLE lacks it, and with no label it shows its key. The three
    // defaults it does not mention follow it.
    QTest::newRow("unknown label falls back to the key")
        << QList<ColumnEntry>{entry("custom_9", "", true, 0)}
        << QStringList{"custom_9=custom_9", "姓名=name", "联系电话=phone", "门牌号=house_no"};
    // Both stored keys outside TABLE, including the one shaped like SQL, are skipped. Only name
    // counts, and phone and house_no are appended after it.
    QTest::newRow("columns the table no longer has are ignored")
        << QList<ColumnEntry>{entry("dropped_col", "旧列", true, 0), entry("name", "", true, 1),
                              entry("\"; DROP TABLE resident; --", "坏", true, 2)}
        << QStringList{"姓名=name", "联系电话=phone", "门牌号=house_no"};
    // With every column hidden the rule gives back the current columns unchanged, not the defaults
    // and not an empty list.
    QTest::newRow("everything hidden keeps current columns")
        << QList<ColumnEntry>{entry("name", "", false, 0), entry("phone", "", false, 1),
                              entry("house_no", "", false, 2)}
        << QStringList{"当前=name"};
}

void TestColumnLayout::effective_rule() {
    QFETCH(QList<ColumnEntry>, stored);
    QFETCH(QStringList, expected);
    // current differs from DEFAULTS whenever a layout is stored. This way the "everything hidden"
    // row can show that the current list, marked 当前, is what comes back.
    const QList<ModuleColumn> current =
        stored.isEmpty() ? DEFAULTS : QList<ModuleColumn>{{"当前", "name"}};
    QCOMPARE(pairs(effective_columns(stored, DEFAULTS, current, TABLE)), expected);
}

void TestColumnLayout::storage_round_trip() {
    TestDataDir env;
    init_db();
    // An entry without a position is saved at its index in the list (1 here), which
    // load_column_config then reports as order_index 1.
    ColumnEntry without_position{"phone", QString(), false, false, std::nullopt};
    QVERIFY(save_column_config(
        "u1", "resident",
        {entry("name", "名字", true, 5), without_position, entry("custom_7", "备注", true, 0)}));
    QVERIFY(save_column_config("u2", "resident", {entry("name", "别人", true, 0)}));
    // Loaded entries come back sorted by order_index: custom_7(0), phone(1), name(5).
    const auto loaded = load_column_config("u1", "resident");
    QCOMPARE(loaded.size(), 3);
    QCOMPARE(loaded[0].column_key, QString("custom_7"));
    QVERIFY(loaded[0].is_custom);
    QCOMPARE(loaded[1].column_key, QString("phone"));  // position 1 in the list
    QCOMPARE(loaded[1].order_index.value(), 1);
    QVERIFY(!loaded[1].visible);
    // The phone entry was saved with a null label and reads back as an empty string.
    QCOMPARE(loaded[1].display_name, QString(""));
    QCOMPARE(loaded[2].display_name, QString("名字"));

    // Saving replaces the whole layout of that user only.
    QVERIFY(save_column_config("u1", "resident", {entry("house_no", "", true, 0)}));
    // The second save of u1 held one entry, so the earlier three are gone, while u2's layout is
    // untouched.
    QCOMPARE(load_column_config("u1", "resident").size(), 1);
    QCOMPARE(load_column_config("u2", "resident").size(), 1);
    QVERIFY(reset_column_config("u1", "resident"));
    QVERIFY(load_column_config("u1", "resident").isEmpty());
    QCOMPARE(load_column_config("u2", "resident").size(), 1);
}

void TestColumnLayout::storage_without_is_custom_column() {
    TestDataDir env;
    // Creates column_config without an is_custom column before anything else builds the schema.
    // save and load must work on this layout too, and is_custom then comes from the key prefix.
    exec_sql(env.db_path(),
             "CREATE TABLE column_config (id INTEGER PRIMARY KEY AUTOINCREMENT, user_name TEXT "
             "DEFAULT '', table_name TEXT NOT NULL, column_key TEXT NOT NULL, display_name TEXT, "
             "order_index INTEGER DEFAULT 0, visible INTEGER DEFAULT 1, "
             "UNIQUE(user_name, table_name, column_key))");
    QVERIFY(save_column_config("admin", "low_income",
                               {entry("name", "", true, 0), entry("custom_5", "备注", true, 1)}));
    const auto loaded = load_column_config("admin", "low_income");
    QCOMPARE(loaded.size(), 2);
    QVERIFY(!loaded[0].is_custom);
    QVERIFY(loaded[1].is_custom);  // by the key prefix
}

void TestColumnLayout::dialog_entries_list_hidden_after_visible() {
    const QList<ColumnEntry> stored{entry("name", "", true, 0), entry("phone", "电话", false, 1),
                                    entry("custom_3", "", false, 2),
                                    entry("gone_col", "旧", false, 3)};
    // name is visible and house_no is appended because it is unlisted. phone and custom_3 are
    // hidden, and gone_col is not in TABLE.
    const auto current = effective_columns(stored, DEFAULTS, DEFAULTS, TABLE);
    QCOMPARE(pairs(current), (QStringList{"姓名=name", "门牌号=house_no"}));
    // Visible current columns come first, then the hidden stored entries in stored order. The
    // column outside the table is dropped, and empty labels take the default label or, for custom
    // keys, the key itself.
    const auto entries = header_entries(current, stored, DEFAULTS, TABLE);
    QStringList shown;
    for (const auto& e : entries)
        shown << QString("%1|%2|%3|%4")
                     .arg(e.column_key, e.display_name)
                     .arg(e.visible)
                     .arg(e.is_custom);
    QCOMPARE(shown, (QStringList{"name|姓名|1|0", "house_no|门牌号|1|0", "phone|电话|0|0",
                                 "custom_3|custom_3|0|1"}));
}

void TestColumnLayout::custom_keys_added_in_one_second_stay_apart() {
    // The plain key is "custom_" plus the seconds value. Each clash adds the next suffix: _2, then
    // _3.
    QCOMPARE(unique_custom_key(1735000000, {}), QString("custom_1735000000"));
    QCOMPARE(unique_custom_key(1735000000, {"custom_1735000000"}), QString("custom_1735000000_2"));
    QCOMPARE(unique_custom_key(1735000000, {"custom_1735000000", "custom_1735000000_2"}),
             QString("custom_1735000000_3"));

    TestDataDir env;
    init_db();
    // With the clock frozen, both new keys are made in the same second, which forces the suffix
    // path.
    set_clock_for_tests([] { return QDateTime::fromSecsSinceEpoch(1735000000); });
    // A removed column's stored values must not come back under a new column.
    exec_sql(env.db_path(),
             "INSERT INTO custom_data (table_name, record_id, column_key, value) "
             "VALUES ('low_income', 1, 'custom_1735000000', 'old')");
    const QList<ModuleColumn> defaults = registry_columns("低保户");
    QList<ColumnEntry> entries = load_header_entries("admin", "low_income", defaults, defaults);
    QStringList keys;
    for (const auto& e : entries) keys << e.column_key;
    // custom_1735000000 is in no entry but already has a stored value for low_income, so the new
    // key must avoid it as well as the listed keys.
    const QString first = new_custom_column_key("low_income", keys);
    keys << first;
    const QString second = new_custom_column_key("low_income", keys);
    QVERIFY(first != second);
    QVERIFY(first != "custom_1735000000");
    QVERIFY(second.startsWith("custom_1735000000"));
    // The new custom entries are ordered after every existing entry, so they come out last.
    entries << ColumnEntry{first, "备注A", true, true, int(entries.size())}
            << ColumnEntry{second, "备注B", true, true, int(entries.size()) + 1};
    // reset=false saves the edited entries for admin and returns the effective columns: every
    // default plus the two custom columns.
    const auto result =
        apply_header_settings("admin", "low_income", defaults, defaults, false, entries);
    QCOMPARE(result.size(), defaults.size() + 2);
    QCOMPARE(result.at(result.size() - 2).label, QString("备注A"));
    QCOMPARE(result.last().label, QString("备注B"));
    // Restores the real clock so later tests see normal times.
    set_clock_for_tests({});
}

void TestColumnLayout::reset_restores_defaults_and_keeps_custom_values() {
    TestDataDir env;
    init_db();
    const QList<ModuleColumn> defaults = registry_columns("低保户");
    auto entries = load_header_entries("admin", "low_income", defaults, defaults);
    entries << ColumnEntry{"custom_42", "备注2", true, true, int(entries.size())};
    // Saving a layout that contains custom_42 makes it the last effective column. The record's
    // value for it is then stored directly in custom_data.
    auto columns = apply_header_settings("admin", "low_income", defaults, defaults, false, entries);
    QCOMPARE(columns.last().column, QString("custom_42"));
    exec_sql(env.db_path(),
             "INSERT INTO low_income (name) VALUES ('张三');"
             "INSERT INTO custom_data (table_name, record_id, column_key, value) "
             "VALUES ('low_income', 1, 'custom_42', '值')");

    // reset=true deletes admin's stored layout and returns the defaults. It leaves the custom
    // values in custom_data in place.
    columns = apply_header_settings("admin", "low_income", defaults, columns, true, {});
    QCOMPARE(pairs(columns), pairs(defaults));
    QVERIFY(load_column_config("admin", "low_income").isEmpty());
    QCOMPARE(query_scalar(env.db_path(), "SELECT value FROM custom_data").toString(),
             QString("值"));

    // The same key configured again shows the kept value.
    columns = apply_header_settings("admin", "low_income", defaults, columns, false,
                                    {ColumnEntry{"name", "", true, false, 0},
                                     ColumnEntry{"custom_42", "备注2", true, true, 1}});
    // list_register reads the rows of low_income for the given columns. Cell (0,1) is the
    // custom_42 column of the only row.
    const auto listing = list_register("low_income", columns, QString());
    QVERIFY(listing);
    QCOMPARE(listing->cell(0, 1), QString("值"));
}

void TestColumnLayout::residents_and_women_share_one_layout() {
    TestDataDir env;
    init_db();
    CURRENT_USER.set("clerk");
    const auto residents = registry_columns("居民信息");
    const auto women = registry_columns("妇女管理");
    // Both registry modules sit on the table resident, and layouts are stored per user and table.
    // So the clerk's edits in 居民信息 also apply to 妇女管理.
    auto entries = load_header_entries("clerk", "resident", residents, residents);
    for (auto& e : entries) {
        if (e.column_key == "phone") e.display_name = "手机";
        if (e.column_key == "idcard") e.visible = false;
    }
    apply_header_settings("clerk", "resident", residents, residents, false, entries);
    const QStringList labels = [&] {
        QStringList out;
        for (const auto& c : apply_column_layout("clerk", "resident", women, women)) out << c.label;
        return out;
    }();
    QVERIFY(labels.contains("手机"));
    QVERIFY(!labels.contains("联系电话"));
    QVERIFY(!labels.contains("身份证号"));
    // Another user keeps the registry's columns.
    QCOMPARE(pairs(apply_column_layout("admin2", "resident", women, women)), pairs(women));
}

void TestColumnLayout::administrator_starts_without_group_column() {
    TestDataDir env;
    init_db();
    const auto residents = registry_columns("居民信息");
    // After init_db the admin's layout hides group_id, so admin sees one column fewer than the
    // registry lists.
    const auto columns = apply_column_layout("admin", "resident", residents, residents);
    QCOMPARE(columns.size(), residents.size() - 1);
    for (const auto& c : columns) QVERIFY(c.column != "group_id");
    // Opening the dialog lists the hidden column last, unchecked.
    const auto entries = load_header_entries("admin", "resident", residents, columns);
    QCOMPARE(entries.last().column_key, QString("group_id"));
    QVERIFY(!entries.last().visible);
}

QTEST_GUILESS_MAIN(TestColumnLayout)
#include "tst_column_layout.moc"
