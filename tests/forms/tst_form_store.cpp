// Storage of forms, fields and records, and the designer's field-list save.
#include "core/database.h"
#include "forms/form_store.h"
#include "forms/form_values.h"
#include "form_fixture.h"

#include <QtTest>

class TstFormStore : public QObject {
    Q_OBJECT

    static int count(const QString& sql) { return open_db()->scalar(sql).toInt(); }

private Q_SLOTS:
    // Forms, fields and records are added, listed, changed and read back, with a fake clock so
    // that every created and updated stamp can be compared exactly.
    void forms_fields_and_records_round_trip() {
        FormFixture f;
        // The clock starts at 09:00 and each advance(60) moves it one minute, which gives the
        // 09:01 and 09:02 stamps checked below.
        TestClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        const qint64 first = *db_add_form("走访记录", "每月走访", "admin");
        const qint64 second = *db_add_form("隐患排查", "", "clerk");
        QCOMPARE(db_get_forms().size(), 2);
        // The second form was added after the first but is listed first.
        QCOMPARE(db_get_forms().first().id, second);  // newest first
        clock.advance(60);
        QVERIFY(db_update_form(first, "走访登记", "改"));
        const CustomForm form = *db_get_form(first);
        QCOMPARE(form.form_name, "走访登记");
        // The update moved the clock to 09:01 for updated_at, while created_at keeps the 09:00 of
        // the insert.
        QCOMPARE(form.created_at, "2026-03-04 09:00:00");
        QCOMPARE(form.updated_at, "2026-03-04 09:01:00");
        // An unknown id gives an empty optional, not a default form.
        QVERIFY(!db_get_form(999));

        // The arguments after the type are the required flag, the options JSON and the sort order;
        // 姓名 below is added without a sort order.
        QVERIFY(db_add_field(first, "日期", "date", true, QString(), 5));
        QVERIFY(db_add_field(first, "姓名", "text", false));
        QVERIFY(db_add_field(first, "情况", "radio", false, R"(["好", "差"])", 5));
        const QList<FormField> fields = db_get_fields(first);
        QCOMPARE(fields.size(), 3);
        // 姓名 has sort order 0 and is listed first; 日期 and 情况 both have 5, and 日期 was added first,
        // so the tie is broken by id.
        QCOMPARE(fields.at(0).field_name, "姓名");  // sort_order 0, then 5 by id
        QCOMPARE(fields.at(1).field_name, "日期");
        QVERIFY(fields.at(1).is_required);
        QCOMPARE(fields.at(2).options_json, R"(["好", "差"])");
        QCOMPARE(db_count_fields().value(first), 3);
        // The second form has no fields, so its count reads 0 whether or not the map holds an
        // entry for it.
        QCOMPARE(db_count_fields().value(second), 0);

        QVERIFY(db_add_form_data(first, R"({"1": "a"})", "admin"));
        QVERIFY(db_add_form_data(first, R"({"1": "b"})", "app"));
        const QList<FormRecord> records = db_get_form_data_list(first);
        QCOMPARE(records.size(), 2);
        // The second submission, by "app", is listed first.
        QCOMPARE(records.first().submit_user, "app");  // newest first
        clock.advance(60);
        QVERIFY(db_update_form_data(records.first().id, R"({"1": "c"})"));
        const FormRecord changed = *db_get_form_data(records.first().id);
        QCOMPARE(changed.data_json, R"({"1": "c"})");
        // Both records were added after the first advance, so submit_time is 09:01; the update
        // after the second advance sets updated_time to 09:02 and leaves submit_time alone.
        QCOMPARE(changed.submit_time, "2026-03-04 09:01:00");
        QCOMPARE(changed.updated_time, "2026-03-04 09:02:00");
        QVERIFY(db_delete_form_data(changed.id));
        // One of the two records is deleted, so one is left.
        QCOMPARE(db_get_form_data_list(first).size(), 1);
    }

