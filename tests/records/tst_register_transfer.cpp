// Export, import template and import of registers with real files: written by us and by
// openpyxl, read back by openpyxl, and every refusal of a bad file.
#include "core/database.h"
#include "core/schema.h"
#include "office/table_file.h"
#include "office/table_rows.h"
#include "records/column_layout.h"
#include "records/register_transfer.h"
#include "support/test_env.h"

#include <sys/stat.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Every openpyxl check runs this fixed interpreter path; a machine without it fails those
// comparisons through run_python's marker text rather than by stopping the run.
const QString PYTHON = QStringLiteral("/usr/bin/python3");

// Runs a Python snippet with the arguments in sys.argv[1:]; its stdout, or a text that fails
// the caller's comparison and says what went wrong (a missing package named, so that one test
// fails and the others still run).
QString run_python(const QString& script, const QStringList& args = {}) {
    // The script goes after "-c", so Python puts the caller's arguments in sys.argv[1:]. The
    // scripts below read the file path from sys.argv[1] and, for WRITE_ROWS, the JSON rows from
    // sys.argv[2].
    QProcess process;
    process.start(PYTHON, QStringList{"-c", script} + args);
    // A run longer than 60 seconds and a non-zero exit are handled alike. Either way the caller
    // gets a marker text instead of stdout, so a QCOMPARE against an expected value fails and
    // prints the marker.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        const QString error = QString::fromUtf8(process.readAllStandardError());
        // Only a missing openpyxl gets its own marker text; any other failure's stderr goes to the
        // test log as a warning.
        if (error.contains("No module named 'openpyxl'"))
            return QStringLiteral("<python3-openpyxl is missing: run scripts/install-deps>");
        qWarning("python failed: %s", qPrintable(error));
        return QStringLiteral("<python failed>");
    }
    // Trimming drops the newline that print() adds, so JSON printed by a script compares with a
    // literal. A script that prints nothing gives an empty string, which is what write_xlsx and
    // the file-making scripts are compared with.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Writes an xlsx with openpyxl from a JSON list of rows (None for an empty cell).
const char* WRITE_ROWS = R"(
import json, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Sheet1'
for row in json.loads(sys.argv[2]):
    ws.append(row)
wb.save(sys.argv[1])
)";

// WRITE_ROWS prints nothing on success, so any output is the failure marker. On a mismatch
// QCOMPARE records the failure and returns from this helper only, and the calling test goes on to
// import whatever file exists.
void write_xlsx(const QString& path, const QString& rows_json) {
    QCOMPARE(run_python(WRITE_ROWS, {path, rows_json}), QString());
}

// Writes the bytes exactly as given, with no byte-order mark or line-end conversion, so tests can
// check that the reader copes with such files. Opening with WriteOnly replaces an existing file's
// contents.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The rows of a table, newest first, as "a|b|c" texts (NULL as "∅").
QStringList table_rows(const QString& table, const QStringList& columns) {
    // Each call opens its own connection, so it sees everything the import committed. The table
    // and column names are pasted into the SQL text, so only the literal names used by these tests
    // belong here.
    auto conn = open_db();
    QStringList out;
    for (const DbRow& row : conn->query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC")
                                            .arg(columns.join(", "), table))) {
        QStringList cells;
        for (int c = 0; c < row.size(); ++c)
            cells << (row[c].isNull() ? QStringLiteral("∅") : row.text(c));
        // Sorting by rowid descending lists the newest record first. Because imports walk the file
        // from its bottom row up, the newest-first list of an import matches the order of the
        // file's rows.
        out << cells.join('|');
    }
    return out;
}

// Reads the value kept for one record and column key outside the record's own table. Tests compare
// the result with QString() where a row is expected to have left no value.
QString custom_value(const QString& table, qint64 record_id, const QString& key) {
    auto conn = open_db();
    return conn
        ->scalar(
            "SELECT value FROM custom_data WHERE table_name=? AND record_id=? AND "
            "column_key=?",
            {table, record_id, key})
        .toString();
}

// Builds the page the named module shows to the "admin" account. The result of find_module is
// dereferenced without a check, so the name must be one the registry knows.
RegisterPageInfo page_of(const QString& module_name) {
    return register_page_info(*find_module(module_name), QStringLiteral("admin"));
}

// A page of low_income with a custom column "备注2".
RegisterPageInfo low_income_page() {
    // Built by hand so that the columns and labels do not depend on the registry or on any stored
    // layout. The fourth column, "custom_1" under the label "备注2", is the only one kept outside
    // the table itself.
    RegisterPageInfo page;
    page.title = QStringLiteral("低保户");
    page.table_name = QStringLiteral("low_income");
    page.columns = {
        {"姓名", "name"}, {"身份证号", "idcard"}, {"联系电话", "phone"}, {"备注2", "custom_1"}};
    // The first three entries are the table's own columns. Leaving custom_1 out of default_columns
    // makes it the page's only custom column.
    page.default_columns = page.columns.mid(0, 3);
    page.user_name = QStringLiteral("admin");
    return page;
}

// Stands in for the master account. It stores each FieldList it is sent, in call order, so
// master_submission can check which records went up and what they held.
class FakeMaster : public MasterServices {
public:
    // master_connected() returns this flag. The "not connected" row of master_submission sets it
    // false to check that nothing is sent.
    bool connected = true;
    // When set, each submission is still stored but answered with a failed OpResult carrying the
    // text "离线". This drives the "refused" row of master_submission.
    bool fail = false;
    QList<FieldList> submitted;
    bool master_connected() const override { return connected; }
    OpResult submit_data_to_master(const QString&, const FieldList& data) override {
        submitted << data;
        return {!fail, fail ? QStringLiteral("离线") : QString()};
    }
    OpResult delete_data_from_master(const QString&, qint64) override { return {true, {}}; }
    // Returns a default-constructed OpResult; no test here pulls a table.
    OpResult pull_table(const QString&) override { return {}; }
};

}  // namespace

class TestRegisterTransfer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void export_xlsx_read_by_openpyxl();
    void export_csv_form();
    void exported_files_import_back_data();
    void exported_files_import_back();
    void template_round_trip_data();
    void template_round_trip();
    void template_follows_stored_layout();
    void openpyxl_file_with_awkward_cells();
    void same_file_twice();
    void header_completed_late();
    void rows_differing_only_in_custom_column();
    void hidden_header_ignored();
    void group_names_to_ids();
    void wrong_id_numbers_imported_with_a_warning();
    void failing_rows_reported_by_file_row();
    void bad_files_data();
    void bad_files();
    void hostile_files_data();
    void hostile_files();
    void duplicates_compare_stored_text();
    void duplicates_match_one_lookup_per_row_data();
    void duplicates_match_one_lookup_per_row();
    void rows_of_every_kind_in_a_long_file();
    void master_submission_data();
    void master_submission();
    void cli_commands();
    void long_texts_cut_whole_characters_and_named();
    void excel_escapes_round_trip();

private:
    // Owns the test's scratch data folder and database. It is created again in init() and released
    // in cleanup(), so each test function, and each data row of a data-driven test, starts from
    // its own fresh folder.
    std::unique_ptr<TestDataDir> m_env;
    // Paths built here lie under the scratch folder, so files a test writes vanish with m_env.
    QString file(const QString& name) const { return m_env->root() + "/" + name; }
    // Runs helintong-cli on the test's data folder: exit code and stdout.
    QPair<int, QString> cli(const QStringList& args, QString* err = nullptr) const {
        // Runs the built command-line program against this test's data folder. That way exports
        // and imports made through the CLI act on the same database that exec_sql and query_scalar
        // read.
        QProcess process;
        process.start(built_program("helintong-cli"),
                      QStringList{"--data-dir", m_env->data_dir()} + args);
        // The exit code is read even after a time-out. Callers check .first for 0, 1 or 2, as in
        // cli_commands.
        process.waitForFinished(60000);
        if (err) *err = QString::fromUtf8(process.readAllStandardError());
        return qMakePair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()));
    }
};

// QtTest calls init() before each test function and before each data row. Making the data folder
// first and then calling init_db() sets up the schema in that new folder, not in a previous
// test's.
void TestRegisterTransfer::init() {
    m_env = std::make_unique<TestDataDir>();
    init_db();
}

// Dropping the TestDataDir right after each test keeps one test's files and records out of the
// next.
void TestRegisterTransfer::cleanup() {
    m_env.reset();
}

