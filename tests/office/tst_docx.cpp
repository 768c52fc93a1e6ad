// Word documents: reading paragraphs and tables, placeholders (split over runs too), cell
// writing, row copies, a saved copy that keeps the other parts, and new documents; all checked
// through python-docx.
#include "office/docx_document.h"
#include "python_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs docx_inspect.py on a saved file and parses its stdout as JSON. A failed run only logs the
// error and yields an empty object, since QVERIFY cannot be used in a function that returns a
// value; the comparisons that follow then fail.
QJsonObject inspect(const QString& path) {
    const PythonRun run = run_python_script("docx_inspect.py", {path});
    if (!run.ok) qWarning("%s", qPrintable(run.error));
    return QJsonDocument::fromJson(run.out).object();
}
}  // namespace

// Builds one fixture document with python-docx before the tests and reads results back both with
// DocxDocument and through the Python inspect script.
class TestDocx : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the fixture made in initTestCase; tests open it and save under other names in m_dir,
    // so every test sees the fixture unchanged.
    QString m_fixture;

private slots:
    // Runs before any test slot; if the fixture script fails, QtTest runs none of the tests.
    void initTestCase() {
        m_fixture = m_dir.filePath("证明.docx");
        PY_OK(run_python_script("docx_fixture.py", {m_fixture}));
    }

    void reads_paragraphs_tables_and_placeholders() {
        DocxDocument doc;
        QString error;
        QVERIFY2(doc.open(m_fixture, &error), qPrintable(error));
        const QStringList paragraphs = doc.paragraphs();
        // The two spaces inside the heading are kept as written.
        QCOMPARE(paragraphs.at(0), QStringLiteral("证  明"));
        QCOMPARE(paragraphs.at(1),
                 QStringLiteral("兹有居民{{姓名}}，性别{{性别}}，住址{{ 地址 }}。"));
        QCOMPARE(doc.table_count(), 2);
        // Document order: the first table sits between the empty paragraph and 特此证明.
        const QList<DocxBlock> blocks = doc.blocks();
        // The last block that is table 0 is found; it must not be the first block, and the block
        // after it is the paragraph that follows the table.
        int table_at = -1;
        for (int i = 0; i < blocks.size(); ++i)
            if (blocks.at(i).is_table && blocks.at(i).table == 0) table_at = i;
        QVERIFY(table_at > 0);
        QCOMPARE(blocks.at(table_at + 1).text, QStringLiteral("特此证明"));
        // Spanning cells answer for every grid column; a vertical merge gives its top cell.
        const TableRows rows = doc.table_rows(0);
        QCOMPARE(rows.at(0), (QStringList{"姓名", "性别", "身份证号"}));
        QCOMPARE(rows.at(1), (QStringList{"张三", "旧", "{{身份证号}}"}));
        QCOMPARE(rows.at(2), (QStringList{"横向合并", "横向合并", "纵向合并"}));
        QCOMPARE(rows.at(3).at(2), QStringLiteral("纵向合并"));
        QCOMPARE(doc.table_rows(1), TableRows{{"第二个表"}});
        // Names come back trimmed of the spaces inside braces; passing true adds the two names
        // that, as fills_and_saves shows, live in the header and footer.
        QCOMPARE(doc.placeholders(false), (QStringList{"姓名", "性别", "地址", "身份证号"}));
        QCOMPARE(doc.placeholders(true),
                 (QStringList{"姓名", "性别", "地址", "身份证号", "开具单位", "日期"}));
    }

    void fills_and_saves() {
        DocxDocument doc;
        QString error;
        QVERIFY(doc.open(m_fixture, &error));
        // Placeholders are matched as exact text, braces included.
        const int count = doc.replace_texts({{"{{姓名}}", "王小明"},
                                             {"{{性别}}", "男"},
                                             {"{{地址}}", "不会出现"},
                                             {"{{身份证号}}", "110101199001011234"},
                                             {"{{开具单位}}", "禾村村委会"},
                                             {"{{日期}}", "2024年1月2日"}});
        QCOMPARE(count, 5);  // "{{ 地址 }}" is not "{{地址}}" and stays
        // The default write keeps the cell's run formatting, while PLAIN drops it; first_runs
        // below checks both.
        QVERIFY(doc.set_cell_text(0, 1, 1, QStringLiteral("女")));  // keeps the bold run
        QVERIFY(doc.set_cell_text(0, 1, 0, QStringLiteral("李四"), DocxDocument::CellWrite::PLAIN));
        // Row 3, column 2 is the vertical-merge continuation, so the text lands in the merged cell
        // and reads back on row 3.
        QVERIFY(doc.set_cell_text(0, 3, 2, QStringLiteral("合并处")));  // writes the top cell
        // Copies row 1 to the end: the table grows from 4 to 5 rows and the new row 4 reads back
        // with empty cells, so the copy keeps the row's structure but not its text.
        QVERIFY(doc.append_row_copy(0, 1));
        // A line break in the value reads back as \n through python-docx.
        QVERIFY(doc.set_cell_text(0, 4, 0, QStringLiteral("第二行\n换行")));
        // An out-of-range row or table index returns false instead of writing.
        QVERIFY(!doc.set_cell_text(0, 9, 0, QStringLiteral("x")));
        QVERIFY(!doc.set_cell_text(5, 0, 0, QStringLiteral("x")));
        const QString out = m_dir.filePath("已填充.docx");
        QVERIFY2(doc.save(out, &error), qPrintable(error));

        const QJsonObject info = inspect(out);
        const QJsonArray paragraphs = info["paragraphs"].toArray();
        const QJsonObject filled = paragraphs.at(1).toObject();
        QCOMPARE(filled["text"].toString(),
                 QStringLiteral("兹有居民王小明，性别男，住址{{ 地址 }}。"));
        // The split name took the format of the run where it started (not bold).
        const QJsonArray runs = filled["runs"].toArray();
        QCOMPARE(runs.at(0)["text"].toString(), QStringLiteral("兹有居民王小明"));
        QVERIFY(!runs.at(0)["bold"].toBool());
        // Replacement also reached the header and footer parts.
        QCOMPARE(info["header"].toString(), QStringLiteral("单位：禾村村委会"));
        QCOMPARE(info["footer"].toString(), QStringLiteral("2024年1月2日"));
        const QJsonObject table = info["tables"].toArray().at(0).toObject();
        const QJsonArray rows = table["rows"].toArray();
        QCOMPARE(rows.at(1).toVariant().toStringList(),
                 (QStringList{"李四", "女", "110101199001011234"}));
        QCOMPARE(rows.at(3).toVariant().toStringList().at(2), QStringLiteral("合并处"));
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(4).toVariant().toStringList(), (QStringList{"第二行\n换行", "", ""}));
        // first_runs holds, per row, the first run of each cell; row 1 is the row written above.
        const QJsonArray first_runs = table["first_runs"].toArray().at(1).toArray();
        QVERIFY(!first_runs.at(0)["bold"].toBool());    // plain write
        QVERIFY(first_runs.at(1)["bold"].toBool());     // kept the run's bold
        QVERIFY(!first_runs.at(2)["italic"].toBool());  // value took the first run's format

        // Only the parts we changed differ from the template.
        const PythonRun diff = run_python_script("zip_diff.py", {m_fixture, out});
        PY_OK(diff);
        const QStringList changed = QJsonDocument::fromJson(diff.out).toVariant().toStringList();
        QVERIFY(changed.contains(QStringLiteral("word/document.xml")));
        for (const QString& part : changed)
            QVERIFY2(part == QStringLiteral("word/document.xml") ||
                         part.startsWith(QStringLiteral("word/header")) ||
                         part.startsWith(QStringLiteral("word/footer")),
                     qPrintable(part));
    }

    // The chat's Word export: heading, bold centred line, empty paragraph, Table Grid table.
    void builds_new_document() {
        DocxBuilder builder;
        DocxTextStyle heading;
        heading.color = QStringLiteral("1E5AA8");
        heading.align = DocxAlign::CENTER;
        // Level 1 shows in python-docx as the style Heading 1; the colour is given as six hex
        // digits without a leading #.
        builder.add_heading(QStringLiteral("交叉查询结果"), 1, heading);
        DocxTextStyle line;
        line.bold = true;
        line.size_pt = 12;
        line.align = DocxAlign::CENTER;
        builder.add_paragraph(QStringLiteral("查询条件：党员 ∩ 残疾人  |  共 1 人"), line);
        // An empty paragraph still counts, giving three paragraphs in all.
        builder.add_paragraph(QString());
        // The last two arguments are point sizes: 10 for the first row, which comes out bold, and
        // 9 for the other rows, as the first_runs checks below confirm.
        builder.add_table(
            {{"序号", "姓名", "身份证号"}, {"1", "张三 & <李>", "110101199001011234"}},
            QStringLiteral("Table Grid"), 10, 9);
        const QString out = m_dir.filePath("导出.docx");
        QString error;
        QVERIFY2(builder.save(out, &error), qPrintable(error));
        const QJsonObject info = inspect(out);
        const QJsonArray paragraphs = info["paragraphs"].toArray();
        QCOMPARE(paragraphs.size(), 3);
        QCOMPARE(paragraphs.at(0)["style"].toString(), QStringLiteral("Heading 1"));
        // Only the start is compared, so anything the inspect script prints after the alignment
        // name is allowed.
        QVERIFY(paragraphs.at(0)["align"].toString().startsWith(QStringLiteral("CENTER")));
        QCOMPARE(paragraphs.at(0)["runs"][0]["color"].toString(), QStringLiteral("1E5AA8"));
        QVERIFY(paragraphs.at(1)["runs"][0]["bold"].toBool());
        QCOMPARE(paragraphs.at(1)["runs"][0]["size"].toDouble(), 12.0);
        QCOMPARE(paragraphs.at(2)["text"].toString(), QString());
        const QJsonObject table = info["tables"][0].toObject();
        QCOMPARE(table["style"].toString(), QStringLiteral("Table Grid"));
        // The ampersand and angle brackets must come back as plain text, here through python-docx
        // and below through DocxDocument, so they survive the XML round trip.
        QCOMPARE(table["rows"][1].toVariant().toStringList(),
                 (QStringList{"1", "张三 & <李>", "110101199001011234"}));
        QVERIFY(table["first_runs"][0][0]["bold"].toBool());
        QCOMPARE(table["first_runs"][0][0]["size"].toDouble(), 10.0);
        QVERIFY(!table["first_runs"][1][0]["bold"].toBool());
        QCOMPARE(table["first_runs"][1][0]["size"].toDouble(), 9.0);
        // Our own reader reads it too.
        DocxDocument doc;
        QVERIFY(doc.open(out, &error));
        QCOMPARE(doc.table_rows(0).at(1).at(1), QStringLiteral("张三 & <李>"));
    }

    // Each failure gives its own message: a missing file, bytes that are not a zip, a zip without
    // word/document.xml, and document XML that does not parse. The same DocxDocument is reused
    // after each failed open.
    void bad_files() {
        QString error;
        DocxDocument doc;
        QVERIFY(!doc.open(m_dir.filePath("none.docx"), &error));
        QVERIFY(error.contains(QStringLiteral("文件不存在")));
        QFile text(m_dir.filePath("text.docx"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("plain text");
        text.close();
        QVERIFY(!doc.open(text.fileName(), &error));
        QVERIFY(error.contains(QStringLiteral("不是有效的zip文件")));
        // Writes two archives: one holding only a.txt, and one whose document.xml closes w:body
        // while w:p is still open and never closes w:document.
        PY_OK(run_python(
            QStringLiteral("import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('a.txt', 'x')\n"
                           "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                           "    z.writestr('word/document.xml', '<w:document "
                           "xmlns:w=\"x\"><w:body><w:p></w:body>')\n"),
            {m_dir.filePath("nodoc.docx"), m_dir.filePath("broken.docx")}));
        QVERIFY(!doc.open(m_dir.filePath("nodoc.docx"), &error));
        QVERIFY(error.contains(QStringLiteral("缺少 document.xml")));
        QVERIFY(!doc.open(m_dir.filePath("broken.docx"), &error));
        QVERIFY2(error.contains(QStringLiteral("XML格式错误")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestDocx)
#include "tst_docx.moc"
