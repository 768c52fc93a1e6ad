// Certificates asked for in the chat: the template and the resident found in the question, the
// Word file filled (read back with python-docx) and recorded, and the messages when something
// is missing.
#include "assistant/local_query_engine.h"
#include "core/schema.h"
#include "office/python_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace assistant;

namespace {
// Placeholders whole, split over runs with other formatting, and inside a table cell.
const char* const MAKE_TEMPLATE = R"(
import sys
from docx import Document
d = Document()
d.add_paragraph("证  明")
p = d.add_paragraph()
p.add_run("兹有居民{{")
p.add_run("姓").bold = True
p.add_run("名}}，身份证号{{身份证号}}，住址{{地址}}，{{开具单位}}。")
t = d.add_table(rows=1, cols=2)
t.cell(0, 0).text = "户主"
t.cell(0, 1).text = "{{户主}}"
d.add_paragraph("{{日期}}")
d.save(sys.argv[1])
)";
// Prints each paragraph's text, then each table row with its cells joined by "|", one per line, so
// the test can compare the lines as a list.
const char* const READ_BACK = R"(
import sys
from docx import Document
d = Document(sys.argv[1])
lines = [p.text for p in d.paragraphs]
for t in d.tables:
    for row in t.rows:
        lines.append("|".join(c.text for c in row.cells))
sys.stdout.write("\n".join(lines))
)";

// Members are built in declaration order: the data directory first, then the fixed clock, then an
// engine on that directory's database. The clock's time is what ends up in output file names and
// in the filled date field.
struct Office {
    TestDataDir env;
    TestClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30))};
    LocalQueryEngine engine{env.db_path()};
    QString template_path;

    // Seeds three residents: two whose names share a prefix and one whose name holds a slash. It
    // also seeds one household, builds the Word template with Python beside the database, and
    // registers that template.
    Office() {
        init_db();
        exec_sql(env.db_path(),
                 QStringLiteral(
                     "INSERT INTO resident (name, idcard, gender, house_no) VALUES "
                     "('张三', '110101199001011234', '男', '3号'), ('张三丰', '9', '男', '9号'),"
                     "('李/四', '220', '女', '');"
                     "INSERT INTO household (head_name, house_no) VALUES ('张三', '3号');"));
        template_path = QFileInfo(env.db_path()).absolutePath() + QStringLiteral("/居住证明.docx");
        const PythonRun made = run_python(QString::fromUtf8(MAKE_TEMPLATE), {template_path});
        QVERIFY2(made.ok, qPrintable(made.error));
        add_template(QStringLiteral("居住证明"), template_path);
    }
    // The name and path are put into the SQL with arg(), and fields is a JSON list holding one
    // variable name.
    void add_template(const QString& name, const QString& path) {
        exec_sql(env.db_path(),
                 QStringLiteral("INSERT INTO cert_template (template_name, file_path, fields) "
                                "VALUES ('%1', '%2', '[\"姓名\"]')")
                     .arg(name, path));
    }
};
}  // namespace