// The three records cover a NULL phone, an empty ID number, a formula-like text and a number with
// leading zeros. Record 2 has two custom_data rows for the same key, and the export is expected to
// show the later one, "新值".
void TestRegisterTransfer::export_xlsx_read_by_openpyxl() {
    exec_sql(m_env->db_path(),
             "INSERT INTO low_income (name, idcard, phone) VALUES ('张三', '110101199001011237', "
             "NULL), ('李四', '', '13800000000'), ('王五', '=1+1', '0012')");
    exec_sql(m_env->db_path(),
             "INSERT INTO custom_data (table_name, record_id, column_key, value) VALUES "
             "('low_income', 2, 'custom_1', '旧值'), ('low_income', 2, 'custom_1', '新值')");
    QList<qint64> progress;
    // The progress callback may be called many times; only its last report is checked below.
    const ExportResult result =
        export_register(low_income_page(), file("out.xlsx"),
                        [&](qint64 done, qint64 total) { progress << done << total; });
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.count, 3);
    QCOMPARE(result.message.title, QStringLiteral("导出成功"));
    QCOMPARE(result.message.text, QStringLiteral("已导出 3 条记录\n文件：") + file("out.xlsx"));
    // progress holds flattened (done, total) pairs, so its last two entries are the final report.
    // With three records this is done 3 of total 3.
    QCOMPARE(progress.mid(progress.size() - 2), (QList<qint64>{3, 3}));
    // The JSON compared below shows that "=1+1" and "0012" come back as plain strings, not as a
    // formula or the number 12. Empty and NULL cells both read as None, and records come out
    // newest first, so 王五 leads.
    const QString seen = run_python(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = [[c.value for c in r] for r in ws.iter_rows()]
# Excel's width of 12 characters, with its cell padding.
widths = [ws.column_dimensions[k].width for k in 'ABCD']
print(json.dumps([ws.title, rows, widths, type(rows[1][1]).__name__], ensure_ascii=False))
)",
                                    {file("out.xlsx")});
    QCOMPARE(
        seen,
        QStringLiteral(
            "[\"低保户\", [[\"姓名\", \"身份证号\", \"联系电话\", \"备注2\"], "
            "[\"王五\", \"=1+1\", \"0012\", null], [\"李四\", null, \"13800000000\", \"新值\"], "
            "[\"张三\", \"110101199001011237\", null, null]], [12.7109375, 12.7109375, 12.7109375, "
            "12.7109375], "
            "\"str\"]"));
    // The log row of the export.
    QCOMPARE(query_scalar(m_env->db_path(),
                          "SELECT op_type || '/' || op_desc || '/' || op_module "
                          "FROM sys_log ORDER BY id DESC LIMIT 1"),
             QVariant("导出/导出低保户 3条/低保户"));
}

// Three names cover a comma, double quotes and an embedded newline, the three cases that need
// quoting in CSV.
void TestRegisterTransfer::export_csv_form() {
    exec_sql(m_env->db_path(),
             "INSERT INTO low_income (name, phone) VALUES ('a,b', '1'), "
             "('say \"hi\"', NULL), ('两行\n文本', '3')");
    const ExportResult result = export_register(low_income_page(), file("out.CSV"));
    QVERIFY(result.ok);
    QFile out(file("out.CSV"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The expected bytes show a UTF-8 byte-order mark and CRLF line ends. A quote inside a quoted
    // cell is doubled, and NULL or absent columns are empty cells. The embedded newline stays a
    // bare LF inside its quotes.
    QCOMPARE(out.readAll(), QByteArray("\xEF\xBB\xBF姓名,身份证号,联系电话,备注2\r\n"
                                       "\"两行\n文本\",,3,\r\n"
                                       "\"say \"\"hi\"\"\",,,\r\n"
                                       "\"a,b\",,1,\r\n"));
    // Large exports are written in pieces: one byte-order mark, every row once.
    exec_sql(m_env->db_path(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
             "INSERT INTO low_income (name) SELECT 'p' || i FROM n");
    QVERIFY(export_register(low_income_page(), file("big.csv")).ok);
    QFile big(file("big.csv"));
    QVERIFY(big.open(QIODevice::ReadOnly));
    const QByteArray bytes = big.readAll();
    QCOMPARE(bytes.count("\xEF\xBB\xBF"), 1);
    // One header line, 3 earlier records and 9000 new ones make 9004 CRLF line ends. The "\n"
    // inside "两行\n文本" is a bare LF, so it does not add to this count.
    QCOMPARE(bytes.count("\r\n"), 9004);
    // Newest first means the oldest record, "a,b", is the file's last line, and p9000 comes just
    // before p8999.
    QVERIFY(bytes.endsWith("\r\n\"a,b\",,1,\r\n"));
    QVERIFY(bytes.contains("\r\np9000,,,\r\np8999,,,\r\n"));

    // A file that cannot be written: the failure is reported and nothing is logged.
    for (const QString& path : {file("missing/out.csv"), file("missing/out.xlsx")}) {
        const ExportResult failed = export_register(low_income_page(), path);
        QVERIFY(!failed.ok);
        QCOMPARE(failed.message.title, QStringLiteral("导出失败"));
        QVERIFY(!failed.message.text.isEmpty());
    }
    // Only the two successful exports in this test added log rows; the two failed ones added none.
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM sys_log").toInt(), 2);
}

void TestRegisterTransfer::exported_files_import_back_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("xlsx") << "back.xlsx";
    QTest::newRow("csv") << "back.csv";
}

// Residents with groups and a custom column go out and come back identical, in the same order.
void TestRegisterTransfer::exported_files_import_back() {
    QFETCH(QString, name);
    exec_sql(m_env->db_path(),
             "INSERT INTO village_groups (id, group_name) VALUES (1, '一组'), "
             "(2, '二组')");
    // group_id is only exported when its stored layout entry is visible. The loop below checks
    // that this update reached the page.
    exec_sql(m_env->db_path(),
             "UPDATE column_config SET visible = 1 WHERE table_name='resident' AND "
             "column_key='group_id'");
    exec_sql(m_env->db_path(),
             "INSERT INTO resident (name, idcard, house_no, group_id) VALUES "
             "('甲', '110101199001011237', '1号', '1'), "
             "('乙', '110101199001011245', '2号', '2'), "
             "('丙', '', '2号', '2'), ('丁', NULL, '', '0')");
    RegisterPageInfo page = page_of("居民信息");
    bool group_shown = false;
    for (const ModuleColumn& column : page.columns) group_shown |= column.column == "group_id";
    QVERIFY(group_shown);
    const QStringList columns{"name", "idcard", "house_no", "group_id"};
    // The rows are taken before the export, so the comparison after import checks both the values
    // and their newest-first order.
    const QStringList before = table_rows("resident", columns);
    QVERIFY(export_register(page, file(name)).ok);
    exec_sql(m_env->db_path(), "DELETE FROM resident");
    const ImportResult result = import_register_file(page, file(name));
    QCOMPARE(int(result.status), int(ImportResult::Status::Done));
    QCOMPARE(result.added, 4);
    QStringList after = table_rows("resident", columns);
    // The stored NULL comes back as empty text.
    QCOMPARE(after, QStringList(before).replaceInStrings("∅", ""));
    QCOMPARE(result.message.text, QStringLiteral("导入完成！\n新增：4 条"));
}

void TestRegisterTransfer::template_round_trip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("xlsx") << "t.xlsx";
    QTest::newRow("csv") << "t.csv";
}

// A template filled in below its example row imports every filled row and counts the example.
void TestRegisterTransfer::template_round_trip() {
    QFETCH(QString, name);
    const RegisterPageInfo page = low_income_page();
    // The template gets the header row of page labels and one example row. The CSV branch checks
    // it byte for byte, and the xlsx branch checks its styling through openpyxl.
    const TemplateResult made = write_import_template(page, file(name));
    QVERIFY2(made.ok, qPrintable(made.error));
    QCOMPARE(made.message.title, QStringLiteral("模板已生成"));
    QVERIFY(made.message.text.startsWith("模板文件：" + file(name) + "\n\n"));
    if (name.endsWith(".csv")) {
        QFile in(file(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("\xEF\xBB\xBF姓名,身份证号,联系电话,备注2\r\n"
                                          "（示例数据，请删除后填写真实数据）,,,\r\n"));
        QFile append(file(name));
        QVERIFY(append.open(QIODevice::Append));
        // Appends right after the example row's CRLF, so the file holds a header, the example and
        // two filled rows.
        append.write("张三,110101199001011237,138,甲\r\n李四,,139,\r\n");
    } else {
        // openpyxl reports the header styling, then appends the same two rows. The phone 139 is
        // written as a number, so the import must turn a numeric cell into the text "139".
        const QString style = run_python(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
a1 = ws['A1']
print(json.dumps([ws.title, [c.value for c in ws[1]], [c.value for c in ws[2]], a1.font.b,
                  a1.font.color.rgb[-6:], a1.fill.fill_type, a1.fill.fgColor.rgb[-6:],
                  a1.alignment.horizontal, a1.alignment.vertical, ws.row_dimensions[1].height,
                  [ws.column_dimensions[k].width for k in 'ABCD']], ensure_ascii=False))
ws.append(['张三', '110101199001011237', '138', '甲'])
ws.append(['李四', None, 139, None])
wb.save(sys.argv[1])
)",
                                         {file(name)});
        QCOMPARE(style,
                 QStringLiteral("[\"导入模板\", [\"姓名\", \"身份证号\", \"联系电话\", \"备注2\"], "
                                "[\"示例：请删除此行后填写真实数据\", null, null, null], true, "
                                "\"FFFFFF\", \"solid\", \"1E9FFF\", \"center\", \"center\", "
                                "24.0, [14.7109375, 14.7109375, 14.7109375, 14.7109375]]"));
    }
    const ImportResult result = import_register_file(page, file(name));
    QCOMPARE(result.added, 2);
    // The one skipped row is the example row, which the message reports under "跳过重复/示例".
    QCOMPARE(result.skipped, 1);
    QCOMPARE(result.message.text, QStringLiteral("导入完成！\n新增：2 条\n跳过重复/示例：1 条"));
    // The file's first row is listed first.
    QCOMPARE(table_rows("low_income", {"name", "idcard", "phone"}),
             (QStringList{"张三|110101199001011237|138", "李四||139"}));
    // added_ids follows insertion order, and the walk starts from the file's bottom row. So the
    // last id is 张三's, with custom value "甲", and the first is 李四's, whose empty custom cell must
    // leave no custom_data row.
    QCOMPARE(custom_value("low_income", result.added_ids.last(), "custom_1"), QStringLiteral("甲"));
    QVERIFY(!query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM custom_data WHERE record_id = ?",
                          {result.added_ids.first()})
                 .toBool());
}

