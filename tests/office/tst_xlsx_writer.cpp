// Workbooks we write, read back by openpyxl: values, formats, merges, widths, heights, links,
// sheet names.
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"
#include "python_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Three tests: a formatted workbook checked cell by cell through openpyxl, a 2000-row sheet
// written in row order and read back by the program's own reader, and two saves that must fail and
// report why.
class TestXlsxWriter : public QObject {
    Q_OBJECT
private slots:
    // The layouts the register export, the template and the chat's cross query ask for.
    void formats_merges_and_sizes_read_back() {
        // The temporary folder and everything written into it are removed when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath("交叉查询.xlsx");
        // This name has 33 characters. It is written whole and must come back cut to its first 31,
        // the length Excel allows for a sheet name.
        const QString long_name =
            QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三");
        {
            XlsxWriter writer(path);
            const int sheet = writer.add_sheet(QStringLiteral("交叉查询结果"));
            XlsxFormat title_format;
            title_format.bold = true;
            title_format.font_size = 14;
            title_format.font_color = QStringLiteral("1E5AA8");
            title_format.h_align = XlsxFormat::HAlign::CENTER;
            title_format.v_align = XlsxFormat::VAlign::CENTER;
            const int title = writer.add_format(title_format);
            XlsxFormat header_format;
            header_format.bold = true;
            header_format.font_size = 11;
            // The leading "#" is accepted here, and openpyxl reads the colour back without it as
            // "FFFFFF".
            header_format.font_color = QStringLiteral("#FFFFFF");
            header_format.fill_color = QStringLiteral("1E5AA8");
            header_format.h_align = XlsxFormat::HAlign::CENTER;
            header_format.border = true;
            const int header = writer.add_format(header_format);
            XlsxFormat link_format;
            link_format.font_color = QStringLiteral("0000FF");
            link_format.underline = true;
            link_format.wrap = true;
            const int link = writer.add_format(link_format);
            // Rows and columns are zero-based: row 0, columns 0 to 7 read back as the single range
            // A1:H1.
            writer.merge(sheet, 0, 0, 0, 7, QStringLiteral("交叉查询结果：党员 ∩ 残疾人（共2人）"),
                         title);
            // Row 0 is key "1" in the inspect output, because openpyxl numbers rows from 1.
            writer.set_row_height(sheet, 0, 30);
            const QStringList headers{"序号",     "姓名",   "身份证号",   "性别",
                                      "联系电话", "门牌号", "与户主关系", "所有标签"};
            for (int c = 0; c < headers.size(); ++c)
                writer.write_text(sheet, 1, c, headers.at(c), header);
            writer.write_number(sheet, 2, 0, 1);
            // Written as text so the 18-digit number comes back unchanged as a string.
            writer.write_text(sheet, 2, 2, QStringLiteral("110101199001011234"));
            writer.write_text(sheet, 2, 1, QString());  // an empty text leaves the cell empty
            writer.write_link(sheet, 2, 7, QStringLiteral("/tmp/照片 1.jpg"),
                              QStringLiteral("照片 1.jpg\n照片 2.jpg"), link);
            const double widths[] = {6, 12, 22, 8, 15, 30, 12, 25};
            // The first and last column are the same, so each call sets the width of one column.
            for (int c = 0; c < 8; ++c) writer.set_column_width(sheet, c, c, widths[c]);
            const int second = writer.add_sheet(long_name);
            writer.write_text(second, 0, 0, QStringLiteral("导入模板"));
            // The characters "/", ":" and "?" may not appear in a sheet name. Each one comes back
            // as "_", so this sheet reads back as "a_b_c_".
            const int third = writer.add_sheet(QStringLiteral("a/b:c?"));
            QVERIFY(third >= 0);
            // The active sheet is the cut long name, which shows the writer refers to it by index
            // and not by the name it was given.
            writer.set_active_sheet(second);
            QString error;
            // Saving inside the block destroys the writer before Python opens the file.
            QVERIFY2(writer.save(&error), qPrintable(error));
        }
        // The three cell references name the cells whose formats the script reports, under
        // "formats".
        const PythonRun run =
            run_python_script("openpyxl_inspect.py", {path, QStringLiteral("交叉查询结果!A1"),
                                                      QStringLiteral("交叉查询结果!B2"),
                                                      QStringLiteral("交叉查询结果!H3")});
        PY_OK(run);
        const QJsonObject info = QJsonDocument::fromJson(run.out).object();
        const QString cut = long_name.left(31);
        QCOMPARE(info["sheets"].toVariant().toStringList(),
                 (QStringList{"交叉查询结果", cut, "a_b_c_"}));
        QCOMPARE(info["active"].toString(), cut);
        const QJsonObject cells = info["cells"].toObject();
        const auto first = cells["交叉查询结果"].toVariant().toList();
        QCOMPARE(first.at(0).toStringList().first(),
                 QStringLiteral("交叉查询结果：党员 ∩ 残疾人（共2人）"));
        QCOMPARE(first.at(1).toStringList().at(7), QStringLiteral("所有标签"));
        // Cells that were never written come back as empty strings, so the row still has all eight
        // columns.
        QCOMPARE(first.at(2).toStringList(), (QStringList{"1", "", "110101199001011234", "", "", "",
                                                          "", "照片 1.jpg\n照片 2.jpg"}));
        QCOMPARE(info["merged"]["交叉查询结果"].toVariant().toStringList(), QStringList{"A1:H1"});
        const QJsonObject widths = info["widths"]["交叉查询结果"].toObject();
        // Excel stores a width with its cell padding (6 shows as 6, stored as 6.71).
        for (const auto& [column, width] : {std::pair{"A", 6.0}, {"C", 22.0}, {"H", 25.0}})
            QVERIFY2(std::abs(widths[column].toDouble() - width - 0.71) < 0.01, column);
        QCOMPARE(info["heights"]["交叉查询结果"]["1"].toDouble(), 30.0);
        QVERIFY(info["links"]["交叉查询结果"]["H3"].toString().startsWith(
            QStringLiteral("file:///tmp/")));
        const QJsonObject formats = info["formats"].toObject();
        const QJsonObject a1 = formats["交叉查询结果!A1"].toObject();
        QVERIFY(a1["bold"].toBool());
        QCOMPARE(a1["size"].toDouble(), 14.0);
        QCOMPARE(a1["color"].toString(), QStringLiteral("1E5AA8"));
        QCOMPARE(a1["h"].toString(), QStringLiteral("center"));
        QCOMPARE(a1["v"].toString(), QStringLiteral("center"));
        const QJsonObject b2 = formats["交叉查询结果!B2"].toObject();
        QCOMPARE(b2["fill"].toString(), QStringLiteral("1E5AA8"));
        QCOMPARE(b2["color"].toString(), QStringLiteral("FFFFFF"));
        QCOMPARE(b2["border"].toString(), QStringLiteral("thin"));
        const QJsonObject h3 = formats["交叉查询结果!H3"].toObject();
        QCOMPARE(h3["underline"].toString(), QStringLiteral("single"));
        QVERIFY(h3["wrap"].toBool());
    }

