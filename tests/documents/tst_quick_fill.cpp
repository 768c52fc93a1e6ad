// The chat's quick spreadsheet fill: the header rule, the header mapping, the walk down the
// name column, on workbooks written by openpyxl and read back with it.
#include "core/database.h"
#include "documents/filled_copy.h"
#include "documents/quick_sheet_fill.h"
#include "documents/quick_word_fill.h"
#include "document_fixture.h"

#include <QtTest>

namespace {
// Four residents cover the fill's cases. One has every field, one has an empty bank card, and one
// has a phone of three blanks. The fourth is listed in the roster only below the point where the
// walk stops.
void make_residents(const DocumentFixture& fx) {
    exec_sql(fx.env.db_path(),
             QStringLiteral(
                 "INSERT INTO resident (name, idcard, gender, phone, house_no, family_count, "
                 "bank_card) VALUES "
                 "('王建华', '420102195403128816', '男', '13807165521', '3号', '4', '6217000011112222'),"
                 "('李德福', '420102194912017713', '男', '13545127733', '5号', '2', ''),"
                 "('赵春梅', '420102195102026642', '女', '   ', '8号', '1', ''),"
                 "('王小燕', '420102198507072222', '女', '18607198812', '外村', '3', '');"));
}

// Rows as JSON for openpyxl: a title row, the header on row 2, then the list.
const QByteArray ROSTER = R"([
    ["2026年度补贴发放花名册"],
    ["序号", "姓名", "身份证号", "年龄", "联系电话", "银行卡号", "家庭人数"],
    [1, "王建华"],
    [2, null],
    [null, "合计"],
    [3, "不存在"],
    [4, null],
    [5, null],
    [6, "  赵春梅 "],
    [7, "李德福", "旧号码"],
    [null, null], [null, "  "], [null, null],
    [8, "王小燕"]
])";
}  // namespace