void TestRegisterTransfer::template_follows_stored_layout() {
    RegisterPageInfo page = page_of("低保户");
    // These are the registry's labels for the remaining low_income columns in registry order. They
    // stay after the layout's entries in both comparisons below.
    const QStringList registry_after_id = {"家庭住址", "等级",     "月发放金额", "享受人数",
                                           "联系电话", "批准时间", "领取证编号", "赡养抚养扶养人"};
    QCOMPARE(template_labels(page), QStringList({"姓名", "身份证号"}) + registry_after_id);
    QList<ColumnEntry> layout;
    // Each entry gives the column key, a label, two flags and an order. The ID number gets the
    // label "证件", custom_9 has an empty label, and name also has an empty label, placed third.
    layout << ColumnEntry{page.default_columns.at(1).column, "证件", false, false, 0}
           << ColumnEntry{"custom_9", "", true, true, 1}
           << ColumnEntry{page.default_columns.at(0).column, "", true, false, 2};
    QVERIFY(save_column_config("admin", "low_income", layout));
    page = page_of("低保户");
    // A cleared label is written as the page shows it: the registry's label, else the key.
    QCOMPARE(template_labels(page), QStringList({"证件", "custom_9", "姓名"}) + registry_after_id);
    // Without any label there is nothing to write.
    RegisterPageInfo empty = low_income_page();
    // An account with no stored layout and a page with no columns leave the template without a
    // single label.
    empty.user_name = "nobody";
    empty.columns.clear();
    const TemplateResult refused = write_import_template(empty, file("none.xlsx"));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message.text, QStringLiteral("没有可导入的字段"));
    // A refused template must not leave an empty or partial file behind.
    QVERIFY(!QFile::exists(file("none.xlsx")));
}

// Formula cells, numbers, an ID number typed as a number, short and long rows, blank rows in
// between and a hundred thousand formatted blank rows below the data.
void TestRegisterTransfer::openpyxl_file_with_awkward_cells() {
    // The first sheet, "other", holds a row that must never be imported. wb.active = 1 makes
    // "data" the active sheet, which is the one the import reads. Its header has padding around
    // "姓名", an empty header cell and an unrelated column, and 100000 rows below the data carry
    // only a number format.
    const QString made = run_python(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
hidden = wb.active
hidden.title = 'other'
hidden.append(['姓名'])
hidden.append(['不该导入'])
ws = wb.create_sheet('data')
ws.append([' 姓名 ', '联系电话', '身份证号', None, '无关列', '备注2'])
ws.append(['公式', '=1+2', None])
ws.append(['数字', 13800138000, 110101199001011237])
ws.append(['短行'])
ws.append([])
ws.append(['长行', '1', '2', 'x', 'y', 'z', 'extra', 'more'])
ws.append(['  空白  ', '  ', None, None, None, '  '])
for r in range(8, 100008):
    ws.cell(row=r, column=1).number_format = '@'
wb.active = 1
wb.save(sys.argv[1])
)",
                                    {file("odd.xlsx")});
    QCOMPARE(made, QString());
    // Row by row: 公式's phone is a formula with no cached value and comes out empty. 数字's ID number
    // is a float and fails. 短行 lacks cells, the empty row is skipped, 长行's surplus cells are
    // dropped, and 空白's whitespace cells trim to empty. That gives 4 added and 1 failed.
    const ImportResult result = import_register_file(low_income_page(), file("odd.xlsx"));
    QCOMPARE(int(result.status), int(ImportResult::Status::Done));
    QCOMPARE(result.added, 4);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.details.size(), 1);
    // The failure is reported for file row 3, counting the header as row 1. It quotes the number
    // in the form a float takes as text.
    QVERIFY2(result.details.first().startsWith("第3行：身份证号“1.101011990010112e+17”是数字格式"),
             qPrintable(result.details.first()));
    QCOMPARE(table_rows("low_income", {"name", "phone", "idcard"}),
             (QStringList{"公式||", "短行||", "长行|1|2", "空白||"}));
    // The bottom row, 空白, is inserted first; its "  " custom cell trims to nothing. The next, 长行,
    // keeps "z" from the sixth column under "备注2".
    QCOMPARE(custom_value("low_income", result.added_ids.first(), "custom_1"), QString());
    QCOMPARE(custom_value("low_income", result.added_ids.at(1), "custom_1"), QStringLiteral("z"));
}

void TestRegisterTransfer::same_file_twice() {
    write_xlsx(file("twice.xlsx"), R"([["姓名", "联系电话", "备注2"], ["甲", "1", "x"],
                                      ["乙", "2", null], ["甲", "1", "x"]])");
    QList<qint64> progress;
    const ImportResult first =
        import_register_file(low_income_page(), file("twice.xlsx"), nullptr,
                             [&](qint64 done, qint64 total) { progress << done << total; });
    // Three data rows give a final progress of 3 of 3, skipped rows included.
    QCOMPARE(progress.mid(progress.size() - 2), (QList<qint64>{3, 3}));
    QCOMPARE(first.added, 2);
    QCOMPARE(first.skipped, 1);  // the file repeats its own first row
    const ImportResult second = import_register_file(low_income_page(), file("twice.xlsx"));
    QCOMPARE(second.added, 0);
    // On the second import every row, including the one repeated inside the file, matches a stored
    // record, so 3 are skipped and none added.
    QCOMPARE(second.skipped, 3);
    QCOMPARE(second.message.text, QStringLiteral("导入完成！\n新增：0 条\n跳过重复/示例：3 条"));
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM low_income").toInt(), 2);
    // The log text counts the second import only: 0 added, 3 skipped, 0 failed.
    QCOMPARE(query_scalar(m_env->db_path(),
                          "SELECT op_desc FROM sys_log WHERE op_type='导入' "
                          "ORDER BY id DESC LIMIT 1"),
             QVariant("导入低保户：新增0条，跳过重复3条，失败0条"));
}