// Each test builds its own Office, so templates, residents and output files never carry over
// between functions.
class TstCertificateRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void certificate_is_filled_and_recorded() {
        Office office;
        // The sys_log count is taken before the query and compared afterwards: making a
        // certificate adds no sys_log row.
        const QString logged = stored("SELECT COUNT(*) FROM sys_log");
        const QueryResult result = office.engine.query(QStringLiteral("给张三开一个居住证明"));
        QCOMPARE(result.intent, QStringLiteral("certificate"));
        QCOMPARE(result.title, QStringLiteral("证明生成：居住证明"));
        QCOMPARE(result.message, QStringLiteral("已为张三生成居住证明"));
        QVERIFY(result.certificate && result.certificate->output_path);
        // The longest resident name in the question; 张三丰 is not in it.
        QCOMPARE(result.certificate->person_name, QStringLiteral("张三"));
        const QString path = *result.certificate->output_path;
        // The output goes to cert_output beside the database, named template_person_timestamp from
        // the fixed clock.
        QCOMPARE(path, QFileInfo(office.env.db_path()).absolutePath() +
                           QStringLiteral("/cert_output/居住证明_张三_20260305_102030.docx"));
        const PythonRun read = run_python(QString::fromUtf8(READ_BACK), {path});
        QVERIFY2(read.ok, qPrintable(read.error));
        // The placeholder split over a plain and a bold run is filled, and the table cell gets the
        // household head. {{开具单位}} stays as written because nothing supplies it, and {{日期}}
        // becomes the clock's date in 年月日 form.
        QCOMPARE(QString::fromUtf8(read.out).split(QLatin1Char('\n')),
                 (QStringList{"证  明", "兹有居民张三，身份证号110101199001011234，住址3号，{{开具单位}}。",
                              "2026年03月05日", "户主|张三"}));
        QCOMPARE(stored("SELECT operator FROM cert_record"), QStringLiteral("知禾AI"));
        QCOMPARE(stored("SELECT resident_name || '/' || id_card || '/' || output_path FROM cert_record"),
                 QStringLiteral("张三/110101199001011234/") + path);
        // The stored JSON begins with the person's name under both "姓名" and "名字", written with ",
        // " and ": " separators.
        QVERIFY(stored("SELECT data_json FROM cert_record")
                    .startsWith(QStringLiteral("{\"姓名\": \"张三\", \"名字\": \"张三\"")));
        // Compared as text, so the count must be unchanged.
        QCOMPARE(stored("SELECT COUNT(*) FROM sys_log"), logged);
    }

    // Every case is still answered with the certificate intent, but no file is written. The
    // message prefix and the no_template flag tell the cases apart.
    void requests() {
        QFETCH(QString, question);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(bool, no_template);
        Office office;
        // %1 in setup is replaced by the template's path before the SQL runs.
        if (!setup.isEmpty()) exec_sql(office.env.db_path(), setup.arg(office.template_path));
        const QueryResult result = office.engine.query(question);
        QCOMPARE(result.intent, QStringLiteral("certificate"));
        QVERIFY(result.certificate);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        QCOMPARE(result.certificate->no_template, no_template);
        QVERIFY(!result.certificate->output_path);
    }
    void requests_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("no_template");
        // no_template is true both when no resident in the question matches and when no template
        // name matches.
        QTest::newRow("no resident named") << QStringLiteral("给钱七开个居住证明") << QString()
                                           << QStringLiteral("已识别为开具证明请求") << true;
        QTest::newRow("no template named") << QStringLiteral("给张三开个收入证明") << QString()
                                           << QStringLiteral("已识别为开具证明请求") << true;
        // The stored path no longer points at a file, so the message names the missing file.
        QTest::newRow("template file gone")
            << QStringLiteral("给张三开个居住证明")
            << QStringLiteral("UPDATE cert_template SET file_path = '%1.gone'")
            << QStringLiteral("模板文件不存在：") << false;
        // The path is pointed at a file named village.db in the same folder. The file exists but
        // is not a Word document, so reading it fails.
        QTest::newRow("not a Word file")
            << QStringLiteral("给张三开个居住证明")
            << QStringLiteral("UPDATE cert_template SET file_path = replace('%1', '居住证明.docx', "
                              "'village.db');")
            << QStringLiteral("模板文件读取失败：") << false;
    }

    // A template called just "证明" matches every request; a slash in a name stays inside the
    // output folder.
    void bare_template_name_and_slashes() {
        // Only the template named "证明" is left. It is chosen for a 收入证明 request, for which no
        // template of that name exists.
        Office office;
        exec_sql(office.env.db_path(), QStringLiteral("DELETE FROM cert_template"));
        office.add_template(QStringLiteral("证明"), office.template_path);
        const QueryResult result = office.engine.query(QStringLiteral("帮李/四开个收入证明"));
        QVERIFY(result.certificate && result.certificate->output_path);
        // The slash in the resident's name becomes "_" in the file name, so the file is written
        // inside the output folder.
        QCOMPARE(QFileInfo(*result.certificate->output_path).fileName(),
                 QStringLiteral("证明_李_四_20260305_102030.docx"));
        QVERIFY(QFileInfo::exists(*result.certificate->output_path));
    }

    // The second template's fields are comma-separated text, not JSON. They are split, trimmed,
    // and empty parts dropped: "姓名, 性别,,日期" gives three variables. The later insert is listed
    // first.
    void templates_newest_first_with_their_variables() {
        Office office;
        exec_sql(office.env.db_path(), QStringLiteral(
            "INSERT INTO cert_template (template_name, file_path, fields) VALUES "
            "('旧式', 'x.docx', '姓名, 性别,,日期');"));
        const QList<CertTemplateInfo> templates = office.engine.get_cert_templates();
        QCOMPARE(templates.size(), 2);
        QCOMPARE(templates.first().name, QStringLiteral("旧式"));
        QCOMPARE(templates.first().variables, (QStringList{"姓名", "性别", "日期"}));
        QCOMPARE(templates.last().variables, QStringList{"姓名"});
    }
};

QTEST_GUILESS_MAIN(TstCertificateRequests)
#include "tst_certificate_requests.moc"