    // Deleting a form with 3 fields and 10 records removes 14 rows and no files; other forms
    // keep theirs.
    void deleting_a_form_removes_its_rows_only() {
        FormFixture f;
        // add_form takes a form name and field specs of name, type and optional options JSON.
        const qint64 form = f.add_form("a", {{"x", "text"}, {"y", "image"}, {"z", "date"}});
        const qint64 other = f.add_form("b", {{"x", "text"}});
        for (int i = 0; i < 10; ++i) db_add_form_data(form, "{}", "admin");
        db_add_form_data(other, "{}", "admin");
        // The file lies in the shared files folder, so its survival shows the deletion does not
        // empty that folder.
        QVERIFY(write_bytes(f.files_dir() + "/kept.jpg", "x"));
        // One sum over the three tables means the drop counts every kind of row: 1 form, 3 fields
        // and 10 records make 14.
        const int before = count("SELECT (SELECT COUNT(*) FROM custom_forms) + (SELECT COUNT(*) FROM "
                                 "custom_form_fields) + (SELECT COUNT(*) FROM custom_form_data)");
        QVERIFY(db_delete_form(form));
        const int after = count("SELECT (SELECT COUNT(*) FROM custom_forms) + (SELECT COUNT(*) FROM "
                                "custom_form_fields) + (SELECT COUNT(*) FROM custom_form_data)");
        QCOMPARE(before - after, 14);
        QCOMPARE(db_get_fields(other).size(), 1);
        QVERIFY(QFile::exists(f.files_dir() + "/kept.jpg"));
    }

    // The designer's save keeps the ids of kept fields, so that records keyed by id keep their
    // values across a rename; removed fields go, new ones come, another form's field is no
    // target.
    void replacing_fields_keeps_identity() {
        FormFixture f;
        const qint64 form = f.add_form("a", {{"姓名", "text"}, {"电话", "text"}, {"旧", "text"}});
        const qint64 other = f.add_form("b", {{"别的", "text"}});
        // name_id is the first field's id, and the record below stores its value under that id as
        // a JSON string key.
        QList<FormField> fields = db_get_fields(form);
        const qint64 name_id = fields.at(0).id;
        db_add_form_data(form, QStringLiteral(R"({"%1": "张三"})").arg(name_id), "admin");

        // The kept field is renamed, the third field ("旧") is dropped, a field with no id is
        // added, and a field of the other form is slipped into the list.
        fields[0].field_name = "户主姓名";
        fields.removeAt(2);
        FormField added;
        added.field_name = "地址";
        added.field_type = "textarea";
        fields << added;
        FormField foreign = db_get_fields(other).first();
        foreign.field_name = "被改";
        fields << foreign;
        QVERIFY(db_replace_fields(form, fields));

        const QList<FormField> stored = db_get_fields(form);
        QStringList names;
        for (const FormField& field : stored) names << field.field_name;
        // The foreign field is not in the stored list, and the added field with sort order 0 comes
        // first.
        QCOMPARE(names, QStringList({"地址", "户主姓名", "电话"}));  // sort order 0 first
        QCOMPARE(stored.at(1).id, name_id);
        // The other form's field keeps its old name: the save did not write through its id.
        QCOMPARE(db_get_fields(other).first().field_name, "别的");
        const FormRecord record = db_get_form_data_list(form).first();
        // The value stored before the rename is found through the renamed field, because the
        // record's key is the unchanged id.
        QCOMPARE(FormValues::parse(record.data_json).value(stored.at(1)).toString(), "张三");
    }

    void failures_give_neutral_results() {
        FormFixture f;
        // With the records table gone, every record query fails.
        open_db()->exec("DROP TABLE custom_form_data");
        // Each failure gives its neutral result: false, an empty list or an empty optional.
        QVERIFY(!db_add_form_data(1, "{}", "admin"));
        QVERIFY(db_get_form_data_list(1).isEmpty());
        QVERIFY(!db_get_form_data(1));
        // The form is added after the drop; its fields live in a table that still exists.
        const qint64 form = f.add_form("a", {{"x", "text"}});
        // The deletion is one transaction: the fields stay when the records cannot go.
        QVERIFY(!db_delete_form(form));
        QCOMPARE(db_get_fields(form).size(), 1);
        QVERIFY(db_get_form(form));
    }
};

QTEST_GUILESS_MAIN(TstFormStore)
#include "tst_form_store.moc"
