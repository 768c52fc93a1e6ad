// PDF text through Poppler, and the read-table / read-text commands on real files.
#include "office/pdf_text.h"
#include "office/table_file.h"
#include "platform/doc_conversion.h"
#include "python_fixture.h"
#include "support/test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Outcome of one command-line run. The code starts at -1, and stdout stays raw bytes so the tests
// can compare the exact UTF-8 JSON or text, while stderr is decoded for message checks.
struct CliRun {
    int code = -1;
    QByteArray out;
    QString err;
};

// Starts the built helintong-cli with the given arguments, waits up to 30 s and gathers the exit
// code and both streams. The tests below expect 0 on success, 1 for a bad or missing file or an
// unknown sheet, and 2 when the file argument is absent.
CliRun run_cli(const QStringList& args) {
    QProcess process;
    process.start(built_program(QStringLiteral("helintong-cli")), args);
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

// Writes one PDF page per string, each drawn at the same point. An empty string gives a page with
// no text, which pdf_pages uses as its blank middle page.
void write_pdf(const QString& path, const QStringList& pages) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    painter.setFont(font);
    for (int i = 0; i < pages.size(); ++i) {
        // The writer already holds a first page, so a new page is started only before the second
        // and later strings; three strings give exactly three pages.
        if (i) writer.newPage();
        painter.drawText(QPointF(200, 800), pages.at(i));
    }
}

// A stand-in old Word file: the OLE signature is all the converters look at.
bool write_old_doc(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("\xD0\xCF\x11\xE0old word") > 0;
}

