// The smart filler of application forms on forms written by python-docx: what the analysis
// recognises (table kinds, headers, applicant), and the filled copy as python-docx reads it.
#include "core/database.h"
#include "documents/smart_template_filler.h"
#include "document_fixture.h"

#include <QtTest>

namespace {
// These ID numbers appear both in the inserted records and in the expected table lines, which
// keeps the two in step.
const QString WANG_ID = QStringLiteral("420102195403128816");
const QString JUN_ID = QStringLiteral("420102198211301234");
const QString YAN_ID = QStringLiteral("420102198507072222");
const QString LI_ID = QStringLiteral("420102194912017713");
const QString ZHAO_ID = QStringLiteral("420102195102026642");

// 王建华's household at 3号 (his own record says "户主：3号", one member writes "3 号"), with
// his father 王德胜 recorded last but named a head; 李德福 (5号) and 赵春梅 (8号) elsewhere; the
// moved-out daughter 王小燕 also in the register. Supporters in three welfare registers, one
// of them unreadable and one repeating a supporter; a moved-out child and two related
// households, one pointing at a resident id that does not exist.
void make_village(const DocumentFixture& fx) {
    // Explicit ids let the moved-out child and the related-household rows refer to the 3号 head as
    // '1' and to the 5号 head as '7'. The %1 to %5 markers are filled by the single arg() call at
    // the end.
    exec_sql(fx.env.db_path(),
             QStringLiteral(
                 "INSERT INTO resident (id, name, idcard, gender, birth_date, phone, house_no, "
                 "relation, family_count, grid_worker, bank_name, bank_card) VALUES "
                 "(1, '王建华', '%1', '男', '1954-03', '13807165521', '户主：3号', '户主', '6', "
                 "'刘桂兰', '农商银行', '6217000011112222'),"
                 "(2, '陈秀英', '420102195608094427', '女', '', '13971032258', '3号', '配偶', '6', '', '', ''),"
                 "(3, '王小军', '%2', '男', '', '15527418890', '3 号', '子', '6', '', '', ''),"
                 "(4, '王梓涵', '420102201505200021', '女', '', '', '3号', '孙女', '6', '', '', ''),"
                 "(5, '刘芳', '420102198601013344', '女', '', '', '3号', '儿媳', '6', '', '', ''),"
                 "(6, '王德胜', '420102192801015511', '男', '', '', '3号', '户主之父', '6', '', '', ''),"
                 "(7, '李德福', '%4', '男', '', '13545127733', '5号', '户主', '2', '', '', ''),"
                 "(8, '赵春梅', '%5', '女', '', '13098765432', '8号', '户主', '1', '', '', ''),"
                 "(9, '王小燕', '%3', '女', '', '18607198812', '外村12号', '户主', '3', '', '', '');"
                 "INSERT INTO low_income (name, idcard, supporters) VALUES ('王建华', '%1', "
                 "'[{\"name\": \"王小军\", \"idcard\": \"\", \"relation\": \"儿子\"}, "
                 "{\"name\": \"王小燕\", \"idcard\": \"%3\", \"relation\": \"女儿\"}]');"
                 "INSERT INTO disabled (name, idcard, supporters) VALUES ('王建华', '%1', '不是JSON');"
                 "INSERT INTO elderly (name, idcard, supporters) VALUES ('王建华', '%1', "
                 "'[{\"name\": \"王小军\", \"idcard\": \"%2\", \"relation\": \"儿子\"}]');"
                 "INSERT INTO moved_out_children (household_id, name, gender, phone, "
                 "current_address, relation) VALUES ('1', '王小燕', '女', '18607198812', '外村', '女儿');"
                 "INSERT INTO family_relations (household_id_1, household_name_1, household_id_2, "
                 "household_name_2, relation_type, description) VALUES "
                 "('7', '李德福', '1', '王建华', '亲戚', '表兄'),"
                 "('1', '王建华', '99', '赵春梅', '朋友', '');")
                 .arg(WANG_ID, JUN_ID, YAN_ID, LI_ID, ZHAO_ID));
}

// Renders the field-to-column pairs as "field:column", joined with commas, in the container's own
// iteration order. The expected strings follow that order, which is not column order:
// "name:0,phone:2,relation:1" is one example.
QString columns_text(const FormTable& table) {
    QStringList parts;
    for (const auto& [field, column] : table.columns)
        parts << field + QLatin1Char(':') + QString::number(column);
    return parts.join(QLatin1Char(','));
}

// A four-column person table with one empty data row, shared by the analysis, applicant and
// failure cases.
const QByteArray FAMILY_TABLE =
    R"({"table": [["姓名", "性别", "身份证号", "联系电话"], ["", "", "", ""]]})";
}  // namespace