// A workbook whose header row is completed after the data rows (a second <row r="1">): the
// work started from the header's first part is dropped, and the import still holds the
// table's lock only once (a leftover transaction would make it wait and fail).
void TestRegisterTransfer::header_completed_late() {
    // The workbook is built by hand from inline-string cells because openpyxl would not write row
    // 1 twice. The data rows carry a third cell, C, whose header "备注2" only arrives in the
    // trailing second row 1.
    const char* script = R"(
import sys, zipfile
def c(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
rows = ('<row r="1">' + c('A1', '姓名') + c('B1', '联系电话') + '</row>'
        '<row r="2">' + c('A2', '甲') + c('B2', '1') + c('C2', 'x') + '</row>'
        '<row r="3">' + c('A3', '乙') + c('B3', '2') + c('C3', 'y') + '</row>'
        '<row r="1">' + c('C1', '备注2') + '</row>')
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rS" Type="%s/worksheet" Target="s.xml"/></Relationships>' % rel)
    z.writestr('xl/workbook.xml', '<workbook %s xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rS"/></sheets></workbook>' % (ns, rel))
    z.writestr('xl/s.xml', '<worksheet %s><sheetData>%s</sheetData></worksheet>' % (ns, rows))
)";
    QCOMPARE(run_python(script, {file("late_header.xlsx")}), QString());
    // The second round must find both rows already stored and skip them. It can only finish if the
    // first round released the table.
    for (int round = 0; round < 2; ++round) {
        // A lock held twice would end in a busy time-out and a failed import.
        const ImportResult result =
            import_register_file(low_income_page(), file("late_header.xlsx"));
        QCOMPARE(result.status, ImportResult::Status::Done);
        QCOMPARE(result.added, round == 0 ? 2 : 0);
        QCOMPARE(result.skipped, round == 0 ? 0 : 2);
    }
    QCOMPARE(table_rows("low_income", {"name", "phone"}), (QStringList{"甲|1", "乙|2"}));
    const qint64 first =
        query_scalar(m_env->db_path(), "SELECT id FROM low_income WHERE name = '甲'").toLongLong();
    // 甲's custom value "x" sits in column C, so it is kept only if the late header part is applied
    // to the data rows.
    QCOMPARE(custom_value("low_income", first, "custom_1"), QStringLiteral("x"));
}

void TestRegisterTransfer::rows_differing_only_in_custom_column() {
    // The two rows share name and differ only in the custom column, which is not compared for
    // duplicates. The walk starts at the bottom, so "下面的" is the one stored and the top row is
    // skipped.
    write_xlsx(file("custom.xlsx"), R"([["姓名", "备注2"], ["甲", "上面的"], ["甲", "下面的"]])");
    const ImportResult result = import_register_file(low_income_page(), file("custom.xlsx"));
    QCOMPARE(result.added, 1);
    QCOMPARE(result.skipped, 1);
    QCOMPARE(custom_value("low_income", result.added_ids.first(), "custom_1"),
             QStringLiteral("下面的"));

    // A row with only its custom value filled stores empty texts, not NULL.
    write_bytes(file("only_custom.csv"),
                QStringLiteral("姓名,联系电话,备注2\n,,只有备注\n").toUtf8());
    const ImportResult only = import_register_file(low_income_page(), file("only_custom.csv"));
    QCOMPARE(only.added, 1);
    // Name and phone are empty cells in the file and read "|", not "∅|∅", so they were written as
    // empty text.
    QCOMPARE(table_rows("low_income", {"name", "phone"}).first(), QStringLiteral("|"));
}

void TestRegisterTransfer::hidden_header_ignored() {
    RegisterPageInfo page = page_of("低保户");
    const ModuleColumn first = page.default_columns.at(0);
    const ModuleColumn second = page.default_columns.at(1);
    // Keeps the page's first default column shown and hides the second. The file below then names
    // both labels plus "微信", which belongs to no column.
    QVERIFY(save_column_config("admin", "low_income",
                               {ColumnEntry{first.column, "", true, false, 0},
                                ColumnEntry{second.column, "", false, false, 1}}));
    page = page_of("低保户");
    write_xlsx(file("hidden.xlsx"), QStringLiteral(R"([["%1", "%2", "微信"], ["a", "b", "w"]])")
                                        .arg(first.label, second.label));
    const ImportResult imported = import_register_file(page, file("hidden.xlsx"));
    QCOMPARE(imported.added, 1);
    // The hidden column's cell "b" is dropped, so that column stays NULL in the stored record.
    QCOMPARE(table_rows("low_income", {first.column, second.column}), QStringList{"a|∅"});
    // The clerk is told which file columns were left out, and why.
    QCOMPARE(imported.skipped_columns.size(), 2);
    QCOMPARE(imported.skipped_columns.at(0).header, QStringLiteral("身份证号"));
    QCOMPARE(imported.skipped_columns.at(0).reason, QStringLiteral("已隐藏"));
    QCOMPARE(imported.skipped_columns.at(1).reason, QStringLiteral("不是本表字段"));
    QVERIFY2(imported.message.text.endsWith(
                 "新增：1 条\n\n以下列未导入：\n「身份证号」：已隐藏\n「微信」：不是本表字段"),
             qPrintable(imported.message.text));
    // A file with only the hidden column matches nothing.
    write_xlsx(file("only_hidden.xlsx"), QStringLiteral(R"([["%1"], ["b"]])").arg(second.label));
    const ImportResult refused = import_register_file(page, file("only_hidden.xlsx"));
    QCOMPARE(int(refused.status), int(ImportResult::Status::HeaderMismatch));
    QVERIFY(refused.message.text.contains("当前表头：" + second.label + "\n\n"));
}

void TestRegisterTransfer::group_names_to_ids() {
    // The group named ' 一组 ' is stored with padding and the file writes " 二组". These still match
    // ids 3 and 5, so names are compared after trimming on both sides.
    exec_sql(m_env->db_path(),
             "INSERT INTO village_groups (id, group_name) VALUES (3, ' 一组 '), "
             "(5, '二组')");
    write_xlsx(file("groups.xlsx"), R"([["姓名", "所属组"], ["甲", "一组"], ["乙", " 二组"],
                                       ["丙", "三组"], ["丁", null], ["戊", "三组"]])");
    const ImportResult result = import_register_file(page_of("居民信息"), file("groups.xlsx"));
    QCOMPARE(result.added, 5);
    QCOMPARE(table_rows("resident", {"name", "group_id"}),
             (QStringList{"甲|3", "乙|5", "丙|0", "丁|0", "戊|0"}));
    // A name that is no group is stored as no group, and the clerk is told where.
    QCOMPARE(result.unknown_groups.size(), 1);
    QCOMPARE(result.unknown_groups.first().name, QStringLiteral("三组"));
    // Row numbers count the header as row 1, so 丙 is row 4 and 戊 is row 6; both named the unknown
    // "三组". A NULL cell, as 丁's, becomes 0 without being reported.
    QCOMPARE(result.unknown_groups.first().rows, (QList<int>{4, 6}));
    QVERIFY2(result.message.text.endsWith(
                 "\n\n以下组名不在村组管理中，这些行已记为未分组：\n「三组」：第4、6行"),
             qPrintable(result.message.text));

    // Two headers naming the group column: the first counts, the second is reported.
    exec_sql(m_env->db_path(), "DELETE FROM resident");
    write_xlsx(file("two_group_headers.xlsx"),
               R"([["姓名", "所属组", "所属村组"], ["己", "二组", "一组"]])");
    const ImportResult twice =
        import_register_file(page_of("居民信息"), file("two_group_headers.xlsx"));
    QCOMPARE(twice.added, 1);
    QCOMPARE(table_rows("resident", {"name", "group_id"}), QStringList{"己|5"});
    QCOMPARE(twice.skipped_columns.size(), 1);
    QCOMPARE(twice.skipped_columns.first().reason, QStringLiteral("与前面的列重复"));
    // The resident template lists the hidden group column under its own label: a group filled
    // in there is kept too.
    exec_sql(m_env->db_path(), "DELETE FROM resident");
    const RegisterPageInfo residents = page_of("居民信息");
    QVERIFY(write_import_template(residents, file("resident_template.csv")).ok);
    QFile written(file("resident_template.csv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList labels =
        QString::fromUtf8(written.readLine()).remove(QChar(0xFEFF)).trimmed().split(',');
    written.close();
    QCOMPARE(labels.first(), QStringLiteral("所属村组"));
    QFile filled(file("resident_template.csv"));
    QVERIFY(filled.open(QIODevice::Append));
    filled.write(
        QStringLiteral("二组,戊%1\r\n").arg(QString(labels.indexOf("姓名") - 1, ',')).toUtf8());
    filled.close();
    const ImportResult from_template =
        import_register_file(residents, file("resident_template.csv"));
    QCOMPARE(from_template.added, 1);
    QCOMPARE(table_rows("resident", {"name", "group_id"}), QStringList{"戊|5"});

    // Without any group the cell is stored as written.
    exec_sql(m_env->db_path(), "DELETE FROM village_groups; DELETE FROM resident");
    const ImportResult kept = import_register_file(page_of("居民信息"), file("groups.xlsx"));
    QCOMPARE(kept.added, 5);
    QCOMPARE(table_rows("resident", {"name", "group_id"}),
             (QStringList{"甲|一组", "乙|二组", "丙|三组", "丁|", "戊|三组"}));
    QVERIFY(kept.unknown_groups.isEmpty());  // kept as written: nothing to report
}

void TestRegisterTransfer::wrong_id_numbers_imported_with_a_warning() {
    // The four rows are a valid number, two numbers flagged as doubtful, and an empty cell, which
    // is not checked. All four are imported, and the warnings name file rows 3 and 4.
    write_xlsx(file("ids.xlsx"), R"([["姓名", "身份证号"], ["甲", "11010519491231002X"],
                                    ["乙", "110105194912310021"], ["丙", "11010519990230001X"],
                                    ["丁", ""]])");
    const ImportResult result = import_register_file(page_of("居民信息"), file("ids.xlsx"));
    QCOMPARE(result.added, 4);
    QCOMPARE(result.id_warnings,
             (QStringList{"第3行：身份证号可能有误：校验位不符（号码中可能有输错的数字）",
                          "第4行：身份证号可能有误：出生日期19990230不存在"}));
    QVERIFY2(result.message.text.endsWith("\n\n以下身份证号可能有误（已照常导入，请核对）：\n" +
                                          result.id_warnings.join('\n')),
             qPrintable(result.message.text));
}

