// Module registry, enabled modules, module icons and the stored JSON form.
#include "core/config_store.h"
#include "core/database.h"
#include "core/enabled_modules.h"
#include "core/json_text.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "support/test_env.h"

#include <QtTest>
#include <nlohmann/json.hpp>

class TstModuleRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the registry as a whole: 41 entries with fixed first and last names, no module name
    // used twice, and within each module at least one column and no label used twice.
    void registry_shape() {
        QCOMPARE(MODULES.size(), 41);
        QCOMPARE(MODULES.first().name, QString("居民信息"));
        QCOMPARE(MODULES.last().name, QString("待办提醒"));
        // removeDuplicates works on the returned copy and reports how many entries it dropped, so
        // 0 proves the names are unique without touching MODULES.
        QCOMPARE(module_names().removeDuplicates(), 0);
        for (const ModuleEntry& module : MODULES) {
            QVERIFY2(!module.columns.isEmpty(), qPrintable(module.name));
            QCOMPARE(module.labels().removeDuplicates(), 0);
        }
        // Sidebar groups form by first occurrence: 临时救助 joins 民政管理, not 乡村振兴.
        QCOMPARE(module_categories(),
                 QStringList({"居民管理", "妇联计生", "党建管理", "民政管理", "乡村振兴",
                              "养老服务", "农业农村", "军人事务", "三资管理", "综合治理"}));
        QCOMPARE(find_module("临时救助")->category, QString("民政管理"));
    }

    // One label can map to different column names in different modules, so a lookup has to go
    // through the entry of the module in hand; the 'absent' row shows column_for yields an empty
    // string for a label the module lacks.
    void label_maps_differ_between_tables() {
        QFETCH(QString, module);
        QFETCH(QString, label);
        QFETCH(QString, column);
        const ModuleEntry* entry = find_module(module);
        // Stops the row before the entry is dereferenced when a module name in the data table
        // matches nothing.
        QVERIFY(entry);
        QCOMPARE(entry->column_for(label), column);
    }
    void label_maps_differ_between_tables_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        QTest::newRow("resident id") << "居民信息"
                                     << "身份证号"
                                     << "idcard";
        QTest::newRow("student id") << "学生管理"
                                    << "身份证号"
                                    << "id_card";
        QTest::newRow("development id") << "发展对象管理"
                                        << "身份证号"
                                        << "id_card";
        QTest::newRow("poverty id") << "脱贫户"
                                    << "证件号码"
                                    << "idcard";
        QTest::newRow("yulu householder id") << "雨露计划"
                                             << "户主身份证"
                                             << "h_idcard";
        QTest::newRow("party birth") << "党员管理"
                                     << "出生日期"
                                     << "birth";
        QTest::newRow("development birth") << "发展对象管理"
                                           << "出生日期"
                                           << "birth_date";
        QTest::newRow("household head") << "居户档案"
                                        << "户主"
                                        << "head_name";
        QTest::newRow("special support name") << "特困供养户"
                                              << "户主姓名"
                                              << "name";
        QTest::newRow("group") << "居民信息"
                               << "所属村组"
                               << "group_id";
        // 妇女管理 reuses the first nine labels of 居民信息 (see shared_and_special_tables), and 所属村组 is
        // expected to be outside them.
        QTest::newRow("absent") << "妇女管理"
                                << "所属村组"
                                << "";
    }

    // Two modules may share one table: 妇女管理 stores into resident under a nine-label prefix of
    // 居民信息's labels, resident is listed once among registry tables, and its columns are those of
    // the wider 居民信息 entry.
    void shared_and_special_tables() {
        QCOMPARE(find_module("妇女管理")->table, QString("resident"));
        QCOMPARE(find_module("妇女管理")->labels(), find_module("居民信息")->labels().mid(0, 9));
        QCOMPARE(registry_tables().count("resident"), 1);
        QCOMPARE(registry_table_columns("resident"), find_module("居民信息")->column_names());
        QStringList with_supporters;
        for (const ModuleEntry& module : MODULES)
            if (module.column_names().contains("supporters")) with_supporters << module.table;
        // Collected in registry order, so this comparison also pins the order of these seven
        // modules.
        QCOMPARE(with_supporters,
                 QStringList({"low_income", "special_support", "disabled", "elderly",
                              "poverty_alleviation", "monitor_household", "temporary_assistance"}));
    }

    // Each row gets its own data folder and a freshly initialised database; an empty expected list
    // stands for every module in registry order, which is what a missing, unparsable or non-list
    // value falls back to.
    void enabled_modules_from_stored_value() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        TestDataDir env;
        init_db();
        // A null QVariant means no enabled_modules row is written at all, unlike a stored string
        // that merely fails to parse.
        if (!stored.isNull()) QVERIFY(set_sys_config("enabled_modules", stored.toString()));
        QCOMPARE(get_enabled_modules(), expected.isEmpty() ? module_names() : expected);
    }
    void enabled_modules_from_stored_value_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");  // empty: every module in registry order
        QTest::newRow("nothing stored") << QVariant() << QStringList();
        // The old name 农户档案 is replaced by 居户档案 in its own position, and 居民信息 keeps second place.
        QTest::newRow("legacy name")
            << QVariant("[\"农户档案\", \"居民信息\"]") << QStringList({"居户档案", "居民信息"});
        QTest::newRow("unknown dropped") << QVariant("[\"居民信息\", \"不存在\", \"党员管理\"]")
                                         << QStringList({"居民信息", "党员管理"});
        QTest::newRow("not json") << QVariant("[居民信息") << QStringList();
        QTest::newRow("not a list") << QVariant("{\"a\": 1}") << QStringList();
    }

    // Closing the connection before the second init_db runs start-up again on the same file; the
    // last check proves start-up neither added 党员管理 back nor rewrote the stored list in another
    // form.
    void disabled_module_stays_disabled_across_restarts() {
        TestDataDir env;
        init_db();
        QStringList names = module_names();
        names.removeAll("党员管理");
        set_enabled_modules(names);
        QVERIFY(!is_module_enabled("党员管理"));
        QVERIFY(is_module_enabled("居民信息"));
        // A restart: caches emptied, start-up sequence run again.
        close_db_conn();
        init_db();
        QVERIFY(!is_module_enabled("党员管理"));
        QCOMPARE(get_sys_config("enabled_modules"), ConfigValue(json_dumps_list(names)));
    }

    // A module's icon is that of the home page card aiming at it (the card catalogue's icons,
    // written out here); a module no card aims at, or a name of no module, gets the pin. A
    // module name misspelt in either table would give its card the pin.
    void module_icons() {
        // clang-format off
        const QList<std::pair<QString, QString>> cards = {
            {"居民信息", "👤"}, {"居户档案", "🏠"}, {"学生管理", "🎓"}, {"高龄老人", "👴"},
            {"死亡月报", "📋"}, {"党员管理", "🚩"}, {"低保户", "🏷️"}, {"残疾人", "♿"},
            {"特困供养户", "🤝"}, {"监测户", "📊"}, {"养老金发放", "💰"}, {"资产登记", "🏢"},
            {"资源台账", "📁"}, {"资金账户", "💳"}, {"经济合同", "📄"}, {"报账单", "📋"},
            {"退役军人", "🎖️"}, {"现役军人", "🪖"}, {"矛盾调解", "⚖️"}, {"待办提醒", "⏰"},
            {"安全住房", "🏠"}, {"宅基地", "🏡"}};
        // clang-format on
        QStringList aimed_at;
        // Each card's module must exist in the registry, else the failure names it, and must map
        // to that card's icon; icons may repeat, as 🏠 and 📋 each serve two modules.
        for (const auto& [module, icon] : cards) {
            QVERIFY2(find_module(module), qPrintable(module));
            QCOMPARE(get_module_icon(module), icon);
            aimed_at << module;
        }
        // Every registry module that no card aims at must fall back to the pin.
        for (const ModuleEntry& module : MODULES)
            if (!aimed_at.contains(module.name))
                QVERIFY2(get_module_icon(module.name) == "📌", qPrintable(module.name));
        QCOMPARE(get_module_icon("村组管理"), QString("📌"));
    }

    // json_dumps keeps the insertion order of ordered_json (z before a), separates with ", " and
    // ": ", escapes the quote and newline but writes the Chinese text as it is, and prints an
    // empty object as {}.
    void stored_json_form() {
        nlohmann::ordered_json value;
        value["z"] = "居民\"信息\"\n";
        value["a"] = nlohmann::ordered_json::array({1, 2.5, true, nullptr});
        value["m"] = nlohmann::ordered_json::object();
        QCOMPARE(
            json_dumps(value),
            QString("{\"z\": \"居民\\\"信息\\\"\\n\", \"a\": [1, 2.5, true, null], \"m\": {}}"));
        QCOMPARE(json_dumps_list({"居民信息", "党员管理"}),
                 QString("[\"居民信息\", \"党员管理\"]"));
        // json_loads_list turns a non-string member into text (3 becomes "3") and gives no value
        // for a JSON object; json_loads gives no value for truncated input.
        QCOMPARE(json_loads_list("[\"a\", 3]"), std::optional<QStringList>({"a", "3"}));
        QVERIFY(!json_loads_list("{}").has_value());
        QVERIFY(!json_loads("[1,").has_value());
    }
};

// Builds main() around a QCoreApplication, so these tests run without a GUI.
QTEST_GUILESS_MAIN(TstModuleRegistry)
#include "tst_module_registry.moc"