class TestSmartFill : public QObject {
    Q_OBJECT

private slots:
    // The kind, header row and columns of the first table of small forms.
    void analysis_data() {
        // The type is compared as its string name, with header_row -1 and empty columns when a
        // table is not recognised. A heading above the table chooses the kind. Without a heading a
        // family table maps only its name and ID columns, and a supporter list needs a 被赡养人
        // column.
        QTest::addColumn<QByteArray>("blocks");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("header_row");
        QTest::addColumn<QString>("columns");
        QTest::newRow("heading names family members: standard columns") << QByteArray(
            R"([{"p": "二、家庭成员情况"}, )" + FAMILY_TABLE + "]")
            << "family_members" << 0 << "name:0,gender:1,idcard:2,phone:3";
        QTest::newRow("no heading: family set, name and ID only")
            << QByteArray("[" + FAMILY_TABLE + "]") << "family_members" << 0 << "name:0,idcard:2";
        QTest::newRow("heading is the last non-blank paragraph, blanks read past")
            << QByteArray(R"([{"p": "一、迁出子女情况"}, {"p": "   "}, )" + FAMILY_TABLE + "]")
            << "moved_out_children" << 0 << "name:0,gender:1,idcard:2,phone:3";
        QTest::newRow("related households") << QByteArray(
            R"([{"p": "五、家庭关系"}, {"table": [["姓名", "关系", "联系电话"], ["", "", ""]]}])")
            << "family_relations" << 0 << "name:0,phone:2,relation:1";
        QTest::newRow("supporters need a supported column")
            << QByteArray(R"([{"table": [["赡养人姓名", "被赡养人", "身份证号", "与被赡养人关系"], ["", "", "", ""]]}])")
            << "supporters" << 0 << "name:0,supported:1,idcard:2,relation:3";
        QTest::newRow("without one a supporter list reads as family")
            << QByteArray(R"([{"table": [["赡养人姓名", "身份证号", "与申请人关系"], ["", "", ""]]}])")
            << "family_members" << 0 << "name:0,idcard:1";
        QTest::newRow("header below a title row")
            << QByteArray(R"([{"table": [["家庭成员表", "", ""], ["姓名", "与户主关系", "身份证号码"], ["", "", ""]]}])")
            << "family_members" << 1 << "name:0,relation:1,idcard:2";
        QTest::newRow("heading without a person header stays unknown")
            << QByteArray(R"([{"p": "家庭成员"}, {"table": [["收入项目", "金额"], ["", ""]]}])")
            << "unknown" << -1 << "";
        QTest::newRow("empty table") << QByteArray(R"([{"p": "家庭成员"}, {"table": []}])")
                                     << "unknown" << -1 << "";
        QTest::newRow("blanks inside header texts")
            << QByteArray(R"([{"table": [["姓  名", "身 份 证 号"], ["", ""]]}])")
            << "family_members" << 0 << "name:0,idcard:1";
    }
    void analysis() {
        QFETCH(QByteArray, blocks);
        DocumentFixture fx;
        const QString path = fx.form(QStringLiteral("表.docx"), blocks);
        QString error;
        // A read error comes back through the out parameter, and it must be empty before the table
        // is looked at.
        const FormAnalysis analysis = analyze_document(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Each case has exactly one table, so first() is the table under test.
        QCOMPARE(analysis.tables.size(), 1);
        const FormTable& table = analysis.tables.first();
        QTEST(table.type, "type");
        QTEST(table.header_row, "header_row");
        QTEST(columns_text(table), "columns");
    }

    // The applicant is taken from the first paragraph with a marker, whether it is followed by a
    // full-width colon, a colon with a blank, or nothing. Without such a paragraph it comes from
    // the second row of the first table. A second row of "1" and "Tom" yields no applicant.
    void applicant_data() {
        QTest::addColumn<QByteArray>("blocks");
        QTest::addColumn<QString>("applicant");
        QTest::newRow("申请人 with full-width colon")
            << QByteArray(R"([{"p": "  申请人：张三丰  "}])") << "张三丰";
        QTest::newRow("承诺人 with colon and blank") << QByteArray(R"([{"p": "承诺人: 李四"}])")
                                                   << "李四";
        QTest::newRow("本人姓名 directly followed by the name")
            << QByteArray(R"([{"p": "本人姓名王五，现居住于本村"}])") << "王五";
        QTest::newRow("first matching paragraph wins")
            << QByteArray(R"([{"p": "申请人：赵六"}, {"p": "申请人：钱七"}])") << "赵六";
        QTest::newRow("second row of the first table") << QByteArray(
            R"([{"table": [["姓名", "性别"], ["  孙八  ", "男"]]}])") << "孙八";
        QTest::newRow("a second-row cell that is no name")
            << QByteArray(R"([{"table": [["序号", "姓名"], ["1", "Tom"]]}])") << "";
        QTest::newRow("empty first table") << QByteArray(R"([{"table": []}])") << "";
    }
    void applicant() {
        QFETCH(QByteArray, blocks);
        DocumentFixture fx;
        // analyze_document is called here without the error pointer.
        QTEST(analyze_document(fx.form(QStringLiteral("表.docx"), blocks)).applicant_name,
              "applicant");
    }

    // A whole form: the given applicant wins over the form's, his family under "户主：3号"
    // (six people into three rows, an old name overwritten), the supporters (one without ID
    // number, one listed twice, one register unreadable), the moved-out daughter, the related
    // households and placeholders split over runs, in the body and the page header.
    void fills_a_whole_form() {
        DocumentFixture fx;
        make_village(fx);
        // TestClock pins the time the fill reads, so every {{日期}} gets a known text.
        TestClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        const QString form = fx.form(QStringLiteral("低保申请表.docx"), QByteArray(R"([
            {"header": "{{日期}}"},
            {"p": "申请人：赵春梅"},
            {"p": ["本人姓名{{", "姓名}}，身份证号{{身份", "证号}}"]},
            {"p": "二、家庭成员情况"},
            {"table": [["姓名", "性别", "身份证号", "联系电话"], ["旧名字", "", "", ""],
                       ["", "", "", ""], ["", "", "", ""]]},
            {"p": "附表一"},
            {"table": [["赡养人姓名", "被赡养人", "身份证号", "与被赡养人关系"], ["", "", "", ""]]},
            {"p": "三、迁出子女情况"},
            {"table": [["姓名", "性别", "身份证号", "联系电话", "与户主关系"], ["", "", "", "", ""]]},
            {"p": "四、家庭关系"},
            {"table": [["姓名", "性别", "身份证号", "联系电话", "关系"], ["", "", "", "", ""]]},
            {"p": "填表日期：{{日期}}"}
        ])"));
        // The template's digest is compared after the fill to show the form was only read.
        const QByteArray before = DocumentFixture::digest(form);
        // The output sits in a subfolder that this test does not create, and the fill is still
        // expected to succeed.
        const QString output = fx.outside.filePath(QStringLiteral("新文件夹/低保申请表_已填充.docx"));

        // The name passed in overrides the form's own 申请人 line.
        const SmartFillResult result = smart_fill(form, output, QStringLiteral("王建华"));
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(result.applicant_name, QStringLiteral("王建华"));
        QVERIFY(result.resident_found);
        // The 4 placeholders are {{姓名}} and {{身份证号}}, each split over runs, plus {{日期}} in the
        // page header and in the last paragraph.
        QCOMPARE(result.message,
                 QStringLiteral("填充完成：家庭成员6人，迁出子女1人，家庭关系2人，"
                                "赡养抚养扶养人2人，占位符4处"));
        QCOMPARE(result.family_members_count, 6);
        QCOMPARE(result.supporters_count, 2);
        QCOMPARE(result.moc_count, 1);
        QCOMPARE(result.fr_count, 2);
        QCOMPARE(DocumentFixture::digest(form), before);

        const QJsonObject filled = DocumentFixture::inspect_docx(output);
        // The template has three data rows and six are written, so the table grows, and the old
        // name in its first row is overwritten. The two members whose relation contains 户主 come
        // first and the rest follow in id order. The member recorded at "3 号" counts as one of the
        // household, while the daughter at 外村12号 does not.
        QCOMPARE(table_lines(filled, 0),
                 QStringList({QStringLiteral("姓名|性别|身份证号|联系电话"),
                              QStringLiteral("王建华|男|%1|13807165521").arg(WANG_ID),
                              QStringLiteral("王德胜|男|420102192801015511|"),
                              QStringLiteral("陈秀英|女|420102195608094427|13971032258"),
                              QStringLiteral("王小军|男|%1|15527418890").arg(JUN_ID),
                              QStringLiteral("王梓涵|女|420102201505200021|"),
                              QStringLiteral("刘芳|女|420102198601013344|")}));
        // The supporter listed in two registers appears once, with his ID, and the unreadable
        // register adds nothing. Each 被赡养人 cell gets the applicant.
        QCOMPARE(table_lines(filled, 1),
                 QStringList({QStringLiteral("赡养人姓名|被赡养人|身份证号|与被赡养人关系"),
                              QStringLiteral("王小军|王建华|%1|儿子").arg(JUN_ID),
                              QStringLiteral("王小燕|王建华|%1|女儿").arg(YAN_ID)}));
        // The moved-out row carries the relation from moved_out_children, and it also shows an ID
        // number, although that table stores none.
        QCOMPARE(table_lines(filled, 2),
                 QStringList({QStringLiteral("姓名|性别|身份证号|联系电话|与户主关系"),
                              QStringLiteral("王小燕|女|%1|18607198812|女儿").arg(YAN_ID)}));
        // Related households are listed whichever side of the relation holds the applicant's id.
        // The row pointing at the missing id 99 is still filled with the named resident's data,
        // and the 关系 column gets relation_type, not description.
        QCOMPARE(table_lines(filled, 3),
                 QStringList({QStringLiteral("姓名|性别|身份证号|联系电话|关系"),
                              QStringLiteral("李德福|男|%1|13545127733|亲戚").arg(LI_ID),
                              QStringLiteral("赵春梅|女|%1|13098765432|朋友").arg(ZHAO_ID)}));
        const QJsonArray paragraphs = filled.value(QStringLiteral("paragraphs")).toArray();
        // Index 1 is the placeholder paragraph, because paragraph 0 is the 申请人 line; the runs
        // split inside the braces are rejoined before replacement.
        QCOMPARE(paragraphs.at(1).toString(),
                 QStringLiteral("本人姓名王建华，身份证号") + WANG_ID);
        // The date is written as 年月日 with the month and day padded to two digits.
        QCOMPARE(paragraphs.last().toString(), QStringLiteral("填表日期：2026年03月05日"));
        // The page header's placeholder is replaced as well as the body's.
        QCOMPARE(filled.value(QStringLiteral("header")).toString(), QStringLiteral("2026年03月05日"));
    }

    // Without a given name the form's applicant is taken; the chat's lines show the counts
    // (moved-out children and related households only when there are some).
    void detected_applicant_and_the_chat_lines() {
        DocumentFixture fx;
        make_village(fx);
        const QString form = fx.form(QStringLiteral("申请表.docx"), QByteArray(R"([
            {"p": "申请人：李德福"}, {"p": "二、家庭成员情况"}, )" + FAMILY_TABLE + "]"));
        // smart_fill_output_path puts the copy in the fixture's outside folder with _已填充 added to
        // the base name.
        const QString output = smart_fill_output_path(form);
        QCOMPARE(output, fx.outside.filePath(QStringLiteral("申请表_已填充.docx")));
        const SmartFillResult result = smart_fill(form, output);
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(table_lines(DocumentFixture::inspect_docx(output), 0).at(1),
                 QStringLiteral("李德福|男|%1|13545127733").arg(LI_ID));
        // The applicant at 5号 lives alone, hence 1 of 1 family members. One related household
        // exists, but the form has no table for it, hence 填充0人（共1人）. No moved-out line appears
        // because there are none.
        QCOMPARE(smart_fill_done_text(QStringLiteral("申请表.docx"), result),
                 QStringLiteral("✅ 智能分析填充完成！\n\n📄 文件：申请表.docx\n👤 申请人：李德福\n"
                                "✅ 已找到居民信息\n"
                                "\U0001F468\u200D\U0001F469\u200D\U0001F467 家庭成员：填充1人（共1人）\n"
                                "🔗 家庭关系：填充0人（共1人）\n"
                                "🤝 赡养抚养扶养人：填充0人（共0人）\n📝 占位符替换：0处\n\n"
                                "📥 点击下方按钮下载填充后的文件"));
    }

    // A two-level header (姓名 and 性别 merged down, 联系方式 across two columns), a nested table
    // in a data cell: the second header row is not a data row and keeps its texts.
    void merged_header_rows_are_not_written() {
        // Row 0 holds 姓名 and 性别 merged down into row 1, and 联系方式 merged across columns 2 and 3.
        // Row 1 holds the sub-headers. A nested table sits in cell (2, 3) of the first data row.
        DocumentFixture fx;
        make_village(fx);
        const QString form = fx.form(QStringLiteral("表.docx"), QByteArray(R"([
            {"p": "家庭成员"},
            {"table": [["姓名", "性别", "联系方式", ""], ["", "", "电话", "备注"],
                       ["", "", "", ""], ["", "", "", ""]],
             "merge": [[0, 0, 1, 0], [0, 1, 1, 1], [0, 2, 0, 3]], "nested": [2, 3]}
        ])"));
        const QString output = fx.outside.filePath(QStringLiteral("out.docx"));
        const SmartFillResult result = smart_fill(form, output, QStringLiteral("李德福"));
        QVERIFY2(result.success, qPrintable(result.message));
        // The second header row keeps its texts. Data goes into the first row after it, with 电话
        // serving as the phone column and the 备注 cell holding the nested table left empty.
        const QStringList lines = table_lines(DocumentFixture::inspect_docx(output), 0);
        QCOMPARE(lines.at(1), QStringLiteral("姓名|性别|电话|备注"));
        QCOMPARE(lines.at(2), QStringLiteral("李德福|男|13545127733|"));
    }

    // An output of "SAME" makes the target the form itself. not_a_docx writes plain text under a
    // .docx name. message is compared as a prefix only, since the reader's own text may follow.
    void failures_data() {
        QTest::addColumn<QString>("applicant");
        QTest::addColumn<QString>("output");  // "SAME": the form itself
        QTest::addColumn<bool>("not_a_docx");
        QTest::addColumn<QString>("message");
        QTest::newRow("no applicant anywhere") << "" << "out.docx" << false
                                               << "未能识别申请人姓名，请手动输入";
        QTest::newRow("no such resident") << "不存在" << "out.docx" << false << "未找到居民：不存在";
        QTest::newRow("output is the form") << "王建华" << "SAME" << false
                                            << "填充失败：保存路径不能与模板文件相同";
        QTest::newRow("not a Word file") << "王建华" << "out.docx" << true << "填充失败：";
    }
    void failures() {
        QFETCH(QString, applicant);
        QFETCH(QString, output);
        QFETCH(bool, not_a_docx);
        QFETCH(QString, message);
        DocumentFixture fx;
        make_village(fx);
        const QString form =
            not_a_docx ? fx.write_file(QStringLiteral("表.docx"), "plain text, not a package")
                       : fx.form(QStringLiteral("表.docx"), "[" + FAMILY_TABLE + "]");
        // In every failure the form must come out unchanged.
        const QByteArray before = DocumentFixture::digest(form);
        const QString target =
            output == QStringLiteral("SAME") ? form : fx.outside.filePath(output);
        const SmartFillResult result = smart_fill(form, target, applicant);
        QVERIFY(!result.success);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        QCOMPARE(DocumentFixture::digest(form), before);
        // When the target is the form itself its existence proves nothing, so the check applies
        // only to a separate output.
        if (target != form) QVERIFY(!QFile::exists(target));
    }

    void analysis_summary() {
        // The analysis is built by hand without a file. 表格数 reports table_count as given, while
        // the per-kind counts come from the tables list: two family tables and one supporter
        // table.
        FormAnalysis analysis;
        analysis.paragraph_count = 12;
        analysis.table_count = 3;
        FormTable family, supporters;
        family.type = form_table::FAMILY_MEMBERS;
        supporters.type = form_table::SUPPORTERS;
        analysis.tables = {family, supporters, family};
        QCOMPARE(analysis_summary_text(analysis),
                 QStringLiteral("📊 文档分析结果：\n  - 段落数：12\n  - 表格数：3\n  - 家庭成员表：2个\n"
                                "  - 赡养抚养扶养人表：1个\n  - 未能自动识别申请人，需手动输入"));
        // With an applicant set, the last line names that applicant instead of asking for manual
        // input.
        analysis.applicant_name = QStringLiteral("王建华");
        QVERIFY(analysis_summary_text(analysis).endsWith(QStringLiteral("\n  - 自动识别申请人：王建华")));
    }
};

// The smart filler needs no widgets, so a GUI-less test application is enough.
QTEST_GUILESS_MAIN(TestSmartFill)
#include "tst_smart_fill.moc"
