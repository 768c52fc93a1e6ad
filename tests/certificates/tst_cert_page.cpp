// The page "开具证明" and its dialogs driven offscreen with scripted prompts: upload (refusals,
// a cancelled name), issue from a resident (several matches, a template file deleted behind the
// page's back), the records with reopen and details, edit with re-upload, delete, the sample.
#include "cert_fixture.h"

#include "certificates/cert_files.h"
#include "certificates/cert_issue.h"
#include "certificates/cert_issue_dialog.h"
#include "certificates/cert_records.h"
#include "certificates/cert_records_dialog.h"
#include "certificates/cert_template_actions.h"
#include "certificates/cert_template_dialog.h"
#include "certificates/cert_templates.h"
#include "certificates/certificate_page.h"
#include "core/database.h"
#include "office/docx_document.h"
#include "support/gui_helpers.h"
#include "ui/prompts.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QUrl>
#include <QtTest>

// Stands in for the desktop: records the files the program asks to open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Registering this object for the "file" URL scheme makes QDesktopServices::openUrl on a local
    // file call open() instead of starting an outside program. The destructor removes the handler
    // so that no later call reaches a destroyed object.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Paths are kept in call order, so a test can compare them with the exact list it expects. An
    // empty list means nothing was opened.
    QStringList paths;
public slots:
    // toLocalFile turns the URL back into a plain path, so it compares equal with the paths the
    // dialogs report.
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};

namespace {
// Stores the fixture's Word template as an upload would: it copies the file into the templates
// folder, registers the copy as 居住证明 for admin, then rereads the row so the test sees the stored
// fields and file path. The dereference assumes the row was written.
CertTemplate stored_template(const CertFixture& f) {
    const TemplateCopy copy = copy_template_file(f.word_template(), false);
    const TemplateAdded added = add_template_from_copy(copy, QStringLiteral("居住证明"), "admin");
    auto conn = open_db();
    return *get_cert_template(*conn, added.id);
}

// Counts only plain files, not subfolders, so it measures how many template copies are left in the
// folder.
int file_count(const QString& dir) {
    return int(QDir(dir).entryList(QDir::Files).size());
}
}  // namespace

class TestCertPage : public QObject {
    Q_OBJECT
private slots:
    // Each upload call takes the next scripted file answer and, where one is asked for, the next
    // text answer. The test expects blanks around a typed name to be trimmed and the detected
    // placeholders to be reported in the success message.
    void uploads_a_template() {
        CertFixture f;
        ScriptedPrompts script;
        CertificatePage page;
        QCOMPARE(page.table()->rowCount(), 0);

        // A file that is no Word document is refused; a cancelled name leaves nothing behind.
        script.file_answers = {f.write_file("假.docx", "not a zip"), f.word_template()};
        page.upload_template();
        QCOMPARE(script.last().title, QString("文件无效"));
        page.upload_template();
        QCOMPARE(script.last().kind, QString("text"));
        // Neither the refused upload nor the cancelled one may leave a copy in the templates
        // folder or a row in the page's table.
        QCOMPARE(file_count(cert_templates_dir()), 0);
        QCOMPARE(page.table()->rowCount(), 0);

        script.file_answers = {f.word_template()};
        script.text_answers = {QString("  居住证明 ")};
        page.upload_template();
        // The message lists the six placeholders found in the fixture template, and column 1 of
        // the new row shows the same count, 6.
        QCOMPARE(script.messages().last(),
                 QString("info|上传成功|模板上传成功！\n识别到 6 个变量：姓名, 性别, 地址, 开具单位, 日期, 身份证号"));
        QCOMPARE(column_texts(page.table(), 0), QStringList{"居住证明"});
        QCOMPARE(column_texts(page.table(), 1), QStringList{"6"});
        // The upload is also written to sys_log under op_type 开具证明, with the trimmed name in the
        // description.
        QCOMPARE(stored("SELECT op_desc FROM sys_log WHERE op_type='开具证明'"), QString("上传模板：居住证明"));
        // Column 3 holds a widget with the row's action buttons. The issue button is found there
        // by its caption.
        QVERIFY(button(page.table()->cellWidget(0, 3), "开具"));
    }

