// Record values of custom forms: lookup by field id then name, the value forms per type, file
// references and the texts the list, the view and the designer show.
#include "forms/form_values.h"
#include "form_fixture.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// Sets only id, name and type, and leaves the other members of FormField at their defaults.
FormField field(qint64 id, const QString& name, const QString& type = QStringLiteral("text")) {
    FormField f;
    f.id = id;
    f.field_name = name;
    f.field_type = type;
    return f;
}
}  // namespace

// Each *_data slot supplies rows that the slot of the same name runs one at a time, so one bad row
// names itself in the failure.
class TstFormValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every row is looked up as field 12 named 姓名 and shown with list_cell_text, so the cell is
    // the list text for that stored data.
    void value_is_found_by_id_then_name_data() {
        QTest::addColumn<QString>("data_json");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cell");
        // With both keys present the id key 12 wins, giving 张三 rather than 李四.
        QTest::newRow("id over name") << R"({"12": "张三", "姓名": "李四"})" << "text" << "张三";
        // An empty string or null under the id counts as no value, so the lookup goes on to the
        // name key.
        QTest::newRow("empty id falls to name") << R"({"12": "", "姓名": "李四"})" << "text" << "李四";
        QTest::newRow("null id falls to name") << R"({"12": null, "姓名": "李四"})" << "text" << "李四";
        QTest::newRow("name only (the app)") << R"({"姓名": "王五"})" << "text" << "王五";
        // Keys that match neither 12 nor 姓名 are not used, which leaves an empty cell.
        QTest::newRow("unknown keys ignored") << R"({"99": "x", "备注": "y"})" << "text" << "";
        QTest::newRow("a number shown as text") << R"({"12": 42})" << "text" << "42";
        // Data that is not JSON, or JSON whose root is not an object, yields empty values instead
        // of an error.
        QTest::newRow("not JSON") << "{不是JSON" << "text" << "";
        QTest::newRow("a list, not an object") << R"(["张三"])" << "text" << "";
        QTest::newRow("checkbox list") << R"({"12": ["甲", "乙"]})" << "checkbox" << "甲, 乙";
        // The stored value is a string holding a JSON list; it is decoded a second time and joined
        // like a real list.
        QTest::newRow("checkbox as text of a list") << "{\"12\": \"[\\\"甲\\\",\\\"乙\\\"]\"}" << "checkbox"
                                                    << "甲, 乙";
        // One file reference shows only its file name, without the custom_form_files folder.
        QTest::newRow("one image") << R"({"12": "custom_form_files/1_2_0_1234.jpg"})" << "image"
                                   << "1_2_0_1234.jpg";
        // Two or more references, split at the semicolon here or given as a list below, show a
        // count instead of names.
        QTest::newRow("two images") << R"({"12": "custom_form_files/a.jpg;custom_form_files/b.jpg"})"
                                    << "image" << "2张图片";
        QTest::newRow("three videos as a list") << R"({"12": ["a.mp4", "b.mp4", "c.mp4"]})"
                                                << "video" << "3个视频";
        // An empty reference gives an empty cell, not a count of zero.
        QTest::newRow("no files") << R"({"12": ""})" << "image" << "";
    }
    void value_is_found_by_id_then_name() {
        QFETCH(QString, data_json);
        QFETCH(QString, type);
        QFETCH(QString, cell);
        const FormField f = field(12, QStringLiteral("姓名"), type);
        // Runs the whole path: stored JSON text, then the value of the field, then its list text.
        QCOMPARE(list_cell_text(f, FormValues::parse(data_json).value(f)), cell);
    }

    // The record view uses other texts than the list: checked options are joined with 、 instead of
    // a comma, and an empty value shows 未选择 for a radio field but 无 for a text field.
    void record_view_texts() {
        const FormValues values = FormValues::parse(R"({"1": ["甲", "乙"], "2": "", "3": ""})");
        // The value is looked up with a text-type field of the same id and name; only the display
        // call gets the real type.
        QCOMPARE(view_cell_text(field(1, "a", "checkbox"), values.value(field(1, "a"))), "甲、乙");
        QCOMPARE(view_cell_text(field(2, "b", "radio"), values.value(field(2, "b"))), "未选择");
        QCOMPARE(view_cell_text(field(3, "c", "text"), values.value(field(3, "c"))), "无");
    }

    // Saved records are keyed by field id; keys of the app's field names are replaced, and
    // values of fields the designer removed stay in the stored text.
    void record_json_keys_by_id_and_keeps_unknown_keys() {
        // Field 3's old value sits under its name and field 4's under its id, so both key forms
        // are replaced by the new values.
        const QList<FormField> fields = {field(3, "姓名"), field(4, "爱好", "checkbox")};
        const FormValues previous =
            FormValues::parse(R"({"姓名": "张三", "9": "旧字段的值", "4": ["甲"]})");
        // New values go to the fields by position, and the keys come out sorted: 3, 4, then 9.
        QCOMPARE(record_json(fields, {QString("张三"), QJsonArray{"甲", "乙"}}, previous),
                 R"({"3": "张三", "4": ["甲", "乙"], "9": "旧字段的值"})");
    }

    void file_lists_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("refs");
        // A semicolon-separated text is split and each part trimmed; blank parts, and blank items
        // of a list, are dropped.
        QTest::newRow("semicolon") << QJsonValue(" a.jpg ; b.jpg ") << QStringList{"a.jpg", "b.jpg"};
        QTest::newRow("list") << QJsonValue(QJsonArray{"a.jpg", " ", "b.jpg"})
                              << QStringList{"a.jpg", "b.jpg"};
        QTest::newRow("text of a list") << QJsonValue(R"(["a.jpg", "b.jpg"])")
                                        << QStringList{"a.jpg", "b.jpg"};
        // The text [] does not become an empty list: it is kept whole as one reference.
        QTest::newRow("text of an empty list") << QJsonValue("[]") << QStringList{"[]"};
        // Only blanks around the semicolon leave nothing at all.
        QTest::newRow("a semicolon between blanks") << QJsonValue("  ;  ") << QStringList{};
        QTest::newRow("nothing") << QJsonValue() << QStringList{};
        // A backslash is kept as stored here; it only turns into a slash when the reference is
        // resolved.
        QTest::newRow("one") << QJsonValue("custom_form_files\\a.jpg")
                             << QStringList{"custom_form_files\\a.jpg"};
    }
    void file_lists() {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, refs);
        QCOMPARE(parse_form_file_list(value), refs);
    }

    void checkbox_values_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("checked");
        // Checked options come from a list, from a string holding a JSON list, or from any other
        // string as one option; an empty string checks nothing.
        QTest::newRow("list") << QJsonValue(QJsonArray{"甲", "乙"}) << QStringList{"甲", "乙"};
        QTest::newRow("text of a list") << QJsonValue(R"(["甲","乙"])") << QStringList{"甲", "乙"};
        QTest::newRow("one plain option") << QJsonValue("甲") << QStringList{"甲"};
        QTest::newRow("empty") << QJsonValue("") << QStringList{};
    }
    void checkbox_values() {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, checked);
        QCOMPARE(parse_checkbox_value(value), checked);
    }

    // Stored references in every form they arrive in, against a writable program folder.
    void references_resolve_data() {
        // Each ref is resolved inside a fresh fixture; the expected column is joined to that
        // fixture's program folder, and an empty one means the result is an empty string.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("below_program");  // expected path below the program folder
        QTest::newRow("forward slash") << "custom_form_files/a b.jpg" << "custom_form_files/a b.jpg";
        // Backslashes and doubled slashes both end up as single forward slashes.
        QTest::newRow("backslash") << "custom_form_files\\a b.jpg" << "custom_form_files/a b.jpg";
        QTest::newRow("doubled slash") << "custom_form_files//a b.jpg" << "custom_form_files/a b.jpg";
        // For a link only the part after /files/ is used: host and port are ignored and %20
        // decodes to a space.
        QTest::newRow("link to the files route")
            << "http://192.168.1.5:5000/files/custom_form_files/a%20b.jpg"
            << "custom_form_files/a b.jpg";
        // The query is dropped, and %5C, an encoded backslash, separates like a raw one.
        QTest::newRow("https link with a query")
            << "https://h/files/custom_form_files%5Ca%20b.jpg?t=1" << "custom_form_files/a b.jpg";
        QTest::newRow("link with an encoded backslash after the folder")
            << "http://h/files/custom_form_files\\a%20b.jpg" << "custom_form_files/a b.jpg";
        // A path that leaves custom_form_files through .. resolves to an empty string rather than
        // to a file elsewhere in the program folder.
        QTest::newRow("climbing out") << "custom_form_files/../../village.db" << "";
        // A blank reference also gives an empty string.
        QTest::newRow("empty") << "  " << "";
    }
    void references_resolve() {
        QFETCH(QString, ref);
        QFETCH(QString, below_program);
        // The fixture is made before the call, since the expected path lies below its program
        // folder.
        FormFixture f;
        const QString expected =
            below_program.isEmpty() ? QString() : f.program.path() + "/" + below_program;
        QCOMPARE(resolve_form_file_path(ref), expected);
    }

    void absolute_references_stay() {
        FormFixture f;
        // Absolute paths come back unchanged except that a drive path gets forward slashes; from a
        // list only the first entry is resolved; a link without the /files/ route is returned as
        // it is.
        QCOMPARE(resolve_form_file_path(QString("/srv/photos/a.jpg")), QString("/srv/photos/a.jpg"));
        QCOMPARE(resolve_form_file_path(QString("D:\\photos\\a.jpg")), QString("D:/photos/a.jpg"));
        QCOMPARE(resolve_form_file_path(QJsonArray{"/x/first.jpg", "/x/second.jpg"}),
                 QString("/x/first.jpg"));
        QCOMPARE(resolve_form_file_path(QString("http://example.org/a.jpg")),
                 QString("http://example.org/a.jpg"));
    }

    // An installed copy writes attachments to the data folder and finds them there; a file an
    // older portable copy left in the program folder is still found.
    void read_only_program_folder_uses_the_data_folder() {
        // old.jpg is written while the program folder is still writable, before read_only exists.
        FormFixture f;
        QVERIFY(write_bytes(f.program.path() + "/custom_form_files/old.jpg", "old"));
        // From here to the end of the test the files folder is the one in the data folder.
        const ReadOnlyProgramDir read_only(f.program.path(), f.env);
        QCOMPARE(get_custom_form_files_dir(), f.env.data_dir() + "/custom_form_files");
        QVERIFY(write_bytes(f.env.data_dir() + "/custom_form_files/new.jpg", "new"));
        QCOMPARE(resolve_form_file_path(QString("custom_form_files\\new.jpg")),
                 f.env.data_dir() + "/custom_form_files/new.jpg");
        // old.jpg exists only in the program folder and resolves there.
        QCOMPARE(resolve_form_file_path(QString("custom_form_files/old.jpg")),
                 f.program.path() + "/custom_form_files/old.jpg");
        // A missing file resolves into the data folder, so the program folder is used only for a
        // file that exists in it.
        QCOMPARE(resolve_form_file_path(QString("custom_form_files/missing.jpg")),
                 f.env.data_dir() + "/custom_form_files/missing.jpg");
    }

    void option_input_is_split_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("options");
        // A single line is split at ASCII commas; once there are several lines, each line is one
        // option and its commas stay.
        QTest::newRow("commas on one line") << "甲,乙,丙" << QStringList{"甲", "乙", "丙"};
        QTest::newRow("commas and a second line") << "甲,乙\n丙" << QStringList{"甲,乙", "丙"};
        // The full-width comma is not a separator.
        QTest::newRow("full-width commas do not split") << "甲，乙" << QStringList{"甲，乙"};
        // Lines are trimmed, \r\n ends a line like \n, and blank lines are dropped, so input of
        // blanks only gives an empty list.
        QTest::newRow("lines, blanks dropped") << "  甲 \n\n 乙\r\n" << QStringList{"甲", "乙"};
        QTest::newRow("nothing") << "  \n " << QStringList{};
    }
    void option_input_is_split() {
        QFETCH(QString, input);
        QFETCH(QStringList, options);
        QCOMPARE(split_option_input(input), options);
    }

    void stored_options() {
        // Options are stored as JSON list text with a space after each comma; no options store a
        // null string rather than [].
        QCOMPARE(options_json_of({"甲", "乙"}), R"(["甲", "乙"])");
        QCOMPARE(options_json_of({}), QString());
        QCOMPARE(parse_options(R"(["甲", "乙"])"), QStringList({"甲", "乙"}));
        // parse_options reads only a JSON list: comma text or an object gives no options.
        QCOMPARE(parse_options("甲,乙"), QStringList());
        QCOMPARE(parse_options(R"({"a": 1})"), QStringList());
        // options_input_text turns a stored list into one option per line for editing and returns
        // text that is not a list unchanged.
        QCOMPARE(options_input_text(R"(["甲", "乙"])"), "甲\n乙");
        QCOMPARE(options_input_text("甲,乙"), "甲,乙");
    }

    void search_matches_id_values_and_time() {
        // Record 37 holds a name, a file reference and checked options; the fourth member, admin,
        // is not searched, as the misses below show.
        FormRecord record{37, 1, R"({"1": "张三", "2": ["custom_form_files/1_abc.jpg"], "3": ["甲", "乙"]})",
                          "admin", "2026-03-04 10:00:00", ""};
        const FormValues values = FormValues::parse(record.data_json);
        // Hits cover the id, part of a value, a file name in another letter case, the checkbox
        // text as the list shows it, the start of the stored time, and the empty query.
        for (const char* hit : {"37", "张", "ABC", "甲, 乙", "2026-03", ""})
            QVERIFY2(record_matches(record, values, hit), hit);
        // 李四 appears nowhere in the record, admin only in the member that is not searched, and 38
        // is another id.
        for (const char* miss : {"李四", "admin", "38"})
            QVERIFY2(!record_matches(record, values, miss), miss);
    }

    void dates_and_times() {
        // Dates are year-month-day with hyphens, single-digit month and day allowed; slashes or an
        // out-of-range month give an invalid date.
        QCOMPARE(parse_date_value("2026-3-4"), QDate(2026, 3, 4));
        QVERIFY(!parse_date_value("2026/03/04").isValid());
        QVERIFY(!parse_date_value("2026-13-40").isValid());
        // Times keep hours and minutes, so seconds are dropped; a one-digit hour is accepted and
        // text that is not h:mm is invalid.
        QCOMPARE(parse_time_value("08:30:15"), QTime(8, 30));
        QCOMPARE(parse_time_value("8:05"), QTime(8, 5));
        QVERIFY(!parse_time_value("下午三点").isValid());
    }
};

QTEST_GUILESS_MAIN(TstFormValues)
#include "tst_form_values.moc"