class TestQuickFill : public QObject {
    Q_OBJECT

private slots:
    // Each row gives sheet rows as plain texts and the expected 0-based header row and name
    // column, with -1 for both when no row qualifies. A lone 姓名 does not qualify, while one cell
    // holding two known headers does.
    void header_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("姓名 alone scores 1")
            << QList<QStringList>{{"姓名", "备注", "金额"}, {"张三", "", "10"}} << -1 << -1;
        QTest::newRow("one cell 户主姓名/联系电话 scores 2")
            << QList<QStringList>{{"序号", "户主姓名/联系电话"}} << 0 << 1;
        QTest::newRow("below title rows") << QList<QStringList>{{"补贴名册"}, {}, {"序号", "领款人", "卡号"}}
                                          << 2 << 1;
        QTest::newRow("last name cell is the name column")
            << QList<QStringList>{{"姓名", "身份证号", "收款人"}} << 0 << 2;
        QTest::newRow("first qualifying row wins")
            << QList<QStringList>{{"单位或姓名", "电话"}, {"姓名", "身份证"}} << 0 << 0;
        // Ten filler rows put the header at index 10, one past the rows that are searched.
        QList<QStringList> late(10, QStringList{QStringLiteral("说明")});
        late << QStringList{QStringLiteral("姓名"), QStringLiteral("身份证号")};
        QTest::newRow("header on row 11 is not looked for") << late << -1 << -1;
    }
    void header() {
        QFETCH(QList<QStringList>, rows);
        // find_quick_header works on cell texts alone, so no file is needed.
        const QuickHeader header = find_quick_header(rows);
        QTEST(header.row, "row");
        QTEST(header.name_column, "column");
    }

    // Each row maps a header text to a register column name, with an empty name when nothing
    // matches. Blanks around a system field are ignored. Containment counts for system fields and
    // long aliases, but not for short aliases.
    void mapping_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("column");
        QTest::newRow("system field") << " 姓名 " << "name";
        QTest::newRow("field the register lacks") << "年龄" << "age";
        QTest::newRow("alias") << "领款人" << "name";
        QTest::newRow("alias of ID") << "身份证号码" << "idcard";
        QTest::newRow("contains a system field") << "户主身份证号" << "idcard";
        QTest::newRow("contains a long alias") << "开户银行名称" << "bank_name";
        QTest::newRow("a system field before a longer alias") << "家庭住址门牌号" << "house_no";
        QTest::newRow("longest system field wins") << "出生年月与户主关系" << "relation";
        QTest::newRow("short alias only by equality") << "人数合计" << "";
        QTest::newRow("unknown") << "备注" << "";
    }
    void mapping() {
        QFETCH(QString, header);
        QTEST(quick_header_column(header), "column");
    }

    // The walk: 合计 is skipped and breaks a run of empty names, an unknown name is listed,
    // blanks round a name are read past, a stored value replaces a cell's text, a blank value
    // writes nothing, 年龄 is mapped but stays empty, and three empty names end the list.
    void fills_a_roster() {
        // No init() runs here, so each function builds its own fixture.
        DocumentFixture fx;
        make_residents(fx);
        const QString roster = fx.workbook(QStringLiteral("补贴名册.xlsx"), ROSTER);
        // The digest taken now is compared after the fill to show the template itself was not
        // changed.
        const QByteArray before = DocumentFixture::digest(roster);
        // filled_copy_path adds _已填充 to the base name and uses the extension passed in.
        const QString output = filled_copy_path(roster, QStringLiteral("xlsx"));
        QCOMPARE(QFileInfo(output).fileName(), QStringLiteral("补贴名册_已填充.xlsx"));

        // Trace from the ROSTER rows: the header is at index 1, below the title row, and the name
        // column is 1. From index 2 the walk finds a resident, sees an empty name, skips 合计, lists
        // the unknown name and sees two empties. It then finds the padded name and the row with
        // old ID text, for 3 filled. The empty, blank and empty names at 10 to 12 end the walk, so
        // index 13 counts as neither filled nor not found.
        const QuickSheetFill fill = quick_fill_sheet(roster, output);
        QVERIFY2(fill.ok, qPrintable(fill.error));
        QCOMPARE(fill.header_row, 1);
        QCOMPARE(fill.name_column, 1);
        // Six of the seven headers map: 姓名, 身份证号, 年龄, 联系电话, 银行卡号 and 家庭人数. Only 序号 does not.
        QCOMPARE(fill.mapped_fields, 6);
        QCOMPARE(fill.filled, 3);
        QCOMPARE(fill.not_found, QStringList{QStringLiteral("不存在")});
        QCOMPARE(fill.skipped, 1);
        QCOMPARE(DocumentFixture::digest(roster), before);

        const QJsonArray rows = DocumentFixture::inspect_xlsx(output);
        // Numbers come back as doubles and are printed with QString::number, so a serial 1 reads
        // "1".
        const auto row = [&rows](int index) {
            QStringList cells;
            for (const QJsonValue& v : rows.at(index).toArray())
                cells << (v.isDouble() ? QString::number(v.toDouble()) : v.toString());
            return cells.join(QLatin1Char('|'));
        };
        // The mapped 年龄 cell stays empty, and 家庭人数 receives the stored text '4'.
        QCOMPARE(row(2), QStringLiteral("1|王建华|420102195403128816||13807165521|6217000011112222|4"));
        // The phone of three blanks and the empty bank card both leave their cells empty.
        QCOMPARE(row(8), QStringLiteral("6|赵春梅|420102195102026642||||1"));
        // The old text in the ID column is replaced by the stored ID number.
        QCOMPARE(row(9), QStringLiteral("7|李德福|420102194912017713||13545127733||2"));
        // The row past the three empty names is left as the roster wrote it.
        QCOMPARE(row(13), QStringLiteral("8|王小燕|||||"));

        // The result holds 0-based positions and the text adds one to each, so index 1 reads 第2行
        // and 第2列.
        QCOMPARE(quick_fill_header_text(fill), QStringLiteral("✅ 已识别表头在第2行，姓名列在第2列"));
        QCOMPARE(quick_fill_mapping_text(fill), QStringLiteral("✅ 字段匹配完成：6个字段已匹配"));
        QCOMPARE(quick_fill_done_text(QStringLiteral("补贴名册.xlsx"), fill),
                 QStringLiteral("✅ 模板填充完成！\n\n📄 文件：补贴名册.xlsx\n📊 表头行：第2行\n"
                                "✅ 成功填充：3人\n❌ 未找到：不存在\n⏭️ 跳过非数据行：1行\n\n"
                                "📥 点击下方按钮下载填充后的文件"));

        // A second fill replaces the earlier copy.
        exec_sql(fx.env.db_path(),
                 QStringLiteral("UPDATE resident SET phone='13900000000' WHERE name='王建华'"));
        // A second fill onto an existing copy succeeds. The changed phone at row 2, cell 4 shows
        // that the copy was rewritten from the updated register.
        QVERIFY(quick_fill_sheet(roster, output).ok);
        const QJsonArray again = DocumentFixture::inspect_xlsx(output);
        QCOMPARE(again.at(2).toArray().at(4).toString(), QStringLiteral("13900000000"));
    }

    // What a Word form offers the quick fill: its placeholders and whether a table holds names.
    void word_form_shape_data() {
        // Placeholders are counted once per name, across runs and table cells. {{姓名}} split over
        // two runs and then repeated, plus {{性别}} in a cell, gives 2. A name table is recognised
        // from a name header in the first row or a label down the first column, but not from a
        // name cell further right below the first row.
        QTest::addColumn<QByteArray>("blocks");
        QTest::addColumn<int>("placeholders");
        QTest::addColumn<bool>("name_table");
        QTest::newRow("list with 领款人 in the first row")
            << QByteArray(R"([{"table": [["序号", "领款人", "金额"], ["1", "", ""]]}])") << 0 << true;
        QTest::newRow("labels down the first column")
            << QByteArray(R"([{"table": [["户主", ""], ["姓名", ""], ["身份证号", ""]]}])") << 0 << true;
        QTest::newRow("名字 only further right below the first row")
            << QByteArray(R"([{"table": [["序号", "备注"], ["1", "名字"]]}])") << 0 << false;
        QTest::newRow("placeholders, repeated and split over runs")
            << QByteArray(R"([{"p": ["{{姓", "名}}与{{姓名}}"]}, {"table": [["{{性别}}"]]}])") << 2 << false;
        QTest::newRow("nothing to fill") << QByteArray(R"([{"p": "情况说明"}, {"table": []}])") << 0
                                         << false;
    }
    void word_form_shape() {
        QFETCH(QByteArray, blocks);
        DocumentFixture fx;
        const WordFormShape shape = read_word_form_shape(fx.form(QStringLiteral("表.docx"), blocks));
        QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
        QTEST(int(shape.placeholders.size()), "placeholders");
        QTEST(shape.has_name_table, "name_table");
    }

    // Seven names are not found. The first five are joined with ", " and the rest is summed up as
    // 等7人. Only that line of the text is checked.
    void more_than_five_not_found() {
        QuickSheetFill fill;
        fill.header_row = 0;
        fill.not_found = QStringList{"甲一", "乙二", "丙三", "丁四", "戊五", "己六", "庚七"};
        QVERIFY(quick_fill_done_text(QStringLiteral("a.xlsx"), fill)
                    .contains(QStringLiteral("\n❌ 未找到：甲一, 乙二, 丙三, 丁四, 戊五等7人\n")));
    }

    // A header that does not qualify ends without an error text (the chat shows its own lines);
    // a file that is no .xlsx ends with the reader's message; nothing is written either way.
    void failures_data() {
        // `error` tells whether fill.error must be non-empty. An unqualified header ends with an
        // empty error, while unreadable files carry the reader's message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("error");
        QTest::newRow("only a 姓名 column") << "no_header" << false;
        QTest::newRow(".xls") << "xls" << true;
        QTest::newRow(".csv") << "csv" << true;
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(bool, error);
        DocumentFixture fx;
        make_residents(fx);
        QString path;
        if (kind == QStringLiteral("no_header")) {
            path = fx.workbook(QStringLiteral("名单.xlsx"), R"([["姓名", "金额"], ["王建华", 10]])");
        } else if (kind == QStringLiteral("xls")) {
            path = fx.outside.filePath(QStringLiteral("名单.xls"));
            // The .xls is written through Python's xlwt, and PY_OK checks the run before the file
            // is used.
            const PythonRun run = run_python(
                QStringLiteral("import sys, xlwt\nwb = xlwt.Workbook()\nws = wb.add_sheet('a')\n"
                               "ws.write(0, 0, '姓名'); ws.write(0, 1, '身份证号')\n"
                               "ws.write(1, 0, '王建华')\nwb.save(sys.argv[1])\n"),
                {path});
            PY_OK(run);
        } else {
            path = fx.write_file(QStringLiteral("名单.csv"), "姓名,身份证号\n王建华,\n");
        }
        // The output name always takes .xlsx, whatever the input's extension, and must not exist
        // after the failed fill.
        const QString output = filled_copy_path(path, QStringLiteral("xlsx"));
        const QuickSheetFill fill = quick_fill_sheet(path, output);
        QVERIFY(!fill.ok);
        // header_row stays -1 in every failure, including files that could not be read at all.
        QCOMPARE(fill.header_row, -1);
        QCOMPARE(!fill.error.isEmpty(), error);
        QVERIFY(!QFile::exists(output));
    }
};

// Only files and the database are touched, so no application with widgets is needed.
QTEST_GUILESS_MAIN(TestQuickFill)
#include "tst_quick_fill.moc"
