// helintong-cli cert templates | add | issue, run as a copy in a private program folder so that
// its template and output folders land there.
#include "cert_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>
#include <nlohmann/json.hpp>

namespace {
// Runs the command-line program's cert subcommands end to end. cert_cli copies the built
// executable into the fixture's private program folder, because templates and output are placed
// relative to the executable, then runs it against the fixture's data folder and collects the exit
// code and both output streams into a Run. The single test passes through the whole sequence: a
// refused upload, an accepted one, the template list, a successful issue, and the failures, whose
// exit codes and stderr messages are checked.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The copy is made only once per program folder; later calls reuse it because the existence check
// comes first.
Run cert_cli(const CertFixture& f, const QStringList& args) {
    const QString program = f.program.path() + "/helintong-cli";
    if (!QFile::exists(program) && !QFile::copy(built_program("helintong-cli"), program))
        qFatal("cannot copy helintong-cli");
    QProcess process;
    process.start(program, QStringList{"--data-dir", f.env.data_dir(), "cert"} + args);
    // A run that takes longer than 30 seconds aborts the whole test binary rather than hanging.
    if (!process.waitForFinished(30000)) qFatal("helintong-cli did not finish");
    // stdout is trimmed because it holds a JSON document or a bare output path that is compared
    // exactly; stderr is only searched.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
}
}  // namespace

class TestCertCli : public QObject {
    Q_OBJECT
private slots:
    void adds_lists_and_issues() {
        CertFixture f;
        CertFixture::add_resident({"张三", "110", "男", "1990-01-01", "138", "幸福路1号", "户主", "3", "李"});
        // A second resident whose name starts with the first one's, so that the later issue call
        // has to choose the exact match.
        CertFixture::add_resident({"张三丰", "220", "男", "", "", "", "", "", ""});

        // A .docx name holding plain text is refused with exit code 1 and a message on stderr
        // saying the file is not a valid Word document.
        Run run = cert_cli(f, {"add", f.write_file("假.docx", "text"), "假"});
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains("该文件不是有效的Word文档"));

        run = cert_cli(f, {"add", f.word_template(), "居住证明"});
        QCOMPARE(run.code, 0);
        const auto added = nlohmann::json::parse(run.out.toStdString());
        // An accepted template is copied into cert_templates under the program folder, and the
        // output JSON reports its six placeholder fields.
        QCOMPARE(QString::fromStdString(added["file_path"]),
                 f.program.path() + "/cert_templates/居住证明.docx");
        QCOMPARE(added["fields"].size(), size_t(6));

        run = cert_cli(f, {"templates"});
        const auto listed = nlohmann::json::parse(run.out.toStdString());
        QCOMPARE(QString::fromStdString(listed.at(0)["template_name"]), QString("居住证明"));

        // The exact name wins over the longer one that also contains it.
        run = cert_cli(f, {"issue", "居住证明", "张三"});
        QCOMPARE(run.code, 0);
        // The output name begins with the template name and the resident name; the remaining time
        // stamp is not checked here.
        QVERIFY(run.out.startsWith(f.program.path() + "/cert_output/居住证明_张三_"));
        const QJsonObject read = CertFixture::inspect(run.out);
        QCOMPARE(read["paragraphs"].toArray().at(1).toString(), QString("兹有居民张三，性别男"));
        // Certificates issued from the command line are recorded with the operator admin.
        QCOMPARE(stored("SELECT operator FROM cert_record"), QString("admin"));

        // An unknown template and an unmatched resident both exit with 1, while a missing resident
        // argument exits with 2.
        QCOMPARE(cert_cli(f, {"issue", "无此模板", "张三"}).code, 1);
        run = cert_cli(f, {"issue", "居住证明", "王"});
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains("未找到匹配的居民"));
        QCOMPARE(cert_cli(f, {"issue", "居住证明"}).code, 2);
    }
};

QTEST_GUILESS_MAIN(TestCertCli)
#include "tst_cert_cli.moc"