void TestRegisterTransfer::failing_rows_reported_by_file_row() {
    // The trigger refuses any name starting with "bad" by aborting only that statement, so the
    // import can go on with the other rows.
    exec_sql(m_env->db_path(),
             "CREATE TRIGGER refuse BEFORE INSERT ON low_income WHEN NEW.name LIKE 'bad%' "
             "BEGIN SELECT RAISE(ABORT, '不接受'); END");
    QString rows = R"([["姓名", "备注2"], ["ok1", "c1"], ["ok2", null], ["bad", "c3"])";
    // Adds bad0 to bad10, so the file holds ok1 and ok2 on rows 2 and 3 and twelve refused rows on
    // rows 4 to 15.
    for (int i = 0; i < 11; ++i) rows += QStringLiteral(R"(, ["bad%1", "x"])").arg(i);
    write_xlsx(file("fail.xlsx"), rows + "]");
    const ImportResult result = import_register_file(low_income_page(), file("fail.xlsx"));
    QCOMPARE(result.added, 2);
    QCOMPARE(result.failed, 12);
    // Failures are listed in walk order from the bottom, so row 15 comes first and row 4 last.
    QCOMPARE(result.details.last(), QStringLiteral("第4行：不接受"));
    const QStringList lines = result.message.text.split('\n');
    QCOMPARE(lines.mid(0, 5),
             (QStringList{"导入完成！", "新增：2 条", "失败：12 条", "", "失败详情："}));
    QCOMPARE(lines.at(5), QStringLiteral("第15行：不接受"));
    // Five heading lines, ten failure details and one closing line make 16. Only the first 10 of
    // the 12 failures are spelled out, and the closing line points to the log.
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.last(), QStringLiteral("...（共12条失败，详见debug.log）"));
    // Failed rows leave no custom values behind; good rows keep theirs.
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT group_concat(value) FROM custom_data"),
             QVariant("c1"));

    // A row whose failure ends the transaction fails the whole import: nothing is kept.
    exec_sql(m_env->db_path(),
             "DELETE FROM low_income; DELETE FROM custom_data; DROP TRIGGER refuse; "
             "CREATE TRIGGER refuse BEFORE INSERT ON low_income WHEN NEW.name = 'bad' "
             "BEGIN SELECT RAISE(ROLLBACK, '全部撤销'); END");
    const ImportResult lost = import_register_file(low_income_page(), file("fail.xlsx"));
    QCOMPARE(int(lost.status), int(ImportResult::Status::Failed));
    QCOMPARE(lost.message.text, QStringLiteral("导入异常：第4行：全部撤销"));
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM low_income").toInt(), 0);
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM custom_data").toInt(), 0);

    // A constraint of the table refusing some rows of a long file of plain rows (which go in
    // several to a statement): each refused row is reported, the others are kept in order.
    exec_sql(m_env->db_path(),
             "DROP TRIGGER refuse; CREATE UNIQUE INDEX one_name ON low_income (name); "
             "INSERT INTO low_income (name, phone) VALUES ('人7', 'old'), ('人30', 'old')");
    QStringList csv_lines{"姓名,联系电话"};
    for (int i = 1; i <= 40; ++i) csv_lines << QStringLiteral("人%1,%2").arg(i % 33 ? i : 1).arg(i);
    write_bytes(file("unique.csv"), csv_lines.join("\n").toUtf8());
    RegisterPageInfo page = low_income_page();
    // Dropping the custom column leaves only the table's own columns, the case where rows go in
    // several to a statement.
    page.columns = page.columns.mid(0, 3);
    const ImportResult refused = import_register_file(page, file("unique.csv"));
    QCOMPARE(refused.status, ImportResult::Status::Done);
    QCOMPARE(refused.added, 37);
    // File row numbers are i + 1. Walking from the bottom, 人30 at row 31 fails first, then 人7 at
    // row 8. Row 34's 人1 is stored before row 2's, so row 2 is the one refused. That leaves 40 − 3
    // = 37 added.
    QCOMPARE(refused.details, (QStringList{"第31行：UNIQUE constraint failed: low_income.name",
                                           "第8行：UNIQUE constraint failed: low_income.name",
                                           "第2行：UNIQUE constraint failed: low_income.name"}));
    QStringList expected;
    for (int i = 2; i <= 40; ++i)
        if (i != 7 && i != 30) expected << QStringLiteral("人%1|%2").arg(i % 33 ? i : 1).arg(i);
    expected << "人30|old"
             << "人7|old";
    QCOMPARE(table_rows("low_income", {"name", "phone"}), expected);
}

void TestRegisterTransfer::bad_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The statuses are stored as ints because QTest data columns need a type the test framework
    // can compare and print.
    const int unsupported = int(ImportResult::Status::Unsupported);
    const int no_data = int(ImportResult::Status::NoData);
    const int failed = int(ImportResult::Status::Failed);
    const int mismatch = int(ImportResult::Status::HeaderMismatch);
    const QString no_rows = "文件中没有数据行（至少需要表头+1行数据）";
    QTest::newRow("xls") << "old.xls" << QByteArray("姓名\n甲\n") << unsupported << "格式不支持"
                         << "不支持的文件格式：.xls\n请使用 .xlsx 或 .csv 格式";
    // A name with no extension is reported with an empty extension after the colon.
    QTest::newRow("no extension") << "plain" << QByteArray("姓名\n甲\n") << unsupported
                                  << "格式不支持"
                                  << "不支持的文件格式：\n请使用 .xlsx 或 .csv 格式";
    QTest::newRow("empty csv") << "empty.csv" << QByteArray() << no_data << "提示" << no_rows;
    QTest::newRow("header only") << "head.csv" << QByteArray("姓名,联系电话\r\n") << no_data
                                 << "提示" << no_rows;
    QTest::newRow("header and blank rows")
        << "blank.csv" << QByteArray("姓名\r\n , \r\n,\r\n") << no_data << "提示" << no_rows;
    QTest::newRow("no matching header")
        << "other.csv" << QByteArray("名字,,电话\r\n甲,,1\r\n") << mismatch << "表头不匹配"
        << "未找到匹配的字段列。\n\n当前表头：名字, , 电话\n\n支持的字段：姓名, 身份证号, "
           "联系电话, 备注2\n\n请使用【下载模板】获取正确格式，或确保表头列名与系统字段一致。";
    QTest::newRow("gbk csv") << "gbk.csv" << QByteArray("\xD0\xD5\xC3\xFB\n\xD5\xC5\xC8\xFD\n")
                             << failed << "导入失败"
                             << "导入异常：文件不是UTF-8编码，请另存为“CSV UTF-8”格式后再试";
    QTest::newRow("open quote") << "quote.csv" << QByteArray("姓名\n\"甲\n") << failed << "导入失败"
                                << "导入异常：CSV格式错误：引号没有闭合";
    // Starts like a zip but is none. Its empty text tells bad_files to check only the "导入异常："
    // prefix and that some reason follows.
    QTest::newRow("corrupt xlsx") << "broken.xlsx" << QByteArray("PK\x03\x04 not a zip") << failed
                                  << "导入失败"
                                  << "";
}

