// The export of every register: one sheet per enabled module in registry order, under the
// user's effective columns with custom values, every row of a shared table, nothing for a hidden
// module, and no file at all when the workbook cannot be written.
#include "core/enabled_modules.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "maintenance/full_export.h"
#include "office/xlsx_reader.h"
#include "records/column_layout.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

namespace {
// The one workbook in the folder.
QString exported_file(const QString& folder) {
    const QStringList files = QDir(folder).entryList({"全部数据导出_*.xlsx"}, QDir::Files);
    return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
}

TableRows sheet(const XlsxReader& book, const QString& name) {
    QString error;
    const auto rows = book.read_sheet(book.sheet_index(name), &error);
    return rows ? *rows : TableRows();
}
}  // namespace

class TestFullExport : public QObject {
    Q_OBJECT

private slots:
    void every_enabled_module_gets_its_sheet();
    void an_unwritable_folder_fails_without_a_file();
};

void TestFullExport::every_enabled_module_gets_its_sheet() {
    TestDataDir dir;
    init_db();
    exec_sql(dir.db_path(),
             "INSERT INTO resident (id, name, gender, phone) VALUES (1, '张三', '男', NULL);"
             "INSERT INTO resident (id, name, gender, phone) VALUES (2, '李梅', '女', '138');"
             "INSERT INTO custom_data (table_name, record_id, column_key, value) "
             "VALUES ('party_member', 9, 'custom_1', '支部一');"
             "INSERT INTO party_member (id, name) VALUES (9, '王五');");
    // The administrator's layout of party_member: a custom column first, the name renamed.
    QVERIFY(save_column_config(
        QStringLiteral("admin"), QStringLiteral("party_member"),
        {{"custom_1", "所在支部", true, true, 0}, {"name", "党员姓名", true, false, 1}}));
    QStringList enabled = get_enabled_modules();
    QVERIFY(enabled.removeAll(QStringLiteral("低保户")) == 1);
    set_enabled_modules(enabled);

    const FullExportResult result = export_all_tables(dir.root(), QStringLiteral("admin"));
    QVERIFY2(result.ok, qPrintable(result.message.text));
    QCOMPARE(result.path, exported_file(dir.root()));
    QCOMPARE(result.modules, int(enabled.size()));
    QCOMPARE(
        result.message.text,
        QStringLiteral("已导出 %1 个模块数据！\n\n文件：%2").arg(enabled.size()).arg(result.path));

    XlsxReader book;
    QString error;
    QVERIFY2(book.open(result.path, &error), qPrintable(error));
    QStringList expected_sheets;
    for (const ModuleEntry& module : MODULES)
        if (enabled.contains(module.name)) expected_sheets << module.name.left(31);
    QCOMPARE(book.sheet_names(), expected_sheets);

    // Both modules on resident list every resident, newest first; a null is an empty cell.
    const TableRows residents = sheet(book, QStringLiteral("居民信息"));
    QCOMPARE(residents.size(), 3);
    QCOMPARE(residents.at(0).mid(0, 3), (QStringList{"姓名", "身份证号", "性别"}));
    QCOMPARE(residents.at(1).at(0), QStringLiteral("李梅"));
    QCOMPARE(residents.at(2).at(0), QStringLiteral("张三"));
    QCOMPARE(residents.at(2).value(4), QString());
    const TableRows women = sheet(book, QStringLiteral("妇女管理"));
    QCOMPARE(women.size(), 3);
    QCOMPARE(women.at(0).size(), 9);

    // The stored layout's visible entries in order, then the registry columns it leaves out.
    const TableRows party = sheet(book, QStringLiteral("党员管理"));
    QCOMPARE(party.at(0).mid(0, 3), (QStringList{"所在支部", "党员姓名", "身份证号"}));
    QCOMPARE(party.at(1).mid(0, 2), (QStringList{"支部一", "王五"}));

    QCOMPARE(stored(QStringLiteral("SELECT op_desc FROM sys_log WHERE op_type = '数据导出'")),
             QStringLiteral("一键全部导出%1个模块到：%2").arg(enabled.size()).arg(result.path));
}

void TestFullExport::an_unwritable_folder_fails_without_a_file() {
    TestDataDir dir;
    init_db();
    // No one, not even root, creates files in /proc.
    const FullExportResult result =
        export_all_tables(QStringLiteral("/proc"), QStringLiteral("admin"));
    QVERIFY(!result.ok);
    QCOMPARE(result.message.title, QStringLiteral("失败"));
    QCOMPARE(exported_file(QStringLiteral("/proc")), QString());
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE op_type = '数据导出'")),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestFullExport)
#include "tst_full_export.moc"