// A stand-in "soffice" in BIN: it finds --outdir and the input among its arguments and runs
// MAKE_DOCX, a shell line that writes "$out/$name.docx".
bool write_stand_in_office(const QString& bin, const QByteArray& make_docx) {
    // The script is named soffice and placed in the directory that the tests put on PATH, so the
    // converter's lookup finds it there instead of a real office.
    QFile script(bin + QStringLiteral("/soffice"));
    if (!script.open(QIODevice::WriteOnly)) return false;
    // The loop keeps the value after --outdir as out and the last other argument as the input;
    // name then drops the directory and the .doc ending, e.g. ".../旧文件.doc" gives "旧文件", so
    // MAKE_DOCX writes "$out/旧文件.docx".
    script.write(
        "#!/bin/sh\n"
        "while [ $# -gt 0 ]; do case $1 in --outdir) out=$2; shift;; *) last=$1;; esac; shift; "
        "done\n"
        "name=${last##*/}; name=${name%.doc}\n" +
        make_docx + "\n");
    script.close();
    // Without owner execute permission the script could not be run; a failure here is returned so
    // the caller's QVERIFY stops the test.
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace

// m_dir is one temporary directory shared by every slot; each slot uses its own file names in it.
class TestPdfAndCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void pdf_pages() {
        const QString path = m_dir.filePath("notice.pdf");
        write_pdf(path, {QStringLiteral("Subsidy notice page one"), QString(),
                         QStringLiteral("Page three")});
        QString error;
        const auto pages = pdf_page_texts(path, &error);
        QVERIFY2(pages, qPrintable(error));
        QCOMPARE(pages->size(), 3);
        QVERIFY2(pages->at(0).contains(QStringLiteral("Subsidy notice page one")),
                 qPrintable(pages->at(0)));
        QVERIFY(pages->at(1).trimmed().isEmpty());
        QVERIFY(pages->at(2).contains(QStringLiteral("Page three")));

        QFile fake(m_dir.filePath("fake.pdf"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("%PDF-1.4 broken");
        fake.close();
        // A file that starts like a PDF but holds nothing else must fail, with an error naming
        // PDF.
        QVERIFY(!pdf_page_texts(fake.fileName(), &error));
        QVERIFY(error.contains(QStringLiteral("PDF")));
        QVERIFY(!pdf_page_texts(m_dir.filePath("none.pdf"), &error));
    }

    // Old .doc files: without LibreOffice the caller is told it is not available; with it
    // (a stand-in script here) the converted copy is returned.
    void doc_conversion() {
        QTemporaryDir bin;
        const ScopedEnv path("PATH", bin.path().toUtf8());
        // A non-ASCII file name checks that the name survives into the converted copy's path.
        const QString doc = m_dir.filePath("旧文件.doc");
        QVERIFY(write_old_doc(doc));
        DocConversion result = convert_doc_to_docx(doc, m_dir.filePath("converted"));
        QVERIFY(!result.available);
        QVERIFY(!result.ok);
        QVERIFY(result.message.contains(QStringLiteral("LibreOffice")));

        QVERIFY(write_stand_in_office(bin.path(), "printf 'PK' > \"$out/$name.docx\""));
        result = convert_doc_to_docx(doc, m_dir.filePath("converted"));
        QVERIFY(result.available);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.docx_path, m_dir.filePath("converted/旧文件.docx"));
    }

    // A converter that hangs is ended with everything it started (LibreOffice's launcher starts
    // the office as its child), and the time-out is reported.
    void doc_conversion_time_out_ends_the_office() {
        QTemporaryDir bin;
        const ScopedEnv path("PATH", (bin.path() + ":/usr/bin:/bin").toUtf8());
        const QString pid_file = bin.filePath("office.pid");
        QFile script(bin.filePath("soffice"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script starts sleep as its own child, records that child's pid and waits, so the
        // sleep is a grandchild of the test; ending only the script would leave it running.
        script.write(QStringLiteral("#!/bin/sh\nsleep 60 &\necho $! > '%1'\nwait\n")
                         .arg(pid_file)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString doc = m_dir.filePath("挂起.doc");
        QVERIFY(write_old_doc(doc));
        // A 1500 ms limit, far below the 60 s sleep, forces the time-out path.
        const DocConversion result = convert_doc_to_docx(doc, m_dir.filePath("hung"), 1500);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("转换超时"));
        QFile pid_text(pid_file);
        QVERIFY(pid_text.open(QIODevice::ReadOnly));
        const QByteArray pid = pid_text.readAll().trimmed();
        // A pid in the file shows that the script really ran and started sleep before the
        // time-out.
        QVERIFY(!pid.isEmpty());
        // Gone, or a zombie waiting for its new parent: either way no longer running.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&pid] {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
                if (!stat.open(QIODevice::ReadOnly)) return true;
                const QByteArray fields = stat.readAll();
                // The state letter sits two characters after the last ')' in /proc stat, since the
                // command name in parentheses may itself hold ')'; e.g. "812 (sleep) Z 1 …" gives
                // "Z".
                return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
            }(),
            5000);
    }

    // The text of a .doc is that of its converted copy; without a converter the reader says so.
    void doc_text() {
        QTemporaryDir bin;
        // With only the empty bin on PATH, the first read has no converter and must fail.
        const ScopedEnv path("PATH", bin.path().toUtf8());
        const QString doc = m_dir.filePath("旧通知.doc");
        QVERIFY(write_old_doc(doc));
        QString error;
        QVERIFY(!read_text_file(doc, &error));
        QVERIFY2(error.contains(QStringLiteral("LibreOffice")), qPrintable(error));

        const QString docx = m_dir.filePath("converted_text.docx");
        PY_OK(run_python(QStringLiteral("import sys, docx\n"
                                        "d = docx.Document(); d.add_paragraph('通知')\n"
                                        "t = d.add_table(rows=1, cols=2); t.cell(0,0).text = '甲'; "
                                        "t.cell(0,1).text = '乙'\n"
                                        "d.save(sys.argv[1])\n"),
                         {docx}));
        QVERIFY(write_stand_in_office(bin.path(),
                                      "/bin/cp '" + docx.toUtf8() + "' \"$out/$name.docx\""));
        const auto text = read_text_file(doc, &error);
        QVERIFY2(text, qPrintable(error));
        // The paragraph comes first, then the table row with its cells joined by " | ".
        QCOMPARE(*text, QStringLiteral("通知\n甲 | 乙"));
    }

    void read_table_command() {
        const QString csv = m_dir.filePath("a.csv");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // CRLF line ends and a quoted field holding a comma; the expected JSON keeps "甲,乙" as one
        // cell.
        file.write("\xEF\xBB\xBF姓名,备注\r\n张三,\"甲,乙\"\r\n");
        file.close();
        CliRun run = run_cli({QStringLiteral("read-table"), csv});
        QCOMPARE(run.code, 0);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("[[\"姓名\", \"备注\"], [\"张三\", \"甲,乙\"]]\n"));

        const QString xlsx = m_dir.filePath("b.xlsx");
        const QString docx = m_dir.filePath("c.docx");
        PY_OK(run_python(
            QStringLiteral(
                "import sys, openpyxl, docx\n"
                "wb = openpyxl.Workbook(); ws = wb.active; ws.title = '甲'\n"
                "ws.append(['姓名', '身份证号']); ws.append(['张三', 110101199001011234])\n"
                "wb.create_sheet('乙')['A1'] = 0.1\n"
                "wb.save(sys.argv[1])\n"
                "d = docx.Document(); d.add_paragraph('说明')\n"
                "t = d.add_table(rows=2, cols=2); t.cell(0,0).text = ' 姓名 '; t.cell(1,0).text = "
                "'李四'\n"
                "d.save(sys.argv[2])\n"),
            {xlsx, docx}));
        run = run_cli({QStringLiteral("read-table"), xlsx});
        QCOMPARE(run.code, 0);
        // The 18-digit number is stored as a number, so it comes back in exponent form with the
        // digits past double precision gone.
        QCOMPARE(
            QString::fromUtf8(run.out),
            QStringLiteral("[[\"姓名\", \"身份证号\"], [\"张三\", \"1.101011990010112e+17\"]]\n"));
        run = run_cli(
            {QStringLiteral("read-table"), xlsx, QStringLiteral("--sheet"), QStringLiteral("乙")});
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("[[\"0.1\"]]\n"));
        run = run_cli({QStringLiteral("read-table"), docx});
        // Cell text is trimmed (" 姓名 " becomes "姓名") and empty table cells come back as "".
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("[[\"姓名\", \"\"], [\"李四\", \"\"]]\n"));

        // An old .xls: values by the same rules, and a note on the formula cells left empty.
        const QString xls = m_dir.filePath("old.xls");
        PY_OK(run_python_script("xls_fixture.py", {xls}));
        run = run_cli({QStringLiteral("read-table"), xls});
        QCOMPARE(run.code, 0);
        // Only the start is checked; the fixture's rows go on past the first two.
        QVERIFY(
            run.out.startsWith("[[\"姓名\", \"数\", \"日期\", \"公式\"], [\"张三\", \"42\", "
                               "\"2024-01-02 03:04:05\"]"));
        // The note on formula cells goes to stderr, so stdout stays plain JSON.
        QVERIFY2(run.err.contains(QStringLiteral("提示: 工作表中有 2 个公式单元格（如 D2）")),
                 qPrintable(run.err));

        run = run_cli({QStringLiteral("read-table"), m_dir.filePath("none.xlsx")});
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains(QStringLiteral("文件不存在")));
        run = run_cli(
            {QStringLiteral("read-table"), xlsx, QStringLiteral("--sheet"), QStringLiteral("丙")});
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains(QStringLiteral("丙")));
        run = run_cli({QStringLiteral("read-table")});
        // No file argument gives exit code 2, set apart from the code 1 of a file that cannot be
        // read.
        QCOMPARE(run.code, 2);

        run = run_cli({QStringLiteral("read-text"), xlsx});
        QCOMPARE(run.code, 0);
        // read-text puts each sheet under a header line with its name and joins a row's cells with
        // " | ".
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("【工作表：甲】\n姓名 | 身份证号\n张三 | "
                                "1.101011990010112e+17\n【工作表：乙】\n0.1\n"));
        run = run_cli({QStringLiteral("read-text"), docx});
        // Empty cells are left out of a row here, so each row of the two-column table prints just
        // its one filled cell.
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("说明\n姓名\n李四\n"));
        const QString pdf = m_dir.filePath("p.pdf");
        write_pdf(pdf, {QStringLiteral("Hello village")});
        run = run_cli({QStringLiteral("read-text"), pdf});
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains("Hello village"));
        // A file type the reader does not handle exits with 1.
        run = run_cli({QStringLiteral("read-text"), m_dir.filePath("x.exe")});
        QCOMPARE(run.code, 1);
    }
};

// QTEST_MAIN, not the GUI-less form, because QPainter on a QPdfWriter needs a GUI application for
// fonts.
QTEST_MAIN(TestPdfAndCli)
#include "tst_pdf_and_cli.moc"