void TestRegisterTransfer::bad_files() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, text);
    write_bytes(file(name), bytes);
    const ImportResult result = import_register_file(low_income_page(), file(name));
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.message.title, title);
    if (text.isEmpty())
        QVERIFY2(result.message.text.startsWith("导入异常：") && result.message.text.size() > 5,
                 qPrintable(result.message.text));
    else
        QCOMPARE(result.message.text, text);
    // Every refusal must leave the table empty and write no import log row.
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM low_income").toInt(), 0);
    QCOMPARE(
        query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM sys_log WHERE op_type='导入'").toInt(),
        0);
}

// What is no regular file is refused at once (a pipe would make the read wait for ever), and a
// NUL byte in a cell is refused with its row; the table reader says the same.
void TestRegisterTransfer::hostile_files_data() {
    QTest::addColumn<QString>("name");
    // "missing" has an empty kind, so nothing is created at its path.
    QTest::addColumn<QString>("kind");  // "dir", "fifo", "device" or the file's bytes
    QTest::addColumn<QString>("error");
    QTest::newRow("directory") << "folder.csv"
                               << "dir"
                               << "不是普通文件：";
    QTest::newRow("named pipe as csv") << "pipe.csv"
                                       << "fifo"
                                       << "不是普通文件：";
    QTest::newRow("named pipe as xlsx") << "pipe.xlsx"
                                        << "fifo"
                                        << "不是普通文件：";
    QTest::newRow("device") << "zero.csv"
                            << "device"
                            << "不是普通文件：";
    QTest::newRow("missing") << "gone.xlsx"
                             << ""
                             << "文件不存在：";
    QTest::newRow("NUL in a cell")
        << "nul.csv" << QStringLiteral("姓名\n张%1三\n").arg(QChar(0)) << "第2行含有空字符";
    QTest::newRow("a line of NULs")
        << "nuls.csv" << QStringLiteral("姓名\n张三\n%1%1\n").arg(QChar(0)) << "第3行含有空字符";
}

void TestRegisterTransfer::hostile_files() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString path = file(name);
    // Each kind makes a path that exists but is no regular file, except the empty kind; other
    // kinds are written as file contents.
    if (kind == "dir")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", path));
    else if (!kind.isEmpty())
        write_bytes(path, kind.toUtf8());
    QElapsedTimer clock;
    clock.start();
    QString read_error;
    // The table reader is checked on its own first. Its error text is then expected word for word
    // inside the import's message.
    QVERIFY(!read_table_file(path, QString(), &read_error));
    QVERIFY2(read_error.startsWith(error), qPrintable(read_error));
    const ImportResult result = import_register_file(low_income_page(), path);
    QCOMPARE(int(result.status), int(ImportResult::Status::Failed));
    QCOMPARE(result.message.text, "导入异常：" + read_error);
    // A fifo or a device that never ends is refused, not read until it ends (the limit leaves
    // room for a busy machine).
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM low_income").toInt(), 0);
}

// Equality is of stored text, NULL equals nothing, and a column whose type converts numbers
// compares what was stored, not what the file said.
void TestRegisterTransfer::duplicates_compare_stored_text() {
    // phone is rebuilt as INTEGER so SQLite's type affinity turns number-like texts into integers.
    // The text '7' is stored as 7, while '' and NULL stay as they are.
    exec_sql(m_env->db_path(),
             "DROP TABLE low_income; CREATE TABLE low_income (id INTEGER "
             "PRIMARY KEY AUTOINCREMENT, name TEXT, idcard TEXT, phone INTEGER, "
             "sync_stamp TEXT)");
    exec_sql(m_env->db_path(),
             "INSERT INTO low_income (name, idcard, phone) VALUES "
             "('有', NULL, 5), ('有', '', '7'), ('空', '', NULL)");
    const QString csv = QStringLiteral(
        "姓名,身份证号,联系电话\r\n"
        "有,,5\r\n"    // the stored idcard is NULL: not equal
        "有,,7\r\n"    // equal to the second record
        "空,,\r\n"     // phone NULL: not equal
        "新,,3\r\n"    // equal to the row below once that one is stored as 3
        "新,,03\r\n"   // stored as the number 3
        "新,,3.0\r\n"  // stored as 3 too
    );
    write_bytes(file("types.csv"), "\xEF\xBB\xBF" + csv.toUtf8());
    RegisterPageInfo page = low_income_page();
    page.columns = page.columns.mid(0, 3);
    // Walking up: "3.0" is stored as 3 and "03" does not equal the stored text "3", so it is
    // stored as 3. "3" then matches and is skipped. 空 differs from NULL and is stored, "有,,7"
    // matches and is skipped, and "有,,5" differs from the NULL ID number. So 4 are added and 2
    // skipped.
    const ImportResult result = import_register_file(page, file("types.csv"));
    QCOMPARE(result.failed, 0);
    QCOMPARE(result.added, 4);
    QCOMPARE(result.skipped, 2);
    QCOMPARE(table_rows("low_income", {"name", "idcard", "phone"}),
             (QStringList{"有||5", "空||", "新||3", "新||3", "空||∅", "有||7", "有|∅|5"}));

    // The number column is the one compared first: "03" is stored as 3, which the row above
    // it then repeats although the file's texts differ.
    write_bytes(file("number_first.csv"), "联系电话,姓名\r\n3,键\r\n03,键\r\n");
    const ImportResult numbers = import_register_file(page, file("number_first.csv"));
    QCOMPARE(numbers.added, 1);
    QCOMPARE(numbers.skipped, 1);
}

// The index must decide exactly as the plain rule: for each file row from the bottom, one
// search for a record whose compared columns all equal the row's texts, insert when none. The
// stored records it looks at are found through one key column (an ID number column, else the
// first), whatever the order of the file's columns.
void TestRegisterTransfer::duplicates_match_one_lookup_per_row_data() {
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("ID number column in the middle") << QStringList{"姓名", "身份证号", "联系电话"};
    QTest::newRow("ID number column last") << QStringList{"联系电话", "姓名", "身份证号"};
    QTest::newRow("no ID number column") << QStringList{"联系电话", "姓名"};
}

