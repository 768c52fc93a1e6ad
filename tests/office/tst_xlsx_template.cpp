// Filling a form workbook: written cells keep their style, every untouched part keeps its bytes,
// formulas are recalculated on opening, and openpyxl reads the values.
#include "office/xlsx_template.h"
#include "python_fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// m_template is written once by initTestCase; slots only read it and write their output beside it
// in m_dir.
class TestXlsxTemplate : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_template;

    // SHA-256 of the whole file, compared before and after saving to show the template's bytes are
    // untouched.
    static QByteArray digest(const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void initTestCase() {
        m_template = m_dir.filePath("报账单.xlsx");
        PY_OK(run_python_script("template_fixture.py", {m_template}));
    }

    void fill_keeps_everything_else() {
        const QByteArray before = digest(m_template);
        XlsxTemplate form;
        QString error;
        QVERIFY2(form.open(m_template, &error), qPrintable(error));
        QCOMPARE(form.sheet_names(), (QStringList{"报账单", "说明"}));
        const int sheet = form.active_sheet();
        QCOMPARE(sheet, 0);
        auto rows = form.rows(sheet, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->at(3).at(0), QStringLiteral("一、上期银行存款金额"));
        // Reading gives the formula's cached result, not its text.
        QCOMPARE(rows->at(5).at(2), QStringLiteral("0"));  // the cached formula result

        // Rows and columns are zero-based, so (3, 2) is C4.
        QVERIFY(form.set_number(sheet, 3, 2, 100));                   // C4, a styled empty cell
        QVERIFY(form.set_number(sheet, 4, 2, 0.5));                   // C5
        // B4 goes between the existing A4 and C4; the "ordered" check below confirms the cells
        // stay in column order within the row.
        QVERIFY(form.set_text(sheet, 3, 1, QStringLiteral("中间")));  // B4, between A4 and C4
        QVERIFY(form.set_text(sheet, 41, 0, QStringLiteral("审核会计：王五    村报帐员：赵六")));
        // Row 49 (C50) lies past the rows in use, so a new row is made; leading and trailing
        // spaces must survive.
        QVERIFY(form.set_text(sheet, 49, 2, QStringLiteral(" 前后空格 ")));  // C50, a new row
        QVERIFY(form.set_text(sheet, 5, 3, QStringLiteral("覆盖公式")));     // D6 had a formula
        // Reading after writing sees the new values.
        rows = form.rows(sheet, &error);
        QVERIFY2(rows, qPrintable(error));
        // A number written with set_number reads back as "100.0".
        QCOMPARE(rows->at(3).mid(0, 3), (QStringList{"一、上期银行存款金额", "中间", "100.0"}));
        QCOMPARE(rows->at(49).at(2), QStringLiteral(" 前后空格 "));

        const QString filled = m_dir.filePath("out/报账单_填好.xlsx");
        // The out folder is not made by the test, so save has to create it.
        QVERIFY2(form.save(filled, &error), qPrintable(error));
        QCOMPARE(digest(m_template), before);  // the template itself is never changed

        const PythonRun run = run_python_script("template_check.py", {m_template, filled});
        PY_OK(run);
        const QJsonObject info = QJsonDocument::fromJson(run.out).object();
        // A formula was overwritten, so the calculation chain goes (with its two references).
        QCOMPARE(info["changed"].toVariant().toStringList(),
                 (QStringList{"[Content_Types].xml", "xl/_rels/workbook.xml.rels",
                              "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));
        QCOMPARE(info["missing"].toVariant().toStringList(), QStringList{"xl/calcChain.xml"});
        QVERIFY(!info["types"].toString().contains(QStringLiteral("calcChain")));
        QVERIFY(!info["rels"].toString().contains(QStringLiteral("calcChain")));
        // Cached results of formulas may be stale after writing, so the saved workbook asks for a
        // full calculation on load.
        QVERIFY2(info["calc"].toString().contains(QStringLiteral("fullCalcOnLoad=\"1\"")),
                 qPrintable(info["calc"].toString()));
        QVERIFY(info["ordered"].toBool());
        const QJsonObject values = info["values"].toObject();
        QCOMPARE(values["C4"].toDouble(), 100.0);
        QCOMPARE(values["C5"].toDouble(), 0.5);
        QCOMPARE(values["B4"].toString(), QStringLiteral("中间"));
        QCOMPARE(values["E4"].toString(), QStringLiteral("右侧"));
        QCOMPARE(values["A1"].toString(), QStringLiteral("村财务报帐单"));
        QCOMPARE(values["C6"].toString(), QStringLiteral("=SUM(C4:C5)"));  // formulas stay
        QCOMPARE(values["D6"].toString(), QStringLiteral("覆盖公式"));
        QCOMPARE(values["A42"].toString(), QStringLiteral("审核会计：王五    村报帐员：赵六"));
        QCOMPARE(values["C50"].toString(), QStringLiteral(" 前后空格 "));
        QCOMPARE(info["read_only_c50"].toString(), QStringLiteral(" 前后空格 "));
        // The fill and number format of C4 come from the template cell; writing a value must not
        // replace its style.
        QCOMPARE(info["fills"]["C4"].toString(), QStringLiteral("FFFFF2CC"));
        QCOMPARE(info["formats"]["C4"].toString(), QStringLiteral("0.00"));
        QCOMPARE(info["merged"].toVariant().toStringList(), QStringList{"A1:H1"});
        QCOMPARE(info["other"].toString(), QStringLiteral("不要改动"));
    }

    // An empty sheet as openpyxl writes it (<sheetData/>, no used range beyond A1).
    void fills_an_empty_sheet() {
        const QString empty = m_dir.filePath("empty.xlsx");
        const QString out = m_dir.filePath("empty_filled.xlsx");
        PY_OK(run_python(
            QStringLiteral("import sys, openpyxl\nopenpyxl.Workbook().save(sys.argv[1])\n"),
            {empty}));
        XlsxTemplate form;
        QString error;
        QVERIFY2(form.open(empty, &error), qPrintable(error));
        QVERIFY(form.set_text(0, 1, 1, QStringLiteral("乙")));
        QVERIFY(form.set_number(0, 0, 0, 1.5));
        QVERIFY2(form.save(out, &error), qPrintable(error));
        const PythonRun run = run_python(
            QStringLiteral("import sys, openpyxl\n"
                           "for ro in (False, True):\n"
                           "    ws = openpyxl.load_workbook(sys.argv[1], read_only=ro).active\n"
                           "    print([list(r) for r in ws.iter_rows(values_only=True)])\n"),
            {out});
        PY_OK(run);
        // Both openpyxl load modes must see the same grid, with 1.5 in A1 and the text in B2.
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("[[1.5, None], [None, '乙']]\n[[1.5, None], [None, '乙']]\n"));
    }

    void unchanged_save_is_a_copy() {
        XlsxTemplate form;
        QString error;
        QVERIFY(form.open(m_template, &error));
        const QString copy = m_dir.filePath("copy.xlsx");
        QVERIFY2(form.save(copy, &error), qPrintable(error));
        const PythonRun run = run_python_script("template_check.py", {m_template, copy});
        PY_OK(run);
        // Saving without any change must leave every part equal to the template's.
        QVERIFY(QJsonDocument::fromJson(run.out).object()["changed"].toArray().isEmpty());
    }

    void errors() {
        XlsxTemplate form;
        QString error;
        QVERIFY(!form.open(m_dir.filePath("none.xlsx"), &error));
        QVERIFY(form.open(m_template, &error));
        QVERIFY(!form.set_text(5, 0, 0, QStringLiteral("x"), &error));
        // Sheet indices are zero-based, while the message counts from one: index 5 is reported as
        // sheet 6.
        QVERIFY(error.contains(QStringLiteral("没有第 6 个工作表")));
        QVERIFY(!form.set_text(0, -1, 0, QStringLiteral("x"), &error));
        // Column 16384 is one past the last column an xlsx sheet allows, so it is refused.
        QVERIFY(!form.set_number(0, 0, 16384, 1, &error));
    }
};

QTEST_GUILESS_MAIN(TestXlsxTemplate)
#include "tst_xlsx_template.moc"
