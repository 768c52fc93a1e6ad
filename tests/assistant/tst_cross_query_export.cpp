// The cross-query exports read back by openpyxl and python-docx: layout, full values, the
// relation column only in the workbook, and failures reported.
#include "assistant/cross_query_export.h"
#include "office/python_fixture.h"
#include "support/test_env.h"

#include <QtTest>

using namespace assistant;

namespace {
// 张三 fills every field and has two tags, while 王五 has only id, name, idcard and gender, so the
// exports show how empty fields come out. count is set by hand to 2, not derived from persons.
CrossQueryResult two_people() {
    CrossQueryResult cross;
    cross.labels = {QStringLiteral("党员管理"), QStringLiteral("残疾人")};
    CrossPerson zhang;
    zhang.id = 1;
    zhang.name = QStringLiteral("张三");
    zhang.idcard = QStringLiteral("110101195001011234");
    zhang.gender = QStringLiteral("男");
    zhang.phone = QStringLiteral("13800138000");
    zhang.house_no = QStringLiteral("5号");
    zhang.relation = QStringLiteral("户主");
    zhang.tags = {{QStringLiteral("党员"), QStringLiteral("#dc2626"), QStringLiteral("party_member")},
                  {QStringLiteral("残疾人"), QStringLiteral("#be185d"), QStringLiteral("disabled")}};
    CrossPerson wang;
    wang.id = 4;
    wang.name = QStringLiteral("王五");
    wang.idcard = QStringLiteral("110101196006061111");
    wang.gender = QStringLiteral("男");
    cross.persons = {zhang, wang};
    cross.count = 2;
    return cross;
}
}  // namespace

class TestCrossQueryExport : public QObject {
    Q_OBJECT

private slots:
    void proposed_names() {
        // The name joins a fixed prefix and each label with underscores, then appends the given
        // suffix.
        QCOMPARE(cross_query_file_name(two_people(), QStringLiteral(".xlsx")),
                 QStringLiteral("交叉查询_党员管理_残疾人.xlsx"));
    }