void TestRegisterTransfer::duplicates_match_one_lookup_per_row() {
    QFETCH(QStringList, labels);
    // Maps each file label to the column the plain model compares, in the file's column order.
    const QHash<QString, QString> column_of{
        {"姓名", "name"}, {"身份证号", "idcard"}, {"联系电话", "phone"}};
    QStringList columns;
    for (const QString& label : labels) columns << column_of.value(label);
    // A fixed seed makes the same 400 records and 600 rows on every run, so a mismatch can be
    // reproduced.
    QRandomGenerator random(20261214);
    // The word list includes an empty text, a leading space and a comma so that trimming, blank
    // rows and quoted cells all occur. A NULL ID number in one record of five tests that NULL
    // matches nothing.
    const QStringList words{"", "a", "b", "ab", " a", "a,b", "甲"};
    const auto pick = [&] { return words.at(int(random.bounded(words.size()))); };
    {
        auto conn = open_db();
        DbTransaction transaction(*conn);
        for (int i = 0; i < 400; ++i)
            conn->exec("INSERT INTO low_income (name, idcard, phone) VALUES (?, ?, ?)",
                       {pick(), random.bounded(5) == 0 ? QVariant() : QVariant(pick()), pick()});
        // The reference table copies only the compared columns, in file order, so the plain model
        // below can insert rows by position.
        conn->exec("CREATE TABLE reference AS SELECT " + columns.join(", ") + " FROM low_income");
        transaction.commit();
    }
    TableRows rows{labels};
    for (int i = 0; i < 600; ++i) {
        QStringList row;
        for (int c = 0; c < labels.size(); ++c) row << pick();
        rows << row;
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList cells;
        // Each cell is quoted so that "a,b" stays one cell and " a" keeps its space until the
        // import trims it.
        for (const QString& cell : row) cells << "\"" + cell + "\"";
        lines << cells.join(',');
    }
    write_bytes(file("random.csv"), lines.join("\r\n").toUtf8());
    const ImportResult result = import_register_file(low_income_page(), file("random.csv"));

    QStringList conditions, marks;
    for (const QString& column : columns) {
        // CAST to TEXT compares stored text. A NULL cast stays NULL, so it never equals a file
        // cell, as in the import.
        conditions << "CAST(" + column + " AS TEXT) = ?";
        marks << "?";
    }
    int skipped = 0;
    {
        auto conn = open_db();
        // Row 0 is the header. The walk goes from the last row up, trims each cell, skips rows
        // left entirely empty, and inserts only when no reference row matches.
        for (int i = int(rows.size()) - 1; i >= 1; --i) {
            QStringList row = rows.at(i);
            for (QString& cell : row) cell = cell.trimmed();
            if (row.join("").isEmpty()) continue;
            QVariantList values;
            for (const QString& cell : row) values << cell;
            if (conn->query_one("SELECT 1 FROM reference WHERE " + conditions.join(" AND "),
                                values)) {
                ++skipped;
                continue;
            }
            conn->exec("INSERT INTO reference VALUES (" + marks.join(", ") + ")", values);
        }
    }
    // The bounds make sure the random data exercises both matches and inserts, so the equality
    // below means something.
    QVERIFY(skipped > 100 && skipped < 590);
    QCOMPARE(result.skipped, skipped);
    // Equal newest-first lists mean the import added the same rows in the same order as the plain
    // model.
    QCOMPARE(table_rows("low_income", columns), table_rows("reference", columns));
}

// A long file mixing every kind of row, so that each kind meets the others across the
// batches in which rows are made ready ahead of the inserts.
void TestRegisterTransfer::rows_of_every_kind_in_a_long_file() {
    const int count = 1500;
    QStringList lines{"姓名,身份证号,联系电话,备注2"};
    QStringList expected_rows;
    int expected_failed = 0;
    for (int i = 1; i <= count; ++i) {
        // Each row i goes to a kind by i % 7: 0 blank, 1 example, 2 an ID number written as a
        // float (fails), 3 a repeated row, 4 a record with a custom value, and 5 or 6 a record
        // without one.
        switch (i % 7) {
            case 0:
                lines << ",,,";
                break;
            case 1:
                lines << "示例（请删除）,,,";
                break;
            case 2:
                lines << QStringLiteral("坏%1,1.1010119900101123e+17,%1,").arg(i);
                ++expected_failed;
                break;
            case 3:
                lines << "重复,,1,";
                break;
            default:
                lines << QStringLiteral("人%1,,%1,%2")
                             .arg(i)
                             .arg(i % 7 == 4 ? "备" + QString::number(i) : "");
                expected_rows << QStringLiteral("人%1|%1").arg(i);
        }
    }
    // The repeated row is stored once, at its last place in the file (the walk starts there).
    int last_repeat = count;
    while (last_repeat % 7 != 3) --last_repeat;
    int position = 0;
    while (position < expected_rows.size() &&
           expected_rows.at(position).section('|', 1).toInt() < last_repeat)
        ++position;
    // Records come out in file order, so "重复|1" goes before the first record numbered 1494 or
    // more: between 人1490 and 人1495.
    expected_rows.insert(position, "重复|1");
    write_bytes(file("long.csv"), lines.join("\n").toUtf8());

    const ImportResult result = import_register_file(low_income_page(), file("long.csv"));
    QCOMPARE(result.status, ImportResult::Status::Done);
    QCOMPARE(result.added, int(expected_rows.size()));
    QCOMPARE(result.failed, expected_failed);
    // The examples, i % 7 == 1, number (1500 + 6) / 7 = 215. The repeats, i % 7 == 3, number 1500
    // / 7 = 214, one of them stored. That gives 215 + 213 = 428 skipped.
    QCOMPARE(result.skipped, (count + 6) / 7 + count / 7 - 1);  // examples and repeats
    QCOMPARE(table_rows("low_income", {"name", "phone"}), expected_rows);
    int last_bad = count;
    while (last_bad % 7 != 2) --last_bad;
    QVERIFY2(result.details.first().startsWith(
                 QStringLiteral("第%1行：身份证号“1.1010119900101123e+17”").arg(last_bad + 1)),
             qPrintable(result.details.first()));
    const auto id_of = [&](const QString& name) {
        return query_scalar(m_env->db_path(),
                            "SELECT id FROM low_income WHERE name = '" + name + "'")
            .toLongLong();
    };
    // 4, 984 and 1488 all have i % 7 == 4, spread across the file so that custom values from
    // early, middle and late batches are checked.
    for (int i : {4, 984, 1488})
        QCOMPARE(custom_value("low_income", id_of(QStringLiteral("人%1").arg(i)), "custom_1"),
                 "备" + QString::number(i));
    // Rows with i % 7 == 4 from 4 to 1495 number (1500 + 3) / 7 = 214, one custom value each.
    // Failed rows, blank rows and the example rows add none.
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM custom_data").toInt(),
             (count + 3) / 7);
}

void TestRegisterTransfer::master_submission_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("fail");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("not connected") << false << false << "";
    QTest::newRow("submitted") << true << false << "2条已同步到主账号";
    QTest::newRow("refused") << true << true
                             << "2条未同步到主账号（数据已保存本地，下次同步时重试）";
}

void TestRegisterTransfer::master_submission() {
    QFETCH(bool, connected);
    QFETCH(bool, fail);
    QFETCH(QString, suffix);
    FakeMaster master;
    master.connected = connected;
    master.fail = fail;
    write_xlsx(file("m.xlsx"), R"([["姓名", "联系电话"], ["首行", "1"], ["次行", "2"]])");
    // The master service is passed as the third argument. With a null pointer, as elsewhere, no
    // submission is attempted.
    const ImportResult result = import_register_file(low_income_page(), file("m.xlsx"), &master);
    QCOMPARE(result.added, 2);
    QCOMPARE(result.sync_suffix, suffix);
    // With no connection, nothing is sent and the suffix is empty.
    if (!connected) {
        QVERIFY(master.submitted.isEmpty());
        return;
    }
    QVERIFY(result.message.text.endsWith("\n\n" + suffix));
    QCOMPARE(master.submitted.size(), 2);
    // Newest first, every column but id.
    const FieldList& newest = master.submitted.first();
    QStringList keys;
    for (const auto& pair : newest) keys << pair.first;
    QVERIFY(!keys.contains("id"));
    QVERIFY(keys.contains("sync_stamp"));
    QCOMPARE(keys.size(), query_scalar(m_env->db_path(),
                                       "SELECT COUNT(*) - 1 FROM pragma_table_info('low_income')")
                              .toInt());
    QCOMPARE(newest.at(keys.indexOf("name")).second.toString(), QStringLiteral("首行"));
    // Data stays whether or not the master took it.
    QCOMPARE(query_scalar(m_env->db_path(), "SELECT COUNT(*) FROM low_income").toInt(), 2);
}

void TestRegisterTransfer::cli_commands() {
    const auto run = [&](const QStringList& args, QString* err = nullptr) {
        return cli(args, err);
    };
    // The CLI prints its result as JSON on stdout; only its message title is checked here.
    auto made = run({"template", "低保户", file("cli.csv")});
    QCOMPARE(made.first, 0);
    QVERIFY(made.second.contains("\"message\": {\"title\": \"模板已生成\""));
    QFile csv(file("cli.csv"));
    QVERIFY(csv.open(QIODevice::Append));
    // The template already holds its example row, so the file has the example, 甲, 乙 and 甲 again.
    // That gives 2 added and 2 skipped, the example and the top 甲.
    csv.write("甲\r\n乙\r\n甲\r\n");
    csv.close();
    auto imported = run({"import", "低保户", file("cli.csv")});
    QCOMPARE(imported.first, 0);
    QVERIFY2(imported.second.startsWith(
                 "{\"added\": 2, \"skipped\": 2, \"failed\": 0, \"details\": [], \"message\": "),
             qPrintable(imported.second));
    auto exported = run({"export", "低保户", file("cli.xlsx")});
    QCOMPARE(exported.first, 0);
    QVERIFY(exported.second.startsWith("{\"exported\": 2"));
    QString err;
    auto refused = run({"import", "低保户", file("cli.xls")}, &err);
    QCOMPARE(refused.first, 1);
    QVERIFY(err.contains("不支持的文件格式：.xls"));
    refused = run({"import", "低保户", file("cli.csv"), "--user", "nobody"}, &err);
    QCOMPARE(refused.first, 1);
    QVERIFY(err.contains("账号不存在: nobody"));
    // An export with no file path ends with exit code 2, apart from code 1 for a refused file or
    // account.
    QCOMPARE(run({"export", "低保户"}).first, 2);
}