    // Two residents match: the clerk picks one; matching inputs are filled, the others kept.
    void issues_from_a_resident() {
        CertFixture f;
        ScriptedPrompts script;
        OpenedFiles opened;
        const CertTemplate tmpl = stored_template(f);
        // Both names contain "张三", so searching for "张三" finds two residents and raises a choice
        // prompt. The scripted answer "张三丰 - 220" picks the second resident by name and id card.
        CertFixture::add_resident({"张三", "110", "男", "1990-01-01", "138", "幸福路1号", "户主", "3", "李"});
        CertFixture::add_resident({"张三丰", "220", "男", "1950-05-05", "139", "幸福路2号", "户主", "1", "李"});
        CertIssueDialog dialog(tmpl);
        QCOMPARE(dialog.windowTitle(), QString("开具证明 - 居住证明"));
        // The unit is typed before the search so the test can show that filling from a resident
        // leaves this field alone.
        dialog.input("开具单位")->setText("禾村村委会");
        dialog.search_resident();
        // With an empty search box only a prompt titled 提示 appears.
        QCOMPARE(script.last().title, QString("提示"));  // nothing typed
        dialog.search_edit()->setText("无此人");
        dialog.search_resident();
        QCOMPARE(script.last().text, QString("未找到匹配的居民"));
        dialog.search_edit()->setText("张三");
        script.text_answers = {QString("张三丰 - 220")};
        dialog.search_resident();
        QCOMPARE(script.last().text, QString("已填充居民 张三丰 的信息"));
        QCOMPARE(dialog.input("姓名")->text(), QString("张三丰"));
        QCOMPARE(dialog.input("身份证号")->text(), QString("220"));
        QCOMPARE(dialog.input("地址")->text(), QString("幸福路2号"));
        QCOMPARE(dialog.input("开具单位")->text(), QString("禾村村委会"));

        // Generating writes the document, opens it through the URL handler and accepts the dialog.
        // The stored record carries the chosen resident's name and id card, with admin as
        // operator.
        dialog.generate();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(opened.paths, QStringList{dialog.output_path()});
        const QJsonObject read = CertFixture::inspect(dialog.output_path());
        // The fourth paragraph of the output is expected to hold the unit typed by hand, so that
        // placeholder was filled from the dialog's input.
        QCOMPARE(read["paragraphs"].toArray().at(3).toString(), QString("禾村村委会"));
        QCOMPARE(stored("SELECT resident_name || '|' || id_card || '|' || operator FROM cert_record"),
                 QString("张三丰|220|admin"));
    }

    // The template file vanished after upload: a clear message, the dialog stays, nothing stored.
    void template_deleted_behind_the_page() {
        CertFixture f;
        ScriptedPrompts script;
        OpenedFiles opened;
        const CertTemplate tmpl = stored_template(f);
        // The row in cert_template still points at the copy removed here, which stands for a file
        // lost after upload.
        QVERIFY(QFile::remove(tmpl.file_path));
        CertIssueDialog dialog(tmpl);
        dialog.input("姓名")->setText("张三");
        dialog.generate();
        // The read error must be the only message. No success message and no opened file may
        // follow it.
        QCOMPARE(script.messages(),
                 QStringList{"error|错误|模板文件读取失败，请确认文件存在且未损坏"});
        QVERIFY(dialog.result() != QDialog::Accepted);
        QVERIFY(opened.paths.isEmpty());
        QCOMPARE(stored("SELECT COUNT(*) FROM cert_record"), QString("0"));

        // The row itself deleted behind the page: its buttons answer with a message.
        CertificatePage page;
        // The page is built while the row exists, so its table still lists the template when the
        // row is deleted straight in the database.
        exec_sql(DB_NAME(), "DELETE FROM cert_template");
        // Clearing the script leaves only the messages from the two calls below to compare.
        script.clear();
        // Both issue and edit look the template up again by id and answer with 模板不存在, one warning
        // each.
        page.issue(tmpl.id);
        page.edit_template(tmpl.id);
        QCOMPARE(script.messages(), (QStringList{"warning|提示|模板不存在", "warning|提示|模板不存在"}));
    }

