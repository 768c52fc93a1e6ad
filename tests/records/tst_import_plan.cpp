// The import's column plan: which header cell fills which column, what the table lacks, and
// how stored texts are compared.
#include "records/import_plan.h"

#include <QtTest>

namespace {
// These are the page's current columns, including a custom column and a guardian column whose
// label names an ID number. The defaults instead carry the hidden group column group_id, labelled
// 组别.
const QList<ModuleColumn> RESIDENT_COLUMNS{
    {"姓名", "name"}, {"身份证号", "idcard"}, {"联系电话", "phone"}, {"备注", "custom_note"},
    {"监护人身份证", "guardian"}};
const QList<ModuleColumn> RESIDENT_DEFAULTS{
    {"姓名", "name"}, {"身份证号", "idcard"}, {"联系电话", "phone"}, {"组别", "group_id"}};

// "position:key" per column, "*" after an ID number column.
QString described(const QList<ImportColumn>& columns) {
    QStringList out;
    for (const ImportColumn& column : columns)
        out << QStringLiteral("%1:%2%3")
                   .arg(column.position)
                   .arg(column.key, column.id_number ? QStringLiteral("*") : QString());
    return out.join(QLatin1Char(' '));
}

using Types = QHash<QString, QString>;
// The declared column types as the table reports them. A row with empty Types skips
// fit_import_plan entirely.
const Types RESIDENT_TYPES{{"id", "INTEGER"}, {"name", "TEXT"},     {"idcard", "TEXT"},
                           {"phone", "TEXT"}, {"group_id", "TEXT"}};
}  // namespace

class TestImportPlan : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
};

void TestImportPlan::plan_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<Types>("types");  // empty: the table's columns are not known
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<int>("group_by_name");
    QTest::addColumn<bool>("read_back");
    QTest::addColumn<QString>("log");  // the log lines joined with "|"

    // Header cells are trimmed before matching. Blank cells and unknown labels (籍贯) are skipped,
    // and each column keeps the index of its header cell.
    QTest::newRow("labels in any order, blanks and unknown cells ignored")
        << "resident" << QStringList{" 联系电话 ", "", "籍贯", "姓名"} << RESIDENT_TYPES
        << "0:phone 3:name" << "" << -1 << false << "";
    // A key with the custom_ prefix goes to the custom list at its header position. The 身份证号
    // column gets the ID number mark.
    QTest::newRow("custom column apart, ID number marked")
        << "resident" << QStringList{"姓名", "备注", "身份证号"} << RESIDENT_TYPES
        << "0:name 2:idcard*" << "1:custom_note" << -1 << false << "";
    // The label 监护人身份证 names an ID number, so the guardian column is marked too, without any type
    // check.
    QTest::newRow("a header cell naming an ID number marks its column")
        << "resident" << QStringList{"监护人身份证"} << Types{}
        << "0:guardian*" << "" << -1 << false << "";
    QTest::newRow("the first of two headers for one column counts")
        << "resident" << QStringList{"姓名", "姓名"} << RESIDENT_TYPES << "0:name" << "" << -1
        << false << "[批量导入] 重复的列已忽略：姓名 -> name";
    // For resident, 所属组 is a fixed name for group_id, and group_by_name reports its header
    // position, 1. The later 组别 maps to the same column and is logged as a duplicate.
    QTest::newRow("hidden group column by its fixed and its own name")
        << "resident" << QStringList{"姓名", "所属组", "组别"} << RESIDENT_TYPES
        << "0:name 1:group_id" << "" << 1 << false
        << "[批量导入] 重复的列已忽略：组别 -> group_id";
    // 所属组 is recognised only for the resident table, so here it is just an unknown cell.
    QTest::newRow("other tables do not name groups")
        << "low_income" << QStringList{"姓名", "所属组"} << RESIDENT_TYPES << "0:name" << ""
        << -1 << false << "";
    // fit_import_plan keeps only keys present in the types map. phone is dropped with one log
    // line, and name keeps its position 1.
    QTest::newRow("columns the table lacks are dropped")
        << "resident" << QStringList{"联系电话", "姓名"} << Types{{"name", "TEXT"}} << "1:name"
        << "" << -1 << false << "[批量导入] 以下列不存在于数据库表中，已跳过：联系电话->phone";
    // These cases match SQLite type affinity. NUMERIC can turn stored text into numbers, so
    // read_back is set, while VARCHAR has text affinity.
    QTest::newRow("a number column makes stored texts read back")
        << "resident" << QStringList{"姓名", "联系电话"}
        << Types{{"name", "VARCHAR(20)"}, {"phone", "NUMERIC"}} << "0:name 1:phone" << "" << -1
        << true << "";
    // An empty type and "blob" both keep stored text as given, so no read-back is needed.
    QTest::newRow("a column without a type keeps its text")
        << "resident" << QStringList{"姓名", "联系电话"} << Types{{"name", ""}, {"phone", "blob"}}
        << "0:name 1:phone" << "" << -1 << false << "";
    // Once group_id is dropped, group_by_name falls back to -1 even though 所属组 was at position 0.
    QTest::newRow("the group column dropped leaves no group to name")
        << "resident" << QStringList{"所属组", "姓名"} << Types{{"name", "TEXT"}} << "1:name"
        << "" << -1 << false << "[批量导入] 以下列不存在于数据库表中，已跳过：所属组->group_id";
    QTest::newRow("nothing matches")
        << "resident" << QStringList{"甲", "乙"} << Types{} << "" << "" << -1 << false << "";
}

void TestImportPlan::plan() {
    QFETCH(QString, table);
    QFETCH(QStringList, header);
    QFETCH(Types, types);
    QFETCH(QString, real);
    QFETCH(QString, custom);
    QFETCH(int, group_by_name);
    QFETCH(bool, read_back);
    QFETCH(QString, log);

    RegisterPageInfo page;
    page.table_name = table;
    page.columns = RESIDENT_COLUMNS;
    page.default_columns = RESIDENT_DEFAULTS;
    // Header matching uses labels only. Table types are applied afterwards, and only when they are
    // known.
    ImportPlan plan = match_import_header(page, header);
    if (!types.isEmpty()) fit_import_plan(plan, types);
    QCOMPARE(described(plan.real), real);
    QCOMPARE(described(plan.custom), custom);
    // empty() holds exactly when both the real and the custom lists are empty.
    QCOMPARE(plan.empty(), real.isEmpty() && custom.isEmpty());
    QCOMPARE(plan.group_by_name(), group_by_name);
    QCOMPARE(plan.read_back, read_back);
    QCOMPARE(plan.log_lines.join(QLatin1Char('|')), log);
}

QTEST_GUILESS_MAIN(TestImportPlan)
#include "tst_import_plan.moc"
