// Certificates without a screen: template files (checks, copies, the scan), the stored fields,
// the sample template, the values taken from a resident, issuing (file, record, log) for the page
// and for the assistant, and the record list. Issued files are read back with python-docx.
#include "cert_fixture.h"

#include "certificates/cert_files.h"
#include "certificates/cert_issue.h"
#include "certificates/cert_records.h"
#include "certificates/cert_templates.h"
#include "certificates/cert_values.h"
#include "core/database.h"
#include "office/docx_document.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// Tests the certificate code without a window: how template files are checked, copied and scanned;
// how a template's stored field list is parsed; the bundled sample; how values are taken from a
// resident; issuing from the page and from the assistant; and the record list. Each test builds
// its own CertFixture, so folders and database start empty. stored_template goes through the same
// copy-then-register path the page uses and hands back the stored CertTemplate that issuing needs.
// TestClock pins the current time to ISSUE_TIME, which is why output names, record times and the
// filled date can be compared exactly. Issued files are read back with python-docx through
// CertFixture::inspect.
const QDateTime ISSUE_TIME(QDate(2026, 12, 14), QTime(9, 30, 5));

// Flattens a JSON array into strings so a whole document's paragraphs can be compared in one
// QCOMPARE; a non-string entry becomes an empty string.
QStringList texts(const QJsonArray& array) {
    QStringList out;
    for (const QJsonValue& v : array) out << v.toString();
    return out;
}

// A failed copy aborts the test run with the copy's error text. The lookup is dereferenced right
// away because the row was just inserted with that id.
CertTemplate stored_template(const CertFixture& f, const QString& name = QStringLiteral("居住证明")) {
    const TemplateCopy copy = copy_template_file(f.word_template(), false);
    if (copy.path.isEmpty()) qFatal("%s", qPrintable(copy.error.text));
    auto conn = open_db();
    const qint64 id = add_cert_template(*conn, name, copy.path, copy.fields, QStringLiteral("admin"));
    return *get_cert_template(*conn, id);
}

// One value per placeholder of the fixture template. The order matters, because records keep it
// and data_json is written in it.
const CertValues FILLED = {{"姓名", "张三"},         {"性别", "男"},
                           {"地址", "幸福路1号"},    {"开具单位", "禾村村委会"},
                           {"日期", "2026年12月14日"}, {"身份证号", "110101199001011234"}};
}  // namespace

