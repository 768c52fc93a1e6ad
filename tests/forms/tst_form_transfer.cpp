// Export of a form's records (read back with openpyxl), import from CSV and workbooks with the
// attachments it may and may not copy, records arriving through the sync server, and the
// command line.
#include "core/current_user.h"
#include "core/database.h"
#include "core/json_text.h"
#include "forms/form_files.h"
#include "forms/form_transfer.h"
#include "forms/form_values.h"
#include "form_fixture.h"
#include "office/csv_file.h"
#include "sync/sync_protocol.h"
#include "sync/sync_server.h"
#include "../office/python_fixture.h"

#include <httplib.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
// A form 走访 with a text, a checkbox and an image field, and two records.
struct VisitForm : FormFixture {
    // Id of the form added by the constructor.
    qint64 form = 0;
    QList<FormField> fields;
    VisitForm() {
        form = add_form("走访/记录", {{"姓名", "text"},
                                     {"帮扶", "checkbox", R"(["低保", "医疗", "就业"])"},
                                     {"照片", "image"}});
        // Read back from the store so that each field carries its stored id.
        fields = db_get_fields(form);
    }
    // The field's id as a decimal string, the key that records use in their JSON.
    QString key(int field) const { return QString::number(fields.at(field).id); }
};

// Empty lines are dropped, so a trailing newline does not add an entry.
QStringList lines_of(const QByteArray& out) {
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}  // namespace

class TstFormTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void export_name_drops_forbidden_characters() {
        QCOMPARE(default_export_name("a\\b/c:d*e?f\"g<h>i|j", ".xlsx"), "abcdefghij_数据.xlsx");
    }

    // The workbook as another program reads it: headers, checked options joined by "、", every
    // file of a JSON-list image value one per line, and a link to the first file.
    void workbook_export_is_read_back() {
        VisitForm f;
        // Only p1.png exists on disk; p2.png and missing.png do not, and this decides which image
        // cells get a link.
        QVERIFY(write_png(f.files_dir() + "/p1.png"));
        db_add_form_data(f.form,
                         QStringLiteral(R"({"%1": "张三", "%2": ["低保", "就业"], "%3": ["custom_form_files/p1.png", "custom_form_files/p2.png"]})")
                             .arg(f.key(0), f.key(1), f.key(2)),
                         "admin");
        // The app's record, keyed by field names, with its files as one text.
        db_add_form_data(f.form, R"({"姓名": "李四", "照片": "custom_form_files/missing.png"})", "app");
        const QString path = f.env.root() + "/out.xlsx";
        QString error;
        QVERIFY2(export_form_data(f.fields, db_get_form_data_list(f.form), path, &error),
                 qPrintable(error));
        // The script prints the sheet title, each row as JSON, the link target, underline and wrap
        // of D3, the link of D2, and whether columns A to E are all at least 12 wide.
        const PythonRun run = run_python(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.title)
for row in ws.iter_rows():
    print(json.dumps([c.value for c in row], ensure_ascii=False))
c = ws["D3"]
print(json.dumps([c.hyperlink.target if c.hyperlink else None, c.font.u, c.alignment.wrap_text, ws["D2"].hyperlink]))
print(all(ws.column_dimensions[c].width >= 12 for c in "ABCDE"))
)"),
                                         {path});
        PY_OK(run);
        const QStringList lines = lines_of(run.out);
        QCOMPARE(lines.value(0), "表单数据");
        QCOMPARE(lines.value(1), R"(["ID", "姓名", "帮扶", "照片", "提交时间"])");
        // Row 2 is the app's record, since the newest comes first; the ID is written as text, the
        // empty checkbox as null and the image as its file name only.
        QVERIFY2(lines.value(2).startsWith("[\"2\", \"李四\", null, \"missing.png\", \""), qPrintable(lines.value(2)));
        // The two-file list becomes one cell with a newline between names; only a prefix is
        // compared because the submit time follows it.
        QVERIFY2(lines.value(3).startsWith("[\"1\", \"张三\", \"低保、就业\", \"p1.png\\np2.png\", \""),
                 qPrintable(lines.value(3)));
        const QJsonArray link = QJsonDocument::fromJson(lines.value(4).toUtf8()).array();
        // D3 links to the first file's absolute path, underlined and with wrapping on.
        QVERIFY2(link.at(0).toString().endsWith("/custom_form_files/p1.png"), qPrintable(lines.value(4)));
        QCOMPARE(link.at(1).toString(), "single");
        QCOMPARE(link.at(2).toBool(), true);
        QVERIFY(link.at(3).isNull());  // a missing file gets no link
        // The last line is the result of the column width check.
        QCOMPARE(lines.value(5), "True");
    }

    void csv_export_lists_absolute_paths() {
        VisitForm f;
        // The image value is one text with names separated by ";".
        db_add_form_data(f.form,
                         QStringLiteral(R"({"%1": "a.jpg;b.jpg"})").arg(f.key(2)), "admin");
        const QString path = f.env.root() + "/out.csv";
        QString error;
        QVERIFY(export_form_data(f.fields, db_get_form_data_list(f.form), path, &error));
        const auto rows = read_csv(path, &error);
        QVERIFY(rows);
        QCOMPARE(rows->at(0), QStringList({"ID", "姓名", "帮扶", "照片", "提交时间"}));
        // Each name is resolved against the program folder, and the paths are joined by newlines
        // in the CSV cell.
        QCOMPARE(rows->at(1).at(3),
                 f.program.path() + "/a.jpg\n" + f.program.path() + "/b.jpg");
    }

    // Import: headers matched by trimmed field name, ID and 提交时间 ignored silently, a
    // checkbox cell split at "、" and ASCII commas, blank rows skipped.
    void csv_import_matches_headers_and_splits_options() {
        VisitForm f;
        const QString path = f.env.root() + "/in.csv";
        // 姓名 has spaces around it in the header; 备注 matches no field; the all-empty row is
        // skipped, but the row holding only an ID counts.
        QVERIFY(write_bytes(path, "\xEF\xBB\xBF" "ID, 姓名 ,帮扶,备注,提交时间\n"
                                  "7,张三,\"低保,医疗\",x,2020-01-01\n"
                                  ",,,,\n"
                                  "8,李四,就业、医疗,,\n"
                                  "9,,,,\n"));
        QString error;
        const auto plan = read_form_import(f.fields, path, &error);
        QVERIFY2(plan, qPrintable(error));
        QCOMPARE(plan->matched, QStringList({"姓名", "帮扶"}));
        QCOMPARE(plan->unmatched, QStringList({"备注"}));
        CURRENT_USER.set("clerk");
        const FormImportResult result = import_form_rows(f.form, f.fields, *plan, "clerk");
        // Three of the four data rows become records; the blank one is neither a success nor a
        // failure.
        QCOMPARE(result.succeeded, 3);
        QCOMPARE(result.failed, 0);
        const QList<FormRecord> records = db_get_form_data_list(f.form);
        QCOMPARE(records.size(), 3);
        // The newest record comes first, so index 2 is the first data row; its quoted "低保,医疗" was
        // split at the comma into a list.
        QCOMPARE(records.at(2).data_json,
                 QStringLiteral(R"({"%1": "张三", "%2": ["低保", "医疗"]})").arg(f.key(0), f.key(1)));
        QCOMPARE(records.at(1).data_json,
                 QStringLiteral(R"({"%1": "李四", "%2": ["就业", "医疗"]})").arg(f.key(0), f.key(1)));
        // The row with only an ID gives empty strings for both matched fields, the checkbox
        // included, not an empty list.
        QCOMPARE(records.at(0).data_json,
                 QStringLiteral(R"({"%1": "", "%2": ""})").arg(f.key(0), f.key(1)));
        QCOMPARE(records.at(0).submit_user, "clerk");
    }

    // Each row gives the file bytes, a file name whose extension picks the reader, whether reading
    // succeeds, and how many headers match.
    void unmatched_or_unreadable_files_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("matched");
        // A header of only ignored columns is readable, and it matches and leaves unmatched
        // nothing.
        QTest::newRow("only ID and 提交时间") << QByteArray("ID,提交时间\n1,x\n") << "a.csv" << true << 0;
        QTest::newRow("empty file") << QByteArray() << "b.csv" << true << 0;
        QTest::newRow("not UTF-8") << QByteArray("\xC4\xE3\xBA\xC3,\xFF\n") << "c.csv" << false << 0;
        QTest::newRow("xlsx that is no workbook") << QByteArray("PK\x03\x04 broken") << "d.xlsx"
                                                   << false << 0;
    }
    void unmatched_or_unreadable_files() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(bool, readable);
        QFETCH(int, matched);
        VisitForm f;
        const QString path = f.env.root() + "/" + name;
        QVERIFY(write_bytes(path, bytes));
        QString error;
        const auto plan = read_form_import(f.fields, path, &error);
        // Whether a plan comes back must agree with the row's expectation; a failed read must also
        // set the error text.
        QCOMPARE(bool(plan), readable);
        if (!readable) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(plan->matched.size(), matched);
        // None of these files leaves a header unmatched.
        QVERIFY(plan->unmatched.isEmpty());
    }

    // A cell naming a file copies it into the files folder only when it is a real photo or
    // video: a crafted sheet cannot publish other files through the sync server.
    void import_copies_only_media_files() {
        VisitForm f;
        const QString outside = f.env.root() + "/outside";
        QVERIFY(write_png(outside + "/photo.png"));
        // The copies must not take a file with no media extension, a name ending in .txt after
        // .jpg, or a link named .jpg that points at the database.
        QVERIFY(write_bytes(outside + "/id_rsa", "PRIVATE KEY"));
        QVERIFY(write_bytes(outside + "/secret.db.jpg.txt", "x"));
        QVERIFY(QFile::link(f.env.db_path(), outside + "/village.jpg"));
        const QStringList parts = {outside + "/photo.png", outside + "/id_rsa",
                                   outside + "/village.jpg", outside + "/secret.db.jpg.txt",
                                   outside + "/none.png", "custom_form_files/../../etc/passwd"};
        // All six names go in one cell of one row, so one record is made.
        TableRows rows = {{"照片"}, {parts.join(";")}};
        const QString path = f.env.root() + "/in.csv";
        QString error;
        QVERIFY(write_csv(path, rows, &error));
        const auto plan = read_form_import(f.fields, path, &error);
        // The fixed clock makes the copied file's name predictable.
        TestClock clock(QDateTime::fromSecsSinceEpoch(1700000000));
        QCOMPARE(import_form_rows(f.form, f.fields, *plan, "admin").succeeded, 1);

        const QStringList stored = parse_form_file_list(
            FormValues::parse(db_get_form_data_list(f.form).first().data_json).value(f.fields.at(2)));
        QCOMPARE(stored.size(), parts.size());
        // The copied photo is renamed to the clock's seconds, the field id and four digits,
        // keeping its .png extension.
        QVERIFY2(QRegularExpression(QStringLiteral("^custom_form_files/1700000000_%1_\\d{4}\\.png$")
                                        .arg(f.key(2)))
                     .match(stored.first())
                     .hasMatch(),
                 qPrintable(stored.first()));
        // The other five names are stored as written.
        QCOMPARE(stored.mid(1), parts.mid(1));  // kept as text
        // Only the photo was copied into the files folder.
        QCOMPARE(QDir(f.files_dir()).entryList(QDir::Files).size(), 1);
        // The copy decodes as a 40 by 30 image, so its bytes arrived whole.
        QCOMPARE(QImage(resolve_form_file_path(stored.first())).size(), QSize(40, 30));
    }

    // A large sheet with unknown headers goes in as one transaction.
    void large_import_with_unknown_headers() {
        VisitForm f;
        TableRows rows = {{"姓名", "未知列", "帮扶"}};
        // Each row's checkbox cell is split at the ASCII comma.
        for (int i = 0; i < 50000; ++i)
            rows << QStringList{QStringLiteral("居民%1").arg(i), "?", "低保,医疗"};
        const QString path = f.env.root() + "/big.csv";
        QString error;
        QVERIFY(write_csv(path, rows, &error));
        const auto plan = read_form_import(f.fields, path, &error);
        QCOMPARE(plan->unmatched, QStringList{"未知列"});
        const FormImportResult result = import_form_rows(f.form, f.fields, *plan, "admin");
        QCOMPARE(result.succeeded, 50000);
        // Every one of the 50000 rows is in the records table.
        QCOMPARE(open_db()->scalar("SELECT COUNT(*) FROM custom_form_data").toInt(), 50000);
    }

    // A photo uploaded by the app and a record submitted by HTTP, keyed by field names: the
    // record shows in the list, and its stored reference finds the uploaded file (the server
    // and the forms use the same files folder).
    void records_from_the_sync_server_show_in_the_list() {
        VisitForm f;
        SyncServer server;
        // Port 0 lets the system pick a free port, which server.port() then reports.
        QVERIFY(server.start("127.0.0.1", 0).ok);
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(10, 0);
        // Each request carries the sync secret in the X-Sync-Key header.
        const httplib::Headers key = {{"X-Sync-Key", get_sync_secret().toStdString()}};
        QFile png(f.env.root() + "/p.png");
        QVERIFY(write_png(png.fileName(), Qt::red) && png.open(QIODevice::ReadOnly));
        // The upload body carries the PNG bytes as Base64 inside JSON.
        const std::string data = png.readAll().toBase64().toStdString();
        auto upload = client.Post("/api/upload", key,
                                  R"({"filename": "IMG_1.png", "data": ")" + data + R"("})",
                                  "application/json");
        QVERIFY(upload && upload->status == 200);
        // The path in the upload reply is the reference the record stores.
        const QString ref = QJsonDocument::fromJson(QByteArray::fromStdString(upload->body))
                                .object()
                                .value("path")
                                .toString();
        // The record names its fields by name, and form_id sits inside data next to them.
        const QString body =
            QStringLiteral(R"({"table": "custom_form_data", "submit_user": "app", "data": {"form_id": %1, "姓名": "王五", "帮扶": ["医疗"], "照片": "%2"}})")
                .arg(f.form)
                .arg(ref);
        auto submit = client.Post("/api/submit", key, body.toStdString(), "application/json");
        QVERIFY(submit && submit->status == 200);
        // The server is stopped before the database is read back.
        server.stop();

        const QList<FormRecord> records = db_get_form_data_list(f.form);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().submit_user, "app");
        const FormValues values = FormValues::parse(records.first().data_json);
        QCOMPARE(list_cell_text(f.fields.at(0), values.value(f.fields.at(0))), "王五");
        QCOMPARE(list_cell_text(f.fields.at(1), values.value(f.fields.at(1))), "医疗");
        // The image cell shows the file name of the uploaded reference.
        QCOMPARE(list_cell_text(f.fields.at(2), values.value(f.fields.at(2))), form_file_name(ref));
        // The red pixel read through the stored reference shows it finds the uploaded file.
        QCOMPARE(QImage(resolve_form_file_path(values.value(f.fields.at(2)))).pixelColor(0, 0),
                 QColor(Qt::red));
    }

    void command_line_lists_shows_exports_and_imports() {
        VisitForm f;
        db_add_form_data(f.form, QStringLiteral(R"({"%1": "张三"})").arg(f.key(0)), "admin");
        // Runs the built command-line program on the fixture's data folder; it returns stdout when
        // the exit code is as expected, and otherwise prints stderr and returns "failed" so the
        // comparison that follows fails.
        const auto cli = [&](const QStringList& args, int expected_code) {
            QProcess process;
            process.start(built_program("helintong-cli"), QStringList{"--data-dir", f.env.data_dir()} + args);
            process.waitForFinished(60000);
            const QByteArray out = process.readAllStandardOutput();
            if (process.exitCode() != expected_code)
                qWarning("%s", process.readAllStandardError().constData());
            return process.exitCode() == expected_code ? out : QByteArray("failed");
        };
        const QJsonArray forms = QJsonDocument::fromJson(cli({"form", "list"}, 0)).array();
        QCOMPARE(forms.size(), 1);
        // The form list reports a field count, 3 here.
        QCOMPARE(forms.at(0).toObject().value("fields").toInt(), 3);
        const QJsonObject shown =
            QJsonDocument::fromJson(cli({"form", "show", QString::number(f.form)}, 0)).object();
        // The checkbox, the second field, lists its three options.
        QCOMPARE(shown.value("fields").toArray().at(1).toObject().value("options").toArray().size(), 3);
        const QJsonObject record = shown.value("records").toArray().at(0).toObject();
        // In the show output a record's values are keyed by field name.
        QCOMPARE(record.value("values").toObject().value("姓名").toString(), "张三");

        const QString out = f.env.root() + "/cli.xlsx";
        // The one record is exported, then the same workbook is imported back, which adds a second
        // record.
        QVERIFY(cli({"form", "export", QString::number(f.form), out}, 0).contains("\"exported\": 1"));
        QVERIFY(cli({"form", "import", QString::number(f.form), out}, 0).contains("\"succeeded\": 1"));
        QCOMPARE(db_get_form_data_list(f.form).size(), 2);
        // An unknown form id exits with 1 and a missing id with 2, and neither writes to stdout.
        QCOMPARE(cli({"form", "show", "999"}, 1), QByteArray());
        QCOMPARE(cli({"form", "show"}, 2), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstFormTransfer)
#include "tst_form_transfer.moc"
