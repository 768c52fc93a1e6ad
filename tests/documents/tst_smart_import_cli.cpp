// helintong-cli smart-import, and the text the chat reads from an uploaded document.
#include "core/schema.h"
#include "documents/file_uploader.h"
#include "smart_import_fixture.h"
#include "support/cli_run.h"
#include "support/test_env.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs the smart-import command against a per-test data directory and checks the JSON it prints:
// the register guess, the column mapping, the validation and the import counts. It also checks
// that --dry-run stores nothing and that failures give exit code 1 with a message. The later tests
// call FileUploader::read_file directly. They cover the text it extracts per format, the note it
// puts in the text when a reader fails, its size and length limits, and old Word files. text_of
// turns a JSON string into a QString, and get<std::string> throws if the value is not a string.
QString text_of(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.get<std::string>());
}
}  // namespace

class TestSmartImportCli : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_env = std::make_unique<TestDataDir>();
        init_db();
    }
    void cleanup() { m_env.reset(); }

    void guesses_and_checks_without_writing();
    void imports_the_valid_rows();
    void refuses_what_it_cannot_read();

    void uploaded_text_data();
    void uploaded_text();
    void uploaded_text_limits();

private:
    // Every run names the test's data directory, so the command reads and writes that database
    // only.
    CliRun smart_import(const QStringList& args) {
        return run_cli(QStringList{"--data-dir", m_env->data_dir(), "smart-import"} + args);
    }
    // A file that cannot be written ends the whole run with qFatal rather than letting later
    // checks fail for an unrelated reason.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_files.filePath(name);
        if (!write_bytes(path, bytes)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    std::unique_ptr<TestDataDir> m_env;
    QTemporaryDir m_files;
};

// Three data rows: the 17-character number is an error, leaving 2 valid, and the repeated number
// is a warning showing its masked form. The mapping follows header order and shows each register
// label, which can differ from the header text.
void TestSmartImportCli::guesses_and_checks_without_writing() {
    const QString path = write("党员.csv",
                               "姓名,身份证号,入党时间\r\n张三,11010519491231002X,1975-07-01\r\n"
                               "短号,44030419850615123,\r\n李四,11010519491231002X,\r\n");
    const CliRun run = smart_import({path, "--dry-run"});
    QCOMPARE(run.code, 0);
    const auto out = run.json();
    QCOMPARE(out["rows"].get<int>(), 3);
    QCOMPARE(text_of(out["guess"]["module"]), QStringLiteral("党员管理"));
    QCOMPARE(out["guess"]["confidence"].get<int>(), 71);
    QCOMPARE(text_of(out["guess"]["reason"]),
             QStringLiteral("精确匹配2列，模糊匹配2列，关键词匹配['入党时间']"));
    QCOMPARE(QString::fromStdString(out["mapping"].dump()),
             QStringLiteral(R"([{"header":"姓名","column":"name","label":"姓名"},)"
                            R"({"header":"身份证号","column":"idcard","label":"身份证号"},)"
                            R"({"header":"入党时间","column":"join_date","label":"入党日期"}])"));
    const auto& validation = out["validation"];
    QCOMPARE(validation["valid"].get<int>(), 2);
    QCOMPARE(text_of(validation["errors"][0]), QStringLiteral("第3行：身份证号长度应为18位（当前17位）"));
    QCOMPARE(text_of(validation["warnings"][0]), QStringLiteral("第4行：身份证号重复：110105****002X"));
    // A dry run has no import section and leaves the table empty.
    QVERIFY(!out.contains("import"));
    QCOMPARE(stored("SELECT COUNT(*) FROM party_member"), QStringLiteral("0"));
}

// The same three kinds of row without --dry-run give 2 inserted and 0 failed. The rejected row is
// left out rather than counted as failed, and the 7-digit phone is only a warning.
void TestSmartImportCli::imports_the_valid_rows() {
    const QString path = write("居民.csv",
                               "姓名,身份证号,性别,联系电话\r\n张三,11010519491231002X,,13800000001\r\n"
                               "短号,44030419850615123,男,13800000002\r\n"
                               "李四,11010519491231002X,男,1380000\r\n");
    const CliRun run = smart_import({path});
    QCOMPARE(run.code, 0);
    const auto out = run.json();
    QCOMPARE(text_of(out["register"]), QStringLiteral("居民信息"));
    QCOMPARE(out["guess"]["confidence"].get<int>(), 94);
    QCOMPARE(out["import"]["inserted"].get<int>(), 2);
    QCOMPARE(out["import"]["failed"].get<int>(), 0);
    // The repeated number is imported twice; the gender left empty comes from the number.
    QCOMPARE(stored("SELECT group_concat(name || ':' || gender || ':' || birth_date, ',') "
                    "FROM (SELECT * FROM resident ORDER BY id)"),
             QStringLiteral("张三:女:1949-12-31,李四:男:1949-12-31"));

    // A named register instead of the guess.
    const CliRun named = smart_import({path, "--register", "党员管理", "--dry-run"});
    QCOMPARE(named.code, 0);
    QCOMPARE(text_of(named.json()["register"]), QStringLiteral("党员管理"));
}