class TestCertCore : public QObject {
    Q_OBJECT
private slots:
    void stored_fields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        // Text that parses as a JSON array is taken as the list; otherwise it is split on commas,
        // each item trimmed and empty items dropped, so " 姓名, 性别 ,,日期" gives three fields.
        QTest::newRow("JSON list") << R"(["姓名", "身份证号"])" << QStringList{"姓名", "身份证号"};
        QTest::newRow("comma text") << " 姓名, 性别 ,,日期" << QStringList{"姓名", "性别", "日期"};
        QTest::newRow("empty list") << "[]" << QStringList{};
        QTest::newRow("nothing") << "" << QStringList{};
        // Valid JSON that is not an array gives an empty list rather than being split on commas.
        QTest::newRow("JSON that is no list") << R"({"a": 1})" << QStringList{};
    }
    void stored_fields() {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QCOMPARE(parse_cert_fields(text), fields);
    }

    // Refused files are refused before anything lands in cert_templates.
    void upload_checks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        // The extension is checked before the content, so a .doc name is refused even with a ZIP
        // signature.
        QTest::newRow("not .docx") << "证明.doc" << QByteArray("PK\x03\x04", 4) << "格式错误";
        // 4 signature bytes plus 10485760 filler bytes is 4 bytes over the 10 MiB limit.
        QTest::newRow("over 10 MB") << "大.docx"
                                    << QByteArray("PK\x03\x04", 4) + QByteArray(10485760, 'x')
                                    << "文件过大";
        QTest::newRow("no ZIP signature") << "假.docx" << QByteArray("{\\rtf1 证明}") << "文件无效";
        QTest::newRow("empty file") << "空.docx" << QByteArray() << "文件无效";
        // 4 plus 10485756 bytes is exactly 10485760 and is still accepted, and the upper-case
        // extension passes too; an empty title means no error.
        QTest::newRow("exactly 10 MB, upper-case ending")
            << "整.DOCX" << QByteArray("PK\x03\x04", 4) + QByteArray(10485756, 'x') << "";
    }
    void upload_checks() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        CertFixture f;
        QCOMPARE(check_template_file(f.write_file(name, bytes)).title, title);
        // Checking never copies, so the templates folder stays empty for refused and accepted
        // files alike.
        QCOMPARE(QDir(cert_templates_dir()).entryList(QDir::Files), QStringList());
    }

    // A ZIP that is no Word document, or a document without placeholders, leaves no copy.
    void unusable_copies_are_removed_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("ZIP but not Word") << "读取失败";
        QTest::newRow("Word without placeholders") << "无变量";
    }
    void unusable_copies_are_removed() {
        QFETCH(QString, title);
        CertFixture f;
        const QString path = f.outside.filePath("x.docx");
        QString error;
        if (title == QStringLiteral("读取失败")) {
            PY_OK(run_python("import zipfile,sys\nzipfile.ZipFile(sys.argv[1],'w').writestr('a.txt','x')",
                             {path}));
        } else {
            DocxBuilder builder;
            builder.add_paragraph(QStringLiteral("没有变量"));
            QVERIFY(builder.save(path, &error));
        }
        // Both files pass the cheap check because they start with a ZIP signature; only
        // copy_template_file, which opens the document, finds the problem.
        QCOMPARE(check_template_file(path).title, QString());
        const TemplateCopy copy = copy_template_file(path, false);
        // The failing copy is deleted again, so the path is empty and the folder holds nothing.
        QCOMPARE(copy.error.title, title);
        QVERIFY(copy.path.isEmpty());
        QCOMPARE(QDir(cert_templates_dir()).entryList(QDir::Files), QStringList());
    }

    // Scan order: body paragraphs, then table cells; split runs, blanks and repeats; the header
    // is not part of a certificate's variables. A second upload of one name keeps both copies.
    void copies_and_scans_templates() {
        CertFixture f;
        const TestClock clock(ISSUE_TIME);
        const QString source = f.word_template();
        const TemplateCopy first = copy_template_file(source, false);
        // Body paragraphs are scanned before table cells, so the ID number, which sits only in the
        // table, comes last; a repeated name is listed once, and the header placeholder is not
        // listed at all.
        QCOMPARE(first.fields,
                 (QStringList{"姓名", "性别", "地址", "开具单位", "日期", "身份证号"}));
        QCOMPARE(first.path, cert_templates_dir() + "/居住证明.docx");
        const QString stamp = QString::number(ISSUE_TIME.toSecsSinceEpoch());
        const TemplateCopy second = copy_template_file(source, false);
        // When the plain name is taken, the copy is named with the pinned clock's seconds since
        // the epoch.
        QCOMPARE(second.path, cert_templates_dir() + "/居住证明_" + stamp + ".docx");
        const TemplateCopy third = copy_template_file(source, true);
        // The third copy, made with the second argument true, finds the stamped name taken as well
        // and gets a further _2.
        QCOMPARE(third.path, cert_templates_dir() + "/居住证明_" + stamp + "_2.docx");
        QCOMPARE(QDir(cert_templates_dir()).entryList(QDir::Files).size(), 3);
    }

    void templates_are_stored_newest_first_and_deleted_with_their_file() {
        CertFixture f;
        const CertTemplate older = stored_template(f, "居住证明");
        const CertTemplate newer = stored_template(f, "收入证明");
        auto conn = open_db();
        // Field lists are stored as JSON text with ", " between items.
        QCOMPARE(stored("SELECT fields FROM cert_template WHERE id=?", {older.id}),
                 R"(["姓名", "性别", "地址", "开具单位", "日期", "身份证号"])");
        QList<CertTemplate> all = list_cert_templates(*conn);
        QCOMPARE(all.size(), 2);
        // Templates are listed newest first, so the second one stored comes first.
        QCOMPARE(all.at(0).template_name, QString("收入证明"));
        update_cert_template(*conn, older.id, "户籍证明", older.file_path, {"姓名"});
        QCOMPARE(get_cert_template(*conn, older.id)->fields, QStringList{"姓名"});

        const CertIssueResult issued = issue_certificate(newer, FILLED, "admin");
        // Deleting a template removes its copied file but leaves the other template's file, the
        // certificate already issued from it and that certificate's record.
        QVERIFY(delete_cert_template(*conn, newer.id));
        QVERIFY(!QFile::exists(newer.file_path));
        QVERIFY(QFile::exists(older.file_path));
        QVERIFY(QFile::exists(issued.output_path));  // issued certificates stay
        QCOMPARE(list_cert_records(*conn, {}).size(), 1);
        // A second delete of the same id finds no row and returns false.
        QVERIFY(!delete_cert_template(*conn, newer.id));
    }

    void sample_template() {
        CertFixture f;
        const SampleTemplate sample = ensure_sample_template();
        QVERIFY2(sample.error.isEmpty(), qPrintable(sample.error));
        // With nothing shipped beside the program, the sample is written into the templates
        // folder, and its scan order differs from the fixture template's.
        QCOMPARE(sample.path, cert_templates_dir() + "/证明模板示例.docx");
        DocxDocument doc;
        QString error;
        QVERIFY(doc.open(sample.path, &error));
        QCOMPARE(scan_placeholders(doc),
                 (QStringList{"姓名", "性别", "身份证号", "地址", "开具单位", "日期"}));
        const QJsonObject read = CertFixture::inspect(sample.path);
        QCOMPARE(read["paragraphs"].toArray().at(0).toString(), QString("证  明"));
        // The sample's title paragraph is checked word for word, and its first run must be bold.
        QVERIFY(read["runs"].toArray().at(0).toArray().at(0).toObject()["bold"].toBool());

        // A sample shipped beside the program replaces the written one.
        QVERIFY(QFile::copy(f.word_template(), f.program.path() + "/证明模板示例.docx"));
        // A sample file beside the program replaces the written one at the same path, so the scan
        // now finds the fixture template's placeholders.
        QCOMPARE(ensure_sample_template().path, sample.path);
        QVERIFY(doc.open(sample.path, &error));
        QVERIFY(scan_placeholders(doc).contains("开具单位"));
        QCOMPARE(scan_placeholders(doc).size(), 6);
        QCOMPARE(doc.paragraphs().at(1), QString("兹有居民{{姓名}}，性别{{性别}}"));
    }

    // An installed program cannot write its own folder: templates and output go to the data
    // folder instead.
    void read_only_program_folder_uses_the_data_folder() {
        CertFixture f;
        // ReadOnlyProgramDir makes the program folder unwritable, so both folders move under the
        // data folder and the sample can still be written.
        const ReadOnlyProgramDir read_only(f.program.path(), f.env);
        QCOMPARE(cert_templates_dir(), f.env.data_dir() + "/cert_templates");
        QCOMPARE(cert_output_dir(), f.env.data_dir() + "/cert_output");
        QVERIFY(!ensure_sample_template().path.isEmpty());
    }

    // The issued file, read by python-docx: split runs, the table, repeated names and the
    // placeholder with blanks are all filled; the header is left alone.
    void issues_a_certificate() {
        CertFixture f;
        const TestClock clock(ISSUE_TIME);
        const CertTemplate tmpl = stored_template(f);
        const CertIssueResult result = issue_certificate(tmpl, FILLED, "clerk");
        QVERIFY(result.failure.empty());
        QVERIFY(result.warning.empty());
        // The output name is template, resident and the pinned time as date_time, joined with
        // underscores.
        QCOMPARE(result.output_path, cert_output_dir() + "/居住证明_张三_20261214_093005.docx");

        const QJsonObject read = CertFixture::inspect(result.output_path);
        QCOMPARE(texts(read["paragraphs"].toArray()),
                 (QStringList{"证  明", "兹有居民张三，性别男", "住址幸福路1号，再写一次张三。",
                              "禾村村委会", "2026年12月14日"}));
        const QJsonArray cells = read["cells"].toArray().at(0).toArray();
        QCOMPARE(texts(cells.at(0).toArray()), (QStringList{"姓名", "张三"}));
        QCOMPARE(texts(cells.at(1).toArray()), (QStringList{"身份证号", "110101199001011234"}));
        // The header keeps its placeholder untouched.
        QCOMPARE(read["header"].toString(), QString("{{页眉}}"));
        // The value takes the format of the run where its placeholder began; no text is lost.
        const QJsonArray runs = read["runs"].toArray().at(1).toArray();
        // The placeholder began in a plain run, so that run now holds the literal prefix and the
        // value together and stays not bold.
        QCOMPARE(runs.at(0).toObject()["text"].toString(), QString("兹有居民张三"));
        QVERIFY(!runs.at(0).toObject()["bold"].toBool());

        auto conn = open_db();
        const CertRecord record = *get_cert_record(*conn, result.record_id);
        QCOMPARE(record.template_id, tmpl.id);
        QCOMPARE(record.template_name, QString("居住证明"));
        QCOMPARE(record.resident_name, QString("张三"));
        QCOMPARE(record.id_card, QString("110101199001011234"));
        QCOMPARE(record.values, FILLED);
        QCOMPARE(record.operator_name, QString("clerk"));
        // create_time is the pinned clock in "yyyy-MM-dd HH:mm:ss" form.
        QCOMPARE(record.create_time, QString("2026-12-14 09:30:05"));
        // data_json keeps FILLED's order and writes non-ASCII text as is, with ", " and ": " as
        // separators.
        QCOMPARE(stored("SELECT data_json FROM cert_record"),
                 QString(R"({"姓名": "张三", "性别": "男", "地址": "幸福路1号", "开具单位": "禾村村委会", )"
                         R"("日期": "2026年12月14日", "身份证号": "110101199001011234"})"));
        // Issuing from the page also writes one log row naming the template and the resident.
        QCOMPARE(stored("SELECT op_desc FROM sys_log WHERE op_type='开具证明'"),
                 QString("开具：居住证明（张三）"));

        // The same second again: a second file, never the first one overwritten.
        const CertIssueResult again = issue_certificate(tmpl, FILLED, "clerk");
        // A name already taken within the same second gets _2, so the earlier file is kept.
        QCOMPARE(again.output_path, cert_output_dir() + "/居住证明_张三_20261214_093005_2.docx");
    }

    void file_names_data() {
        QTest::addColumn<QString>("template_name");
        QTest::addColumn<QString>("resident");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "居住证明" << "张三" << "居住证明_张三_20261214_093005.docx";
        // An empty resident name is replaced by a fixed word, so the name never contains two
        // underscores in a row.
        QTest::newRow("no resident") << "居住证明" << "" << "居住证明_未命名_20261214_093005.docx";
        QTest::newRow("slashes in the name") << "居住证明" << "张/三\\丰"
                                             << "居住证明_张_三_丰_20261214_093005.docx";
        QTest::newRow("a template name that would leave the folder")
            << "../证明" << "李四" << ".._证明_李四_20261214_093005.docx";
        // Each of : * ? < > | and the double quote becomes one underscore, so the three trailing
        // characters plus the separator give four underscores.
        QTest::newRow("characters Windows refuses") << "证明:*?" << "a<b>|\"" 
                                                    << "证明____a_b____20261214_093005.docx";
    }
    void file_names() {
        QFETCH(QString, template_name);
        QFETCH(QString, resident);
        QFETCH(QString, file);
        QCOMPARE(certificate_file_name(template_name, resident, ISSUE_TIME), file);
    }

    void subject_of_filled_values() {
        // Entries are tried in order and empty values are skipped, so the first filled name-like
        // entry wins over a later exact name key.
        QCOMPARE(cert_subject_of({{"户主姓名", ""}, {"名字", "王五"}, {"证号", "A1"}, {"姓名", "张三"}}).name,
                 QString("王五"));
        const CertSubject nobody = cert_subject_of({{"开具单位", "村委会"}});
        QVERIFY(nobody.name.isEmpty() && nobody.id_card.isEmpty());
        // A key that contains the word for ID card is enough to supply the id_card.
        QCOMPARE(cert_subject_of({{"身份证", "B2"}}).id_card, QString("B2"));
    }

    // A template deleted behind the page's back, or replaced by something that is not Word.
    void broken_template_files() {
        CertFixture f;
        CertTemplate tmpl = stored_template(f);
        QVERIFY(QFile::remove(tmpl.file_path));
        CertIssueResult result = issue_certificate(tmpl, FILLED, "admin");
        // A missing template file gives the page a titled error and no output path.
        QCOMPARE(result.failure.title, QString("错误"));
        QCOMPARE(result.failure.text, QString("模板文件读取失败，请确认文件存在且未损坏"));
        QVERIFY(result.output_path.isEmpty());
        CertFixture::add_resident({"张三", "110", "男", "", "", "", "", "", ""});
        // The assistant path reports the missing file differently: no output path, and a message
        // that ends with the template's path.
        ChatCertificate chat = issue_chat_certificate(tmpl, "张三");
        QVERIFY(!chat.output_path);
        QCOMPARE(chat.message, "模板文件不存在：" + tmpl.file_path);

        QFile text(tmpl.file_path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a zip");
        text.close();
        // A file that exists but is not a ZIP fails in both paths.
        QCOMPARE(issue_certificate(tmpl, FILLED, "admin").failure.title, QString("错误"));
        chat = issue_chat_certificate(tmpl, "张三");
        QVERIFY(chat.message.startsWith("模板文件读取失败："));
        // Neither failure leaves a record or a half-written file behind.
        QCOMPARE(stored("SELECT COUNT(*) FROM cert_record"), QString("0"));
        QVERIFY(QDir(cert_output_dir()).entryList(QDir::Files).isEmpty());
    }

    void fills_inputs_from_a_resident_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::newRow("name") << "姓名" << "张三";
        // A variable matches a resident key when either contains the other, so a longer variable
        // still finds the name and a shorter one finds the phone.
        QTest::newRow("contains a key") << "户主姓名" << "张三";
        QTest::newRow("contained in a key") << "电话" << "13800000000";
        QTest::newRow("short ID key") << "证号" << "110101199001011234";
        QTest::newRow("house number as address") << "家庭地址" << "幸福路1号";
        // The family size is returned as the stored text.
        QTest::newRow("family size as text") << "家庭人数" << "4";
        QTest::newRow("birth date") << "出生日期" << "1990-01-01";
        // The bare date variable is filled with today's date in year-month-day characters, not
        // with the birth date that a longer variable picks up.
        QTest::newRow("the date is today, not the birth date") << "日期" << "2026年12月14日";
        QTest::newRow("year") << "年份" << "2026";
        // A variable with no matching key is left empty for the clerk to fill in.
        QTest::newRow("no key") << "开具单位" << "";
    }
    void fills_inputs_from_a_resident() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        const CertResident resident{"张三", "110101199001011234", "男", "1990-01-01", "13800000000",
                                    "幸福路1号", "户主", "4", "李网格"};
        QCOMPARE(resident_value_for(variable, resident, ISSUE_TIME.date()), value);
    }

    // % and _ in a search are the characters themselves.
    void finds_residents_by_name_literally() {
        CertFixture f;
        CertFixture::add_resident({"张三", "1", "男", "", "", "", "", "", ""});
        CertFixture::add_resident({"张三丰", "2", "男", "", "", "", "", "", ""});
        CertFixture::add_resident({"王_五%", "3", "女", "", "", "", "", "", ""});
        auto conn = open_db();
        // A search is a substring match, so the resident whose name contains the searched name is
        // found too.
        QCOMPARE(find_cert_residents(*conn, "张三").size(), 2);
        // The % and _ are matched literally, so each finds only the resident whose name holds that
        // character.
        QCOMPARE(find_cert_residents(*conn, "%").size(), 1);
        QCOMPARE(find_cert_residents(*conn, "_").at(0).idcard, QString("3"));
        // The search text is bound as a value, so quote-and-comment text matches no one.
        QCOMPARE(find_cert_residents(*conn, "' OR 1=1 --").size(), 0);
    }

    // The assistant's certificate: the resident's values, the household's head, today, the data
    // folder's cert_output, a record by 知禾AI and no log row.
    void issues_for_the_assistant() {
        CertFixture f;
        const TestClock clock(ISSUE_TIME);
        const CertTemplate tmpl = stored_template(f);
        // The slash in the name is kept in the document text but replaced in the output file name.
        CertFixture::add_resident({"李/四", "220", "女", "", "", "8号", "", "", ""});
        // The household row with the same house number supplies the household head recorded with
        // the certificate.
        exec_sql(DB_NAME(), "INSERT INTO household (head_name, house_no) VALUES ('李大', '8号')");
        const ChatCertificate chat = issue_chat_certificate(tmpl, "李/四");
        QCOMPARE(chat.message, QString("已为李/四生成居住证明"));
        QCOMPARE(*chat.output_path,
                 f.env.data_dir() + "/cert_output/居住证明_李_四_20261214_093005.docx");
        const QJsonObject read = CertFixture::inspect(*chat.output_path);
        // The issuing unit has no resident key, so its placeholder stays unfilled; the title line
        // is skipped by mid(1).
        QCOMPARE(texts(read["paragraphs"].toArray()).mid(1),
                 (QStringList{"兹有居民李/四，性别女", "住址8号，再写一次李/四。", "{{开具单位}}",
                              "2026年12月14日"}));
        QCOMPARE(texts(read["cells"].toArray().at(0).toArray().at(1).toArray()),
                 (QStringList{"身份证号", "220"}));
        auto conn = open_db();
        const CertRecord record = list_cert_records(*conn, {}).at(0);
        QCOMPARE(record.operator_name, QString("知禾AI"));
        QCOMPARE(record.id_card, QString("220"));
        QVERIFY(record.values.contains(qMakePair(QString("户主"), QString("李大"))));
        // Assistant issues are recorded under the assistant's operator name but write no log row.
        QCOMPARE(stored("SELECT COUNT(*) FROM sys_log WHERE op_type='开具证明'"), QString("0"));

        // An unknown name gives a message and no certificate.
        QCOMPARE(issue_chat_certificate(tmpl, "无此人").message, QString("未找到名为\"无此人\"的居民信息"));
    }

    void record_list() {
        CertFixture f;
        auto conn = open_db();
        {
            DbTransaction tx(*conn);
            // Odd i gets a resident name and even i an empty one, so a record such as ID4 has only
            // an id_card.
            for (int i = 0; i < 205; ++i)
                add_cert_record(*conn, {0, 1, "居住证明", i % 2 ? "张三" : "", "ID" + QString::number(i),
                                        {}, "/x.docx", {}, "admin"});
            add_cert_record(*conn, {0, 2, "收入证明", "王_五", "", {{"姓名", "王_五"}}, "/y.docx", {}, "admin"});
            add_cert_record(*conn, {0, 2, "收入证明", "王五五", "", {}, "/z.docx", {}, "admin"});
            tx.commit();
        }
        // A blank search lists everything, newest first, capped at 200 of the 207 records.
        const QList<CertRecord> newest = list_cert_records(*conn, "  ");
        QCOMPARE(newest.size(), 200);
        QCOMPARE(newest.at(0).resident_name, QString("王五五"));
        QCOMPARE(list_cert_records(*conn, "居住").size(), 205);  // a search has no limit
        QCOMPARE(list_cert_records(*conn, "ID20").size(), 6);    // ID20, ID200…ID204
        // The underscore is literal here too, so the five-character name without one does not
        // match.
        QCOMPARE(list_cert_records(*conn, "王_").size(), 1);
        QCOMPARE(cert_subject_text(newest.at(1)), QString("王_五"));
        // The search for ID4 finds ID4 and ID40 to ID49; the last, oldest one is ID4, whose empty
        // name makes the id card the subject.
        QCOMPARE(cert_subject_text(list_cert_records(*conn, "ID4").last()), QString("ID4"));
        // A record with neither name nor id card shows a fixed placeholder; unparseable data_json
        // gives no values.
        QCOMPARE(cert_subject_text({}), QString("（未记录）"));
        QCOMPARE(parse_cert_values("not json"), CertValues{});
    }
};

QTEST_GUILESS_MAIN(TestCertCore)
#include "tst_cert_core.moc"