    void records_reopen_and_details() {
        CertFixture f;
        ScriptedPrompts script;
        OpenedFiles opened;
        const CertTemplate tmpl = stored_template(f);
        // These records are made through issue_certificate, without the dialog. The empty 开具单位
        // value is used later in the details view.
        const CertIssueResult kept = issue_certificate(tmpl, {{"姓名", "张三"}, {"开具单位", ""}}, "admin");
        const CertIssueResult gone = issue_certificate(tmpl, {{"姓名", "李四"}}, "admin");
        // Removing the second record's output means reopening that record must fail.
        QVERIFY(QFile::remove(gone.output_path));
        CertRecordsDialog dialog;
        // Column 2 shows resident names, with 李四, issued last, listed first.
        QCOMPARE(column_texts(dialog.table(), 2), (QStringList{"李四", "张三"}));
        dialog.search_edit()->setText("张");
        // Pressing Return in the search box applies the filter, and "张" then matches only 张三.
        QTest::keyClick(dialog.search_edit(), Qt::Key_Return);
        QCOMPARE(column_texts(dialog.table(), 2), QStringList{"张三"});
        // Column 5 holds the row's actions. 打开 hands the record's output path to the URL handler.
        button(dialog.table()->cellWidget(0, 5), "打开")->click();
        QCOMPARE(opened.paths, QStringList{kept.output_path});

        auto conn = open_db();
        // open_file is called directly because the filter hides the row of the missing file. The
        // expected single warning shows that nothing reached the handler first.
        dialog.open_file(*get_cert_record(*conn, gone.record_id));
        QCOMPARE(script.messages(), QStringList{"warning|提示|文件不存在"});

        // The title carries the record id. Among the labels the test expects the template name,
        // the resident name and （空）, where this record has an empty 开具单位 value.
        CertRecordDetailDialog details(*get_cert_record(*conn, kept.record_id));
        QCOMPARE(details.windowTitle(), QString("开具详情 - #%1").arg(kept.record_id));
        QStringList labels;
        for (QLabel* label : details.findChildren<QLabel*>()) labels << label->text();
        QVERIFY(labels.contains("证明类型：居住证明"));
        QVERIFY(labels.contains("张三"));
        QVERIFY(labels.contains("（空）"));
    }

    // A re-upload replaces file and variables on save; a cancelled dialog leaves no stray copy.
    void edits_and_deletes_a_template() {
        CertFixture f;
        ScriptedPrompts script;
        const CertTemplate tmpl = stored_template(f);
        // The new document has a single placeholder, 单位名称, and is saved outside the templates
        // folder.
        DocxBuilder builder;
        builder.add_paragraph(QStringLiteral("新模板{{单位名称}}"));
        QString error;
        QVERIFY(builder.save(f.outside.filePath("新.docx"), &error));
        {
            CertTemplateDialog dialog(tmpl);
            script.file_answers = {f.outside.filePath("新.docx")};
            dialog.reupload();
            QCOMPARE(file_count(cert_templates_dir()), 2);
        }
        QCOMPARE(file_count(cert_templates_dir()), 1);

        CertTemplateDialog dialog(tmpl);
        script.file_answers = {f.outside.filePath("新.docx")};
        dialog.reupload();
        // A name of only a blank is refused with a warning, and the dialog stays open until a real
        // name is saved.
        dialog.name_edit()->setText(" ");
        dialog.save();
        QCOMPARE(script.messages().last(), QString("warning|提示|请输入模板名称"));
        dialog.name_edit()->setText("单位证明");
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        auto conn = open_db();
        const CertTemplate edited = *get_cert_template(*conn, tmpl.id);
        QCOMPARE(edited.template_name, QString("单位证明"));
        // Saving replaces the stored fields with the new file's only placeholder.
        QCOMPARE(edited.fields, QStringList{"单位名称"});
        // tmpl still holds the path from before the edit, so this checks that saving does not
        // delete the earlier file.
        QVERIFY(QFile::exists(tmpl.file_path));  // the previous file stays

        CertificatePage page;
        // The two answers serve the two confirmations in order. No keeps the row, and Yes deletes
        // it.
        script.answers = {QMessageBox::No, QMessageBox::Yes};
        page.delete_template(tmpl.id);
        QCOMPARE(page.table()->rowCount(), 1);
        page.delete_template(tmpl.id);
        QCOMPARE(script.messages().last(), QString("info|成功|模板已删除"));
        QCOMPARE(page.table()->rowCount(), 0);
        // Deleting removes the template's current file, the one taken in by the re-upload.
        QVERIFY(!QFile::exists(edited.file_path));
    }

    void downloads_the_sample() {
        CertFixture f;
        ScriptedPrompts script;
        CertificatePage page;
        // The chosen name has no extension, and the page is expected to save it as 我的模板.docx.
        script.file_answers = {f.outside.filePath("我的模板")};
        page.download_sample();
        const QString saved = f.outside.filePath("我的模板.docx");
        QCOMPARE(script.messages(), QStringList{"info|下载成功|示例模板已保存到：\n" + saved});
        DocxDocument doc;
        QString error;
        QVERIFY2(doc.open(saved, &error), qPrintable(error));
        // The saved sample must open as a Word document and contain six placeholders.
        QCOMPARE(scan_placeholders(doc).size(), 6);
    }
};

QTEST_MAIN(TestCertPage)
#include "tst_cert_page.moc"
