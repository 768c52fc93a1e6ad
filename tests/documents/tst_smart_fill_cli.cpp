// helintong-cli smart-fill: the analysis and the fill result as JSON, the filled copy as
// python-docx reads it, and a form that would be overwritten by its own copy.
#include "document_fixture.h"
#include "support/cli_run.h"

#include <QtTest>

namespace {
// Runs the smart-fill command on a form built from FORM and checks both its printed JSON and the
// copy it saves. The analysis half reports what the form contains: the applicant named in the
// form, the one table with its header row, its column indices and the paragraph above it. The
// result half reports what was filled from the resident named by --applicant. init seeds two
// residents before each test, and cleanup drops the fixture so every test starts from a fresh
// database. FORM holds two paragraphs and a table with a header row and one empty row to fill.
const QByteArray FORM = R"([
    {"p": "申请人：李德福"},
    {"p": "二、家庭成员情况"},
    {"table": [["姓名", "性别", "身份证号", "联系电话"], ["", "", "", ""]]}
])";
}  // namespace

class TestSmartFillCli : public QObject {
    Q_OBJECT

private slots:
    // Two residents are needed so the applicant named inside the form differs from the one passed
    // on the command line, and the test can tell which one each JSON half reports.
    void init() {
        m_fx = std::make_unique<DocumentFixture>();
        exec_sql(m_fx->env.db_path(),
                 QStringLiteral("INSERT INTO resident (name, idcard, gender, phone, house_no, "
                                "relation) VALUES ('王建华', '420102195403128816', '男', "
                                "'13807165521', '3号', '户主'), ('李德福', '420102194912017713', "
                                "'男', '13545127733', '5号', '户主');"));
    }
    void cleanup() { m_fx.reset(); }

    void prints_analysis_and_result() {
        const QString form = m_fx->form(QStringLiteral("申请表.docx"), FORM);
        const QString output = m_fx->outside.filePath(QStringLiteral("结果/申请表.docx"));
        const CliRun run = run_cli({QStringLiteral("smart-fill"), form, output,
                                    QStringLiteral("--applicant"), QStringLiteral("王建华")});
        // The exit code must be 0, and stderr is shown if it is not.
        QVERIFY2(run.code == 0, run.err.constData());
        const auto json = run.json();
        const auto& analysis = json["analysis"];
        QCOMPARE(analysis["table_count"].get<int>(), 1);
        // The analysis takes its applicant from the form's first paragraph, while
        // result.applicant_name below comes from --applicant, so the two differ here.
        QCOMPARE(analysis["applicant_name"].get<std::string>(), std::string("李德福"));
        const auto& table = analysis["tables"][0];
        QCOMPARE(table["type"].get<std::string>(), std::string("family_members"));
        QCOMPARE(table["header_row"].get<int>(), 0);
        // Indices follow the header row's order, not the key order: name 0, gender 1, idcard 2,
        // phone 3.
        QCOMPARE(table["columns"].dump(), std::string(R"({"name":0,"gender":1,"idcard":2,"phone":3})"));
        // The context is the paragraph directly above the table.
        QCOMPARE(table["context"].get<std::string>(), std::string("二、家庭成员情况"));
        const auto& result = json["result"];
        QVERIFY(result["success"].get<bool>());
        QCOMPARE(result["applicant_name"].get<std::string>(), std::string("王建华"));
        QCOMPARE(result["family_table_filled"].get<int>(), 1);
        QCOMPARE(QString::fromStdString(result["message"].get<std::string>()),
                 QStringLiteral("填充完成：家庭成员1人，迁出子女0人，家庭关系0人，赡养抚养扶养人0人，"
                                "占位符0处"));
        // Row 1 of table 0 is the first data row, filled from the applicant's record in the
        // header's column order.
        QCOMPARE(table_lines(DocumentFixture::inspect_docx(output), 0).at(1),
                 QStringLiteral("王建华|男|420102195403128816|13807165521"));
    }

    // The first row expects exit code 2 and a message because the output path equals the form. The
    // second expects exit code 1 with an empty expected error, and an empty string is contained in
    // any stderr.
    void failures_data() {
        QTest::addColumn<QString>("applicant");
        QTest::addColumn<bool>("same_output");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("output is the form") << "王建华" << true << 2 << "保存路径不能与模板文件相同";
        QTest::newRow("unknown resident") << "无此人" << false << 1 << "";
    }
    void failures() {
        QFETCH(QString, applicant);
        QFETCH(bool, same_output);
        QFETCH(int, code);
        QFETCH(QString, error);
        const QString form = m_fx->form(QStringLiteral("申请表.docx"), FORM);
        // The digest is taken before the run so both rows can show the form was left byte for byte
        // unchanged, even when it was also given as the output.
        const QByteArray before = DocumentFixture::digest(form);
        const QString output =
            same_output ? form : m_fx->outside.filePath(QStringLiteral("申请表_已填充.docx"));
        const CliRun run = run_cli({QStringLiteral("smart-fill"), form, output,
                                    QStringLiteral("--applicant"), applicant});
        QCOMPARE(run.code, code);
        QVERIFY(QString::fromUtf8(run.err).contains(error));
        QCOMPARE(DocumentFixture::digest(form), before);
        // When the output differs from the form, the command still prints a result naming the
        // missing resident, and no output file is created.
        if (!same_output) {
            QCOMPARE(QString::fromStdString(run.json()["result"]["message"].get<std::string>()),
                     QStringLiteral("未找到居民：无此人"));
            QVERIFY(!QFile::exists(output));
        }
    }

private:
    std::unique_ptr<DocumentFixture> m_fx;
};

QTEST_GUILESS_MAIN(TestSmartFillCli)
#include "tst_smart_fill_cli.moc"
