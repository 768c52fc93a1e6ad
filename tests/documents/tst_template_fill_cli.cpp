// helintong-cli fill-template: what was filled and what was left empty, for a spreadsheet list
// and a Word form, and the refusals (output on the template, unknown register, other formats).
#include "template_fill_fixture.h"

#include "support/cli_run.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {
// Runs the command-line tool on the fixture's data directory with the fill-template command and
// the given arguments; the result carries the exit code, stderr and the JSON report.
CliRun fill_cli(const TemplateFillFixture& f, const QStringList& args) {
    return run_cli(QStringList{"--data-dir", f.env.data_dir(), "fill-template"} + args);
}

// get<std::string> throws a type error when the value is not a string, so a report field of the
// wrong type stops the test.
QString text(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.get<std::string>());
}

// Same conversion for each element of a JSON array, kept in order.
QStringList texts(const nlohmann::ordered_json& array) {
    QStringList out;
    for (const auto& v : array) out << QString::fromStdString(v.get<std::string>());
    return out;
}
}  // namespace

class TestTemplateFillCli : public QObject {
    Q_OBJECT
private slots:
    void sheet_report() {
        TemplateFillFixture f;
        const QString out = f.path(QStringLiteral("已填写.xlsx"));
        const CliRun run = fill_cli(f, {f.sheet_template(QStringLiteral("openpyxl")), out});
        QVERIFY2(run.code == 0, run.err.constData());
        const auto json = run.json();
        QCOMPARE(text(json["kind"]), QStringLiteral("excel"));
        QCOMPARE(text(json["register"]), QStringLiteral("居民管理 - 居民信息"));
        // The header sits on sheet row 3; three persons are filled and three non-data lines are
        // skipped.
        QCOMPARE(json["header_row"].get<int>(), 3);
        QCOMPARE(json["filled"].get<int>(), 3);
        QCOMPARE(texts(json["not_found"]), QStringList{QStringLiteral("王五")});
        QCOMPARE(json["skipped_rows"].get<int>(), 3);
        QCOMPARE(texts(json["unmatched_fields"]), (QStringList{"序号", "补贴金额", "备注"}));
        QCOMPARE(text(json["mapping"]["银行卡号"]), QStringLiteral("银行卡号"));
        // Row index 3 counts from 0, so it is sheet row 4, the first line under the header; column
        // 2 must hold the ID as its full 18-digit text.
        QCOMPARE(TemplateFillFixture::inspect_sheet(out)["sheets"][QStringLiteral("发放名单")].toArray()[3].toArray()[2].toString(),
                 QStringLiteral("110101199001011234"));
    }

    void word_report() {
        TemplateFillFixture f;
        const QString out = f.path(QStringLiteral("出.docx"));
        const CliRun run = fill_cli(f, {f.word_template(), out, "--register", "妇女管理"});
        QVERIFY2(run.code == 0, run.err.constData());
        const auto json = run.json();
        QCOMPARE(text(json["kind"]), QStringLiteral("word"));
        QCOMPARE(text(json["register"]), QStringLiteral("居民管理 - 居民信息"));  // the first module of the table
        QCOMPARE(json["persons_across"].get<int>(), 2);
        QCOMPARE(json["tables_down"].get<int>(), 1);
        QCOMPARE(json["tables_skipped"].get<int>(), 1);
        // Entries keep their order and their repeats.
        QCOMPARE(texts(json["not_found"]), (QStringList{"王五", "钱八", "王五", "联系电话"}));
        QCOMPARE(json["record_used"].get<bool>(), true);
        QCOMPARE(texts(json["placeholders_left"]), QStringList{QStringLiteral("未知字段")});
    }

    // Each row names an argument set, the expected exit code and a text stderr must contain: exit
    // code 1 for an output equal to the template and a missing template, 2 for an unknown
    // register, another format and too few arguments.
    void refusals_data() {
        QTest::addColumn<QString>("kind");  // which arguments
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("output is the template") << "same" << 1 << "不能与模板文件相同";
        QTest::newRow("unknown register") << "register" << 2 << "未知的数据模块: 无此模块";
        QTest::newRow("other format") << "csv" << 2 << "不支持的文件格式";
        QTest::newRow("missing template") << "missing" << 1 << "模板文件不存在";
        QTest::newRow("one argument") << "short" << 2 << "用法: fill-template";
    }
    void refusals() {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, error);
        TemplateFillFixture f;
        // The template's bytes are read first so the test can check afterwards that no refusal
        // changed them.
        const QString tpl = f.sheet_template(QStringLiteral("xlsxwriter"));
        QFile file(tpl);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QString out = f.path(QStringLiteral("出.xlsx"));
        QStringList args{tpl, out};
        if (kind == "same") args = {tpl, tpl};
        if (kind == "register") args << "--register" << "无此模块";
        // The csv case copies the workbook's bytes under a .csv name, so the refusal comes from
        // the extension, not from the content.
        if (kind == "csv") args = {f.path(QStringLiteral("名单.csv")), out};
        if (kind == "csv") QFile::copy(tpl, args.first());
        if (kind == "missing") args = {f.path(QStringLiteral("没有.xlsx")), out};
        // A single argument gives the usage error.
        if (kind == "short") args = {tpl};
        const CliRun run = fill_cli(f, args);
        QCOMPARE(run.code, code);
        QVERIFY2(QString::fromUtf8(run.err).contains(error), run.err.constData());
        // No refusal may create the output file, and the template's bytes must stay as they were.
        QVERIFY(!QFile::exists(out));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestTemplateFillCli)
#include "tst_template_fill_cli.moc"