// Each case exits with code 1 and a message on stderr. A failed guess still prints JSON whose
// module is null.
void TestSmartImportCli::refuses_what_it_cannot_read() {
    CliRun run = smart_import({write("空.csv", "姓名,身份证号\r\n")});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains("文件中没有数据行（至少需要表头+1行数据）"), run.err.constData());

    run = smart_import({write("其他.csv", "年度,备注说明\r\n2024,无\r\n"), "--dry-run"});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains("未识别到匹配模块"), run.err.constData());
    QVERIFY(run.json()["guess"]["module"].is_null());

    // a.csv is never written, yet the message names the unknown register.
    run = smart_import({m_files.filePath("a.csv"), "--register", "没有这个模块"});
    QCOMPARE(run.code, 1);
    QVERIFY(run.err.contains("未知模块"));
}

void TestSmartImportCli::uploaded_text_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fixture");  // a python-made file instead of the bytes
    QTest::addColumn<QString>("text");     // the text, or the start of a reader's note
    QTest::addColumn<QString>("error");

    QTest::newRow("text") << "须知.txt" << QByteArray("低保申请须知") << "" << "低保申请须知" << "";
    QTest::newRow("Word: paragraphs then table rows")
        << "须知.docx" << QByteArray() << "word_text" << "低保申请须知\n姓名 | 张三" << "";
    QTest::newRow("workbook") << "名单.xlsx" << QByteArray() << "xlsxwriter"
                              << "【工作表：名单】\n姓名 | 身份证号 | 入党时间 | 联系电话\n"
                                 "张三 | 11010519491231002X | 1975-07-01 | 13800000001\n"
                                 "李四 | 440304198506151237 | 2001-07-01 | 13800000002"
                              << "";
    // A reader failure is not an error: read_file returns a bracketed note as the text.
    QTest::newRow("unreadable PDF becomes its note")
        << "坏.pdf" << QByteArray("not a pdf") << "" << "【PDF读取失败：" << "";
    QTest::newRow("unreadable workbook becomes its note")
        << "坏.xlsx" << QByteArray("not a zip") << "" << "【XLSX读取失败：" << "";
    // Text made only of whitespace counts as empty.
    QTest::newRow("empty text") << "空.md" << QByteArray("  \n") << "" << ""
                                << "文件内容为空或无法提取文本";
    QTest::newRow("other format") << "照片.png" << QByteArray("png") << "" << ""
                                  << "不支持的文件格式：.png，支持txt/md/csv/pdf/doc/docx/xls/xlsx";
}

void TestSmartImportCli::uploaded_text() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString path = m_files.filePath(name);
    if (fixture.isEmpty()) {
        write(name, bytes);
    } else {
        QString why;
        QVERIFY2(write_smart_import_fixture(fixture, path, &why), qPrintable(why));
    }
    const UploadedText read = FileUploader::read_file(path);
    QCOMPARE(read.error, error);
    if (text.endsWith("："))  // a reader's note: its error text varies
        QVERIFY2(read.text.startsWith(text) && read.text.endsWith("】"), qPrintable(read.text));
    else
        QCOMPARE(read.text, text);
}

// The file is sized 11 MiB plus 5 bytes, and the error gives 11MB against the 10MB limit.
void TestSmartImportCli::uploaded_text_limits() {
    QCOMPARE(FileUploader::read_file(m_files.filePath("没有.txt")).error,
             QStringLiteral("文件不存在"));

    QFile big(m_files.filePath("大.txt"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(11 * 1024 * 1024 + 5));
    big.close();
    QCOMPARE(FileUploader::read_file(big.fileName()).error,
             QStringLiteral("文件过大（11MB），最大支持10MB"));

    // 9999 characters plus two gives 10001. The cut keeps the first 10000, which drops the last
    // character, and appends the truncation note.
    const QString long_text = QString(9999, QChar(u'字')) + QStringLiteral("末尾");
    const UploadedText cut = FileUploader::read_file(write("长.txt", long_text.toUtf8()));
    QCOMPARE(cut.text, long_text.left(10000) + QStringLiteral("\n...（文件内容过长，已截断）"));

    // An old Word file is read through its converted copy when LibreOffice is there;
    // otherwise the note says why.
    QString why;
    const QString docx = m_files.filePath("旧.docx");
    QVERIFY2(write_smart_import_fixture("word_text", docx, &why), qPrintable(why));
    const QString soffice = QStandardPaths::findExecutable("soffice");
    QString doc = m_files.filePath("旧.doc");
    // With soffice on the path, the docx is converted to a real .doc, waiting up to 120 seconds.
    // Without it, the docx bytes are copied under a .doc name so the reader fails. Both ways
    // read.ok() holds, because a failure becomes a note in the text rather than an error.
    if (!soffice.isEmpty()) {
        QProcess convert;
        convert.start(soffice, {"--headless", "--convert-to", "doc", "--outdir", m_files.path(),
                                docx});
        QVERIFY(convert.waitForFinished(120000));
        QVERIFY2(QFile::exists(doc), convert.readAllStandardError().constData());
    } else {
        QVERIFY(QFile::copy(docx, doc));
    }
    const UploadedText read = FileUploader::read_file(doc);
    QVERIFY(read.ok());
    if (soffice.isEmpty())
        QVERIFY2(read.text.startsWith("【DOC读取失败：") &&
                     read.text.endsWith("，请将文件转换为docx后上传】"),
                 qPrintable(read.text));
    else
        QVERIFY2(read.text.startsWith(QStringLiteral("低保申请须知\n")) &&
                     read.text.contains(QStringLiteral("张三")),
                 qPrintable(read.text));
}

QTEST_GUILESS_MAIN(TestSmartImportCli)
#include "tst_smart_import_cli.moc"