    void workbook() {
        TestDataDir env;
        const QString path = env.root() + QStringLiteral("/交叉.xlsx");
        const OpResult result = export_cross_query_xlsx(two_people(), path);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.message, QStringLiteral("已导出到：") + path);
        // The script prints, one line each: sheet names, merged ranges, title cell facts, header
        // cell style, every row from row 2 and the widths of columns A to H. [-6:] drops the alpha
        // part of openpyxl's ARGB colour strings.
        const PythonRun read = run_python(
            "import sys, openpyxl\n"
            "wb = openpyxl.load_workbook(sys.argv[1])\n"
            "ws = wb['交叉查询结果']\n"
            "print(wb.sheetnames)\n"
            "print([str(r) for r in ws.merged_cells.ranges])\n"
            "a1 = ws['A1']\n"
            "print(a1.value, a1.font.b, a1.font.sz, a1.font.color.rgb[-6:], a1.alignment.horizontal,"
            " ws.row_dimensions[1].height)\n"
            "h = ws['B2']\n"
            "print(h.font.b, h.font.color.rgb[-6:], h.fill.fgColor.rgb[-6:], h.border.left.style)\n"
            "for row in ws.iter_rows(min_row=2, values_only=True): print(row)\n"
            "print([ws.column_dimensions[c].width for c in 'ABCDEFGH'])\n",
            {path});
        PY_OK(read);
        const QStringList lines = QString::fromUtf8(read.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("['交叉查询结果']"));
        // The title is merged over A1:H1, one cell for each of the eight columns.
        QCOMPARE(lines.value(1), QStringLiteral("['A1:H1']"));
        // The title joins the labels with ∩ and adds the count. It is bold, 14 pt, colour 1E5AA8
        // and centred, on a row 30 high.
        QCOMPARE(lines.value(2),
                 QStringLiteral("交叉查询结果：党员管理 ∩ 残疾人（共2人） True 14.0 1E5AA8 center 30.0"));
        // Header cells are bold white text on a 1E5AA8 fill with thin borders.
        QCOMPARE(lines.value(3), QStringLiteral("True FFFFFF 1E5AA8 thin"));
        QCOMPARE(lines.value(4), QStringLiteral("('序号', '姓名', '身份证号', '性别', '联系电话', "
                                                "'门牌号', '与户主关系', '所有标签')"));
        // 序号 is the number 1, not text, and the tags are joined with 、 in their given order.
        QCOMPARE(lines.value(5), QStringLiteral("(1, '张三', '110101195001011234', '男', "
                                                "'13800138000', '5号', '户主', '党员、残疾人')"));
        // 王五's empty fields come out as empty cells (None), not empty strings.
        QCOMPARE(lines.value(6), QStringLiteral("(2, '王五', '110101196006061111', '男', None, "
                                                "None, None, None)"));
        // Only the first column's width is checked, and only that it starts with 6.
        QVERIFY2(lines.value(7).startsWith(QStringLiteral("[6.")), qPrintable(lines.value(7)));
    }

    void word_table() {
        TestDataDir env;
        const QString path = env.root() + QStringLiteral("/交叉.docx");
        const OpResult result = export_cross_query_docx(two_people(), path);
        QVERIFY2(result.ok, qPrintable(result.message));
        const PythonRun read = run_python(
            "import sys, docx\n"
            "d = docx.Document(sys.argv[1])\n"
            "for p in d.paragraphs: print(repr(p.text), p.style.name, p.alignment)\n"
            "h = d.paragraphs[0].runs[0].font.color.rgb\n"
            "print('colour', h)\n"
            "t = d.tables[0]\n"
            "print('style', t.style.name)\n"
            "for row in t.rows: print([c.text for c in row.cells])\n",
            {path});
        PY_OK(read);
        const QStringList lines = QString::fromUtf8(read.out).split('\n', Qt::SkipEmptyParts);
        // python-docx prints a centred alignment as "CENTER (1)".
        QCOMPARE(lines.value(0), QStringLiteral("'交叉查询结果' Heading 1 CENTER (1)"));
        QCOMPARE(lines.value(1),
                 QStringLiteral("'查询条件：党员管理 ∩ 残疾人  |  共 2 人' Normal CENTER (1)"));
        QCOMPARE(lines.value(2), QStringLiteral("'' Normal None"));
        // The heading's first run is coloured 1E5AA8.
        QCOMPARE(lines.value(3), QStringLiteral("colour 1E5AA8"));
        QCOMPARE(lines.value(4), QStringLiteral("style Table Grid"));
        // The Word table has seven columns: the relation column appears only in the workbook.
        QCOMPARE(lines.value(5), QStringLiteral("['序号', '姓名', '身份证号', '性别', '联系电话', "
                                                "'门牌号', '所有标签']"));
        QCOMPARE(lines.value(6), QStringLiteral("['1', '张三', '110101195001011234', '男', "
                                                "'13800138000', '5号', '党员、残疾人']"));
        // Eight lines are three paragraphs, colour, style, header and two person rows; 王五's row is
        // counted but not compared.
        QCOMPARE(lines.size(), 8);
    }

    void failures_are_reported() {
        TestDataDir env;
        // Folders stand where the files should go.
        const QString xlsx = env.root() + QStringLiteral("/占用.xlsx");
        const QString docx = env.root() + QStringLiteral("/占用.docx");
        // Each target path is an existing folder, so writing a file there fails.
        QVERIFY(QDir().mkpath(xlsx) && QDir().mkpath(docx));
        // Both exports run while the list is built, before the loop checks that each gives ok
        // false and a message starting with "导出失败：".
        for (const OpResult& result : {export_cross_query_xlsx(two_people(), xlsx),
                                       export_cross_query_docx(two_people(), docx)}) {
            QVERIFY(!result.ok);
            QVERIFY2(result.message.startsWith(QStringLiteral("导出失败：")), qPrintable(result.message));
        }
    }
};

QTEST_GUILESS_MAIN(TestCrossQueryExport)
#include "tst_cross_query_export.moc"