// Excel holds 32767 UTF-16 units in a cell: longer texts are cut between characters and named
// in the result; the CSV keeps them whole.
void TestRegisterTransfer::long_texts_cut_whole_characters_and_named() {
    // 20000 emoji take 40000 UTF-16 units as surrogate pairs, and 40000 汉字 take 40000 units. The
    // third text is exactly 32767 units and must pass untouched.
    const QList<QPair<QString, QString>> records = {{"表情", QStringLiteral("😀").repeated(20000)},
                                                    {"汉字", QString(40000, QChar(u'甲'))},
                                                    {"刚好", QString(32767, QChar(u'x'))}};
    QList<qint64> ids;
    {
        auto conn = open_db();
        for (const auto& record : records) {
            // The records are inserted straight into the table, bypassing import, so the texts
            // reach the export at full length.
            conn->exec("INSERT INTO low_income (name, address) VALUES (?, ?)",
                       {record.first, record.second});
            ids << conn->last_insert_id();
        }
    }
    auto exported = cli({"export", "低保户", file("long.xlsx")});
    QCOMPARE(exported.first, 0);
    const QJsonObject message =
        QJsonDocument::fromJson(exported.second.toUtf8()).object().value("message").toObject();
    QCOMPARE(message.value("title").toString(), QStringLiteral("导出完成，部分内容被截断"));
    const QString text = message.value("text").toString();
    QVERIFY2(text.contains(QStringLiteral("记录ID %1 的“家庭住址”").arg(ids[0])), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("记录ID %1 的“家庭住址”").arg(ids[1])), qPrintable(text));
    // The text of exactly 32767 units is not cut, so its record is not named.
    QVERIFY2(!text.contains(QStringLiteral("记录ID %1 ").arg(ids[2])), qPrintable(text));

    const QString seen = run_python(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
head = [c.value for c in ws[1]]
out = {}
for row in ws.iter_rows(min_row=2, values_only=True):
    v = row[head.index('家庭住址')]
    out[row[head.index('姓名')]] = [len(v.encode('utf-16-le')) // 2, ''.join(sorted(set(v)))]
print(json.dumps(out, ensure_ascii=False, sort_keys=True))
)",
                                    {file("long.xlsx")});
    // The emoji text ends at 32766 units, 16383 whole pairs, because a 32767th unit would split a
    // pair. The character set shows nothing but whole emoji remains.
    QCOMPARE(seen, QStringLiteral("{\"刚好\": [32767, \"x\"], \"汉字\": [32767, \"甲\"], "
                                  "\"表情\": [32766, \"😀\"]}"));

    exported = cli({"export", "低保户", file("long.csv")});
    QCOMPARE(exported.first, 0);
    QVERIFY2(exported.second.contains("\"title\": \"导出成功\""), qPrintable(exported.second));
    QString error;
    // The CSV written by the export is read back with the same reader the import uses. Comparing
    // sorted texts shows each long value kept whole.
    const auto rows = read_table_file(file("long.csv"), QString(), &error);
    QVERIFY2(rows, qPrintable(error));
    const int address = rows->first().indexOf(QStringLiteral("家庭住址"));
    QStringList kept;
    for (const QStringList& row : rows->mid(1)) kept << row.at(address);
    std::sort(kept.begin(), kept.end());
    QStringList stored;
    for (const auto& record : records) stored << record.second;
    std::sort(stored.begin(), stored.end());
    QVERIFY(kept == stored);
}

// Excel keeps control characters as "_xHHHH_" and escapes a literal one with "_x005F_": our
// files say so, read back the same, and files of other writers read as Excel shows them.
void TestRegisterTransfer::excel_escapes_round_trip() {
    // The texts hold a CRLF, a literal "_x0041_", a literal "_x005F_", two escapes with no gap
    // between them, and an incomplete "_x00" that is no escape.
    const QStringList texts = {"村东头\r\n老槐树下", "张_x0041_三", "_x005F_", "a_x0041_x0042_b",
                               "_x00"};
    {
        auto conn = open_db();
        for (int i = 0; i < texts.size(); ++i)
            conn->exec("INSERT INTO low_income (name, address) VALUES (?, ?)",
                       {QStringLiteral("户%1").arg(i), texts.at(i)});
    }
    const QStringList before = table_rows("low_income", {"name", "address"});
    QCOMPARE(cli({"export", "低保户", file("esc.xlsx")}).first, 0);
    // Reads the sheet's raw XML so the check sees the escapes as written, before any reader
    // decodes them. Only texts containing "_x" are listed, in sorted order.
    const QString stored = run_python(R"(
import json, sys, zipfile, xml.etree.ElementTree as ET
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
sheet = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))
print(json.dumps(sorted(t.text for t in sheet.iter(ns + 't') if '_x' in t.text), ensure_ascii=False))
)",
                                      {file("esc.xlsx")});
    // In the expected list, a literal "_x" sequence gets "_x005F_" before it and CR becomes
    // "_x000D_". The incomplete "_x00" is left alone.
    QCOMPARE(stored,
             QStringLiteral("[\"_x00\", \"_x005F_x005F_\", \"a_x005F_x0041_x005F_x0042_b\", "
                            "\"张_x005F_x0041_三\", \"村东头_x000D_\\n老槐树下\"]"));
    exec_sql(m_env->db_path(), "DELETE FROM low_income");
    QCOMPARE(cli({"import", "低保户", file("esc.xlsx")}).first, 0);
    // Importing our own file must restore every text exactly as stored, in the same order.
    QCOMPARE(table_rows("low_income", {"name", "address"}), before);

    // openpyxl writes text as given: the escapes in it are Excel's.
    write_xlsx(
        file("other.xlsx"),
        R"([["村东头_x000D_\n老槐树下", "_x005F_x0041_", "a_x0041_b", "_x00e9__xD83D__xDE00_", "_x12G4_"]])");
    const auto table = cli({"read-table", file("other.xlsx")});
    QCOMPARE(table.first, 0);
    // Each cell decodes the way the expected row shows. "_x000D_" becomes CR, "_x005F_" protects
    // the literal "_x0041_", and the two surrogate escapes join into one emoji. The malformed
    // "_x12G4_" stays as text.
    QCOMPARE(QJsonDocument::fromJson(table.second.toUtf8()).array(),
             QJsonArray({QJsonArray({"村东头\r\n老槐树下", "_x0041_", "aAb", "é😀", "_x12G4_"})}));

    // A formula's cached text (t="str") is escaped the same way, as Excel and LibreOffice save it.
    const QString patched = run_python(R"(
import sys, zipfile
sheet = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="str"><f>B1&amp;""</f><v>村东头_x000D_\n老槐树下</v></c>'
         '<c r="B1" t="str"><f>"_x005F_x0041_"</f><v>_x005F_x0041_</v></c>'
         '<c r="C1" t="e"><f>1/0</f><v>#DIV/0!</v></c></row></sheetData></worksheet>')
made = zipfile.ZipFile(sys.argv[1])
with zipfile.ZipFile(sys.argv[2], 'w') as out:
    for item in made.infolist():
        data = made.read(item)
        out.writestr(item, sheet if item.filename == 'xl/worksheets/sheet1.xml' else data)
)",
                                       {file("other.xlsx"), file("formulas.xlsx")});
    QCOMPARE(patched, QString());
    const auto formulas = cli({"read-table", file("formulas.xlsx")});
    QCOMPARE(formulas.first, 0);
    QCOMPARE(QJsonDocument::fromJson(formulas.second.toUtf8()).array(),
             QJsonArray({QJsonArray({"村东头\r\n老槐树下", "_x0041_", "#DIV/0!"})}));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRegisterTransfer)
#include "tst_register_transfer.moc"