    // Large exports write row by row without keeping cells; our reader reads them back.
    void rows_in_order_mode() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        // The second argument turns on the row-by-row mode named in the comment above. Rows go in
        // ascending order, 2000 × 5 cells.
        XlsxWriter writer(path, true);
        const int sheet = writer.add_sheet(QStringLiteral("居民信息"));
        for (int r = 0; r < 2000; ++r)
            for (int c = 0; c < 5; ++c)
                writer.write_text(sheet, r, c, QStringLiteral("%1-%2").arg(r).arg(c));
        QString error;
        QVERIFY2(writer.save(&error), qPrintable(error));
        const auto rows = read_xlsx_table(path, QString(), &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), 2000);
        // The last value, "1999-4", shows that both the final row and the final column survived.
        QCOMPARE(rows->last().last(), QStringLiteral("1999-4"));
    }

    // A duplicate sheet name and a missing parent folder must each make save() return false with
    // an error, and no file or stray file may remain.
    void failures_are_reported_and_leave_no_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath("dup.xlsx");
        {
            XlsxWriter writer(path);
            QVERIFY(writer.add_sheet(QStringLiteral("表")) >= 0);
            // The second add is refused with -1, but the clash is reported only when save() is
            // called.
            QCOMPARE(writer.add_sheet(QStringLiteral("表")), -1);
            writer.write_text(0, 0, 0, QStringLiteral("x"));
            QString error;
            QVERIFY(!writer.save(&error));
            QVERIFY2(error.contains(QStringLiteral("工作表名称重复")), qPrintable(error));
        }
        // Hidden files are listed as well, so a half-written temporary file would also fail this
        // check.
        QVERIFY(!QFile::exists(path));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // A folder that does not exist.
        XlsxWriter writer(dir.filePath("missing/folder/x.xlsx"));
        writer.add_sheet(QStringLiteral("a"));
        QString error;
        QVERIFY(!writer.save(&error));
        QVERIFY(!error.isEmpty());
    }
};

// Runs without a GUI application object, because the writer, the reader and the Python fixture
// need no widgets.
QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "tst_xlsx_writer.moc"
