// The page "自定义表单", the designer and its field dialog, the fill dialog with its file strips
// and the record list with its record view, driven offscreen with scripted prompts.
#include "core/database.h"
#include "forms/form_data_list_dialog.h"
#include "forms/form_data_model.h"
#include "forms/form_edit_dialog.h"
#include "forms/form_field_dialog.h"
#include "forms/form_file_strip.h"
#include "forms/form_fill_dialog.h"
#include "forms/form_manager_page.h"
#include "forms/form_record_view.h"
#include "forms/form_values.h"
#include "form_fixture.h"
#include "support/gui_helpers.h"
#include "ui/prompts.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {
// Runs STEP in the next field dialog while ACTION opens it.
void in_field_dialog(const std::function<void(CustomFormFieldEditDialog*)>& step,
                     const std::function<void()>& action) {
    // The handler is registered before ACTION runs, because the dialog opens inside ACTION. The
    // handler runs STEP and then accepts, so ACTION sees an accepted dialog.
    bool ran = false;
    on_dialog<CustomFormFieldEditDialog>(
        [step](CustomFormFieldEditDialog* dialog) {
            step(dialog);
            dialog->accept();
        },
        &ran);
    action();
    // ran stays false if ACTION never opened a field dialog, and this check then fails.
    QVERIFY(ran);
}

// Collects the names in list order, so stored field order can be compared as one list.
QStringList field_names(const QList<FormField>& fields) {
    QStringList names;
    for (const FormField& field : fields) names << field.field_name;
    return names;
}
}  // namespace

class TstFormPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The options text is typed first and the type is chosen after it. A single line splits on
    // ASCII commas. With several lines each line becomes one option, commas included. A full-width
    // comma does not split, and a type without choices gives no options.
    void field_dialog_options_data() {
        QTest::addColumn<QString>("type");  // shown name chosen last
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("options_json");
        QTest::newRow("commas on one line") << "多选" << "甲,乙,丙" << R"(["甲", "乙", "丙"])";
        QTest::newRow("commas and lines") << "单选" << "甲,乙\n丙" << R"(["甲,乙", "丙"])";
        QTest::newRow("full-width comma") << "下拉框" << "甲，乙" << R"(["甲，乙"])";
        QTest::newRow("not a choice type clears") << "单行文本" << "甲,乙" << "";
    }
    // The stored checkbox field fills the options box with its one option and shows the area.
    // After the type changes, the area is hidden exactly when no options are expected.
    void field_dialog_options() {
        QFETCH(QString, type);
        QFETCH(QString, input);
        QFETCH(QString, options_json);
        FormFixture f;
        FormField stored;
        stored.id = 4;
        stored.field_name = " 帮扶 ";
        stored.field_type = "checkbox";
        stored.options_json = R"(["旧"])";
        CustomFormFieldEditDialog dialog(stored);
        QCOMPARE(dialog.options_edit()->toPlainText(), "旧");
        QVERIFY(!dialog.options_area()->isHidden());
        dialog.options_edit()->setPlainText(input);
        dialog.type_choice()->setCurrentText(type);
        QCOMPARE(dialog.options_area()->isHidden(), options_json.isEmpty());
        // The returned field keeps the stored id 4 and trims the name's surrounding spaces.
        const FormField field = dialog.get_field_info();
        QCOMPARE(field.id, qint64(4));
        QCOMPARE(field.field_name, "帮扶");
        QCOMPARE(field.options_json, options_json);
    }

    // A video field can no longer be chosen: opening it and pressing "确定" makes it text.
    void video_field_becomes_text_in_the_designer() {
        // A stored video field opens as 单行文本 and is returned with type "text". field_type_name
        // still passes "video" through unchanged.
        FormFixture f;
        FormField video;
        video.field_name = "视频";
        video.field_type = "video";
        CustomFormFieldEditDialog dialog(video);
        QCOMPARE(dialog.type_choice()->currentText(), "单行文本");
        QCOMPARE(dialog.get_field_info().field_type, "text");
        QCOMPARE(field_type_name("video"), "video");
    }

    // New form: fields go in list order; an empty field name adds nothing; an empty form name
    // saves nothing.
    void designer_creates_a_form() {
        // ScriptedPrompts records every message shown and supplies the scripted answers.
        FormFixture f;
        ScriptedPrompts script;
        FormEditDialog dialog;
        in_field_dialog([](CustomFormFieldEditDialog* d) { d->name_edit()->setText("姓名"); },
                        [&] { dialog.add_field(); });
        // A name of only spaces is rejected with a message, and the table keeps two fields.
        in_field_dialog([](CustomFormFieldEditDialog* d) { d->name_edit()->setText("  "); },
                        [&] { dialog.add_field(); });
        QCOMPARE(script.last().text, "字段名称不能为空");
        in_field_dialog(
            [](CustomFormFieldEditDialog* d) {
                d->name_edit()->setText("日期");
                d->type_choice()->setCurrentText("日期");
                // Even with a sort value of 3, the designer table lists fields in the order they
                // were added.
                d->findChild<QSpinBox*>("field_sort")->setValue(3);
            },
            [&] { dialog.add_field(); });
        QCOMPARE(column_texts(dialog.fields_table(), 1), QStringList({"单行文本", "日期"}));
        // A save with an empty form name is refused and stores nothing. The name and description
        // are then saved with their spaces trimmed, and the dialog ends accepted.
        dialog.save();
        QCOMPARE(script.last().text, "表单名称不能为空");
        QVERIFY(db_get_forms().isEmpty());
        dialog.name_edit()->setText(" 走访 ");
        dialog.description_edit()->setText(" 说明 ");
        dialog.save();
        QCOMPARE(script.last().text, "表单保存成功");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CustomForm form = db_get_forms().first();
        QCOMPARE(form.form_name, "走访");
        QCOMPARE(form.description, "说明");
        QCOMPARE(field_names(db_get_fields(form.id)), QStringList({"姓名", "日期"}));
    }

    // Saving unchanged keeps every field id; a rename keeps the records' values; a removed
    // field disappears; a new field with sort number 0 shows last in the designer and first in
    // the fill dialog.
    void designer_edits_keep_field_identity() {
        // The record is keyed by the ids of 姓名 and 备注, so renaming and removing fields can be
        // checked against it.
        FormFixture f;
        ScriptedPrompts script;
        const qint64 form = f.add_form("走访", {{"姓名", "text"}, {"电话", "text"}, {"备注", "text"}});
        const QList<FormField> before = db_get_fields(form);
        db_add_form_data(form, QStringLiteral(R"({"%1": "张三", "%2": "旧备注"})")
                                   .arg(before.at(0).id)
                                   .arg(before.at(2).id),
                         "admin");
        {
            // Saving without changes must keep the first field's id and all three fields.
            FormEditDialog unchanged(form);
            unchanged.save();
        }
        QCOMPARE(db_get_fields(form).at(0).id, before.at(0).id);
        QCOMPARE(db_get_fields(form).size(), 3);

        FormEditDialog dialog(form);
        in_field_dialog([](CustomFormFieldEditDialog* d) { d->name_edit()->setText("户主"); },
                        [&] { dialog.edit_field(0); });
        // The Yes answer confirms removing the third field, 备注.
        script.answers = {QMessageBox::Yes};
        dialog.remove_field(2);
        in_field_dialog([](CustomFormFieldEditDialog* d) { d->name_edit()->setText("新字段"); },
                        [&] { dialog.add_field(); });
        QCOMPARE(column_texts(dialog.fields_table(), 0), QStringList({"户主", "电话", "新字段"}));
        dialog.save();
        const QList<FormField> after = db_get_fields(form);
        // The new field has sort order 0, so it is stored first. The renamed field keeps 姓名's id,
        // and its value 张三 still shows in column 2. The removed field's value stays in the
        // record's JSON.
        QCOMPARE(field_names(after), QStringList({"新字段", "户主", "电话"}));
        QCOMPARE(after.at(1).id, before.at(0).id);
        FormDataListDialog list(form);
        QCOMPARE(list.model()->index(0, 2).data().toString(), "张三");  // column of 户主
        QVERIFY(db_get_form_data_list(form).first().data_json.contains("旧备注"));

        // The fill dialog follows stored order, so the new field comes first.
        FormFillDialog fill(form);
        QCOMPARE(fill.fields().first().field_name, "新字段");
    }

    // The app's record keyed by field name opens filled and is saved back keyed by id, keeping
    // keys that name no field.
    void fill_dialog_edits_an_app_record() {
        FormFixture f;
        ScriptedPrompts script;
        const qint64 form = f.add_form(
            "走访", {{"姓名", "text"}, {"帮扶", "checkbox", R"(["低保", "医疗"])"}, {"日期", "date"}});
        // An app record keyed by field names, with the checkbox stored as a JSON string, an
        // unpadded date and an extra app_id key.
        db_add_form_data(form, "{\"姓名\": \"张三\", \"帮扶\": \"[\\\"医疗\\\"]\", \"日期\": \"2026-3-4\", \"app_id\": 9}", "app");
        const FormRecord record = db_get_form_data_list(form).first();
        const QList<FormField> fields = db_get_fields(form);
        FormFillDialog dialog(form, record.id);
        QCOMPARE(dialog.windowTitle(), "编辑数据");
        // The record opens with the text filled in, only 医疗 checked and the date parsed.
        QCOMPARE(qobject_cast<QLineEdit*>(dialog.input(0))->text(), "张三");
        const QList<QCheckBox*> boxes = dialog.input(1)->findChildren<QCheckBox*>();
        QVERIFY(!boxes.at(0)->isChecked());
        QVERIFY(boxes.at(1)->isChecked());
        QCOMPARE(qobject_cast<QDateEdit*>(dialog.input(2))->date(), QDate(2026, 3, 4));
        boxes.at(0)->setChecked(true);
        dialog.save();
        QCOMPARE(script.last().text, "数据保存成功");
        // After saving, the keys become field ids, the checkboxes become a JSON array, the date
        // gains zero padding and app_id is kept.
        QCOMPARE(db_get_form_data(record.id)->data_json,
                 QStringLiteral(R"({"%1": "张三", "%2": ["低保", "医疗"], "%3": "2026-03-04", "app_id": 9})")
                     .arg(fields.at(0).id)
                     .arg(fields.at(1).id)
                     .arg(fields.at(2).id));
    }

    // A required date field never blocks a save; a required checkbox with nothing checked does.
    void required_fields() {
        FormFixture f;
        ScriptedPrompts script;
        const qint64 form = f.add_form("a", {{"日期", "date"}, {"帮扶", "checkbox", R"(["甲"])"}});
        // Each field is rewritten with required set to true and its other properties unchanged.
        for (FormField field : db_get_fields(form))
            db_update_field(field.id, field.field_name, field.field_type, true, field.options_json,
                            field.sort_order);
        FormFillDialog dialog(form);
        // The date editor always holds a date, so only the unchecked checkbox blocks the save.
        // Once a box is checked, one record is stored.
        dialog.save();
        QCOMPARE(script.last().text, "必填字段「帮扶」不能为空");
        QVERIFY(db_get_form_data_list(form).isEmpty());
        dialog.input(1)->findChild<QCheckBox*>()->setChecked(true);
        dialog.save();
        QCOMPARE(db_get_form_data_list(form).size(), 1);
    }

    // Pictures are copied in under the forms' names; a picture that does not decode and a
    // missing file are shown as such; a removed reference leaves its file.
    void file_strip_adds_and_removes_pictures() {
        FormFixture f;
        ScriptedPrompts script;
        const qint64 form = f.add_form("a", {{"照片", "image"}});
        const qint64 field_id = db_get_fields(form).first().id;
        QVERIFY(write_png(f.env.root() + "/one.png"));
        QVERIFY(write_bytes(f.env.root() + "/broken.jpg", "not a picture"));
        FormFillDialog dialog(form);
        FormFileStrip* strip = dialog.file_strip(0);
        QCOMPARE(strip->count_label()->text(), "未选择图片");
        // With the clock fixed at 1700000000 seconds, the copied file names carry that number
        // followed by the field id and the picture's index.
        TestClock clock(QDateTime::fromSecsSinceEpoch(1700000000));
        // The scripted file dialog returns three paths at once. absent.png fails with a copy
        // message, and the other two become references 0 and 1.
        script.file_answers = {f.env.root() + "/one.png\n" + f.env.root() + "/broken.jpg\n" +
                               f.env.root() + "/absent.png"};
        QVERIFY(button(strip, "+ 添加图片"));
        button(strip, "+ 添加图片")->click();
        QVERIFY2(script.last().text.startsWith("文件复制失败：absent.png: "), qPrintable(script.last().text));
        QCOMPARE(strip->references().size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^custom_form_files/1700000000_%1_0_\\d{4}\\.png$").arg(field_id))
                     .match(strip->references().at(0))
                     .hasMatch(),
                 qPrintable(strip->references().at(0)));
        QVERIFY(strip->references().at(1).contains(QStringLiteral("_%1_1_").arg(field_id)));
        QCOMPARE(strip->count_label()->text(), "已上传2张");
        // broken.jpg is copied but does not decode, so its thumbnail shows a load failure.
        QVERIFY(button(strip, "加载失败"));
        // After the first copy is deleted, add_files with no paths only refreshes the strip, which
        // now shows the missing file. Opening it shows the same text as a message.
        QFile::remove(resolve_form_file_path(strip->references().at(0)));
        strip->add_files({});
        QVERIFY(button(strip, "文件不存在"));
        strip->open_file(0);
        QCOMPARE(script.last().text, "文件不存在");

        // kept is the file of the reference that remains after index 0 is removed.
        const QString kept = resolve_form_file_path(strip->references().at(1));
        strip->remove_file(0);
        // With one picture left, the field's value is that single reference string. Its file still
        // exists after saving.
        QCOMPARE(dialog.values().first().toString(), strip->references().first());
        dialog.save();
        QVERIFY(QFile::exists(kept));
    }

    // The record list: cell texts, search, the record view's rows, deletion.
    void record_list_and_view() {
        // Record 1 is keyed by ids and holds two pictures, one present and one gone, plus a
        // 300-character line. Record 2 comes from the app, keyed by names, with one picture
        // string.
        FormFixture f;
        ScriptedPrompts script;
        const qint64 form = f.add_form("走访", {{"姓名", "text"},
                                                {"帮扶", "checkbox", R"(["低保", "医疗"])"},
                                                {"照片", "image"},
                                                {"情况", "textarea"},
                                                {"结果", "radio", R"(["好"])"}});
        const QList<FormField> fields = db_get_fields(form);
        QVERIFY(write_png(f.files_dir() + "/1_abc.png"));
        const QString long_line(300, QChar(0x4E2D));
        db_add_form_data(form,
                         QStringLiteral(R"({"%1": "张三", "%2": ["低保", "医疗"], "%3": ["custom_form_files/1_abc.png", "custom_form_files/gone.png"], "%4": "第一行\n%5"})")
                             .arg(fields.at(0).id)
                             .arg(fields.at(1).id)
                             .arg(fields.at(2).id)
                             .arg(fields.at(3).id)
                             .arg(long_line),
                         "");
        db_add_form_data(form, R"({"姓名": "李四", "照片": "custom_form_files/2_xyz.png"})", "app");
        FormDataListDialog dialog(form);
        QAbstractItemModelTester tester(dialog.model());
        FormDataModel* model = dialog.model();
        // Record 2 comes first. A single picture shows its file name, two pictures show a count
        // and checkbox values join with ", ".
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), "姓名");
        QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), "操作");
        QCOMPARE(model->index(0, 1).data().toString(), "李四");
        QCOMPARE(model->index(0, 3).data().toString(), "2_xyz.png");
        QCOMPARE(model->index(1, 2).data().toString(), "低保, 医疗");
        QCOMPARE(model->index(1, 3).data().toString(), "2张图片");

        // The search is trimmed and matches "1_abc.png" without regard to case, leaving only
        // record 1.
        dialog.search_edit()->setText(" ABC ");
        QTest::keyClick(dialog.search_edit(), Qt::Key_Return);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 1).data().toString(), "张三");

        // With no submitter shown as 未知, checkbox values join with "、" and the unanswered radio
        // shows 未选择. Rows are 42 high, the picture row 84, and the long text row grows to fit its
        // wrapped lines.
        FormRecordViewDialog view("走访", fields, model->record(0));
        QTableWidget* table = view.table();
        QCOMPARE(view.findChild<QLabel*>("record_info")->text().left(8), "提交人：未知  ");
        QCOMPARE(table->item(1, 1)->text(), "低保、医疗");
        QCOMPARE(table->item(4, 1)->text(), "未选择");
        QCOMPARE(table->rowHeight(0), 42);
        QCOMPARE(table->rowHeight(2), 84);
        QVERIFY(table->rowHeight(3) > 42 + 20);  // the long line wraps over several lines
        QStringList thumbs;
        for (QPushButton* b : table->cellWidget(2, 1)->findChildren<QPushButton*>()) thumbs << b->text();
        // The present picture's button has no text, while the missing one names the gap.
        QCOMPARE(thumbs, QStringList({"", "🖼️\n图片缺失"}));

        dialog.search_edit()->clear();
        button(&dialog, "重置")->click();
        QCOMPARE(model->rowCount(), 2);
        // The No answer cancels the first delete. The Yes answer lets the second one remove a
        // record.
        script.answers = {QMessageBox::No, QMessageBox::Yes};
        dialog.delete_record(0);
        QCOMPARE(model->rowCount(), 2);
        dialog.delete_record(0);
        QCOMPARE(script.last().text, "删除成功");
        QCOMPARE(model->rowCount(), 1);
    }

    void record_list_shows_its_actions_without_scrolling() {
        // Seven fields and more records than fit: the vertical scroll bar takes its width from
        // the table, and the actions column still ends inside the visible table.
        FormFixture f;
        // Seven text fields and 40 empty records.
        QList<QStringList> fields;
        for (const char* name : {"户主姓名", "走访日期", "家庭类别", "帮扶需求", "家中情况",
                                 "现场照片", "现场视频"})
            fields << QStringList{name, "text"};
        const qint64 form = f.add_form("入户走访", fields);
        for (int i = 0; i < 40; ++i) db_add_form_data(form, "{}", "");
        // The dialog is shown at 1100 by 700, so the columns are laid out as on screen.
        FormDataListDialog dialog(form);
        dialog.resize(1100, 700);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView* table = dialog.table();
        QVERIFY(table->verticalScrollBar()->isVisible());
        const int actions = dialog.model()->columnCount() - 1;
        // The actions column's right edge must lie within the viewport, with no horizontal scroll
        // bar.
        QVERIFY(table->columnViewportPosition(actions) + table->columnWidth(actions) <=
                table->viewport()->width());
        QVERIFY(!table->horizontalScrollBar()->isVisible());
    }

    void record_list_export_and_import_prompts() {
        FormFixture f;
        ScriptedPrompts script;
        const qint64 form = f.add_form("走访:2026", {{"姓名", "text"}});
        FormDataListDialog dialog(form);
        // Exporting with no records is refused with a message.
        dialog._export_data();
        QCOMPARE(script.last().text, "当前没有数据可导出");

        // A header that names no form field is refused, and the message lists the form's fields.
        const QString sheet = f.env.root() + "/in.csv";
        QVERIFY(write_bytes(sheet, "ID,提交时间\n1,x\n"));
        script.file_answers = {sheet};
        dialog._import_data();
        QCOMPARE(script.last().text, "文件表头与表单字段不匹配，无法导入\n\n表单字段：姓名");
        QVERIFY(write_bytes(sheet, "姓名,其他\n张三,1\n李四,2\n"));
        script.file_answers = {sheet, sheet};
        // The second sheet matches 姓名 and ignores 其他. The first import is answered No and adds
        // nothing. The second is answered Yes, after the confirmation shown second to last, and
        // imports both rows.
        script.answers = {QMessageBox::No, QMessageBox::Yes};
        dialog._import_data();
        QCOMPARE(dialog.model()->rowCount(), 0);
        dialog._import_data();
        QCOMPARE(script.shown.at(script.shown.size() - 2).text,
                 "以下字段在表单中不存在，将被忽略：\n其他\n\n匹配到的字段：姓名\n\n是否继续导入？");
        QCOMPARE(script.last().text, "导入完成！\n成功：2 条\n失败：0 条");
        QCOMPARE(dialog.model()->rowCount(), 2);

        // Exporting to the scripted path reports the count and the path, and the file must exist
        // afterwards.
        const QString out = f.env.root() + "/out.xlsx";
        script.file_answers = {out};
        dialog._export_data();
        QCOMPARE(script.last().text, "导出成功！共导出 2 条数据\n文件：" + out);
        QVERIFY(QFile::exists(out));
    }

    // The form with records is listed first. Column 3 gives each form's field count.
    void manager_page_lists_and_deletes_forms() {
        FormFixture f;
        ScriptedPrompts script;
        const qint64 empty = f.add_form("空表", {});
        const qint64 visits = f.add_form("走访", {{"姓名", "text"}, {"电话", "text"}});
        db_add_form_data(visits, "{}", "admin");
        CustomFormManagerPage page;
        QCOMPARE(column_texts(page.table(), 1), QStringList({"走访", "空表"}));
        QCOMPARE(column_texts(page.table(), 3), QStringList({"2", "0"}));
        // Filling a form with no fields is refused with a message.
        button(page.table()->cellWidget(1, 5), "填写")->click();
        QCOMPARE(script.last().text, "该表单尚未配置任何字段，请先修改表单添加字段。");
        // The Yes answer confirms deleting 走访. Only the empty form remains, and custom_form_data
        // is left with no rows.
        script.answers = {QMessageBox::Yes};
        button(page.table()->cellWidget(0, 5), "删除")->click();
        QCOMPARE(script.shown.at(script.shown.size() - 2).text,
                 "确定删除表单「走访」吗？\n将同时删除所有字段和已提交数据，不可恢复！");
        QCOMPARE(script.last().text, "删除成功");
        QCOMPARE(column_texts(page.table(), 0), QStringList({QString::number(empty)}));
        QCOMPARE(open_db()->scalar("SELECT COUNT(*) FROM custom_form_data").toInt(), 0);
    }
};

// QTEST_MAIN runs the tests under a QApplication, which the dialogs and widgets need.
QTEST_MAIN(TstFormPages)
#include "tst_form_pages.moc"
