// The xlsx reader on workbooks written by openpyxl, xlsxwriter and by hand (prefixed
// elements, phonetic runs, missing positions), compared with what openpyxl reads, and on
// broken files.
#include "office/xlsx_reader.h"
#include "office/xml_scanner.h"
#include "python_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(TableRows)

namespace {

TableRows from_json(const QByteArray& json) {
    TableRows rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(json).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
        rows << cells;
    }
    return rows;
}
// The tokens of a scan as text; a scanner over a sliding window gets what it had not scanned
// yet, moved to a new buffer, and `step` more bytes at each MORE.
QStringList scan_tokens(const std::string& xml, size_t step) {
    QStringList tokens;
    size_t have = step ? std::min(step, xml.size()) : xml.size();
    std::string window = xml.substr(0, have);
    XmlScanner scanner(window.data(), window.size(), have == xml.size());
    std::string text, attr;
    while (true) {
        const XmlScanner::Token token = scanner.next();
        const QString name = QString::fromUtf8(scanner.name().data(), int(scanner.name().size()));
        switch (token) {
            case XmlScanner::MORE: {
                if (have == xml.size()) return tokens << "MORE after the end";
                const size_t more = std::min(step, xml.size() - have);
                std::string moved(scanner.rest());
                moved += xml.substr(have, more);
                have += more;
                window.swap(moved);  // the old window is gone: nothing may point into it
                scanner.refill(window.data(), window.size(), have == xml.size());
                continue;
            }
            case XmlScanner::START:
                attr = "-";
                scanner.attribute("a", attr);
                tokens << QStringLiteral("<%1 a=%2%3>")
                              .arg(name, QString::fromStdString(attr),
                                   scanner.self_closing() ? "/" : "");
                continue;
            case XmlScanner::END:
                tokens << "</" + name + ">";
                continue;
            case XmlScanner::TEXT:
                text.clear();
                scanner.append_text(text);
                tokens << "text:" + QString::fromStdString(text);
                continue;
            case XmlScanner::ERROR:
                return tokens << QStringLiteral("error:") + QString::fromLatin1(scanner.error());
            case XmlScanner::DONE:
                return tokens << "done";
        }
    }
}

}  // namespace

class TestXlsxReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const PythonRun run = run_python_script("xlsx_reader_fixtures.py", {m_dir.path()});
        PY_OK(run);
    }

    // Sheets named or active, compared cell by cell with openpyxl's reading.
    void same_as_openpyxl_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("openpyxl first sheet") << "openpyxl.xlsx"
                                              << "居民";
        QTest::newRow("openpyxl active sheet") << "openpyxl.xlsx"
                                               << "";
        QTest::newRow("xlsxwriter") << "xlsxwriter.xlsx"
                                    << "";
        QTest::newRow("1904 dates") << "mac1904.xlsx"
                                    << "";
    }
    void same_as_openpyxl() {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        const QString full = m_dir.filePath(file);
        QStringList args{full};
        if (!sheet.isEmpty()) args << sheet;
        const PythonRun run = run_python_script("openpyxl_read.py", args);
        PY_OK(run);
        TableRows expected = from_json(run.out);
        QString error;
        const auto rows = read_xlsx_table(full, sheet, &error);
        QVERIFY2(rows, qPrintable(error));
        // openpyxl shows a time of day as "12:30:00" too; its dates and numbers are the rules.
        QCOMPARE(*rows, expected);
    }

    void values_as_text() {
        QString error;
        auto rows = read_xlsx_table(path("openpyxl.xlsx"), QStringLiteral("居民"), &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->at(1), (QStringList{"张三", "1.101011990010112e+17", "0.1", "42",
                                           "2024-01-02 03:04:05", "1e+16"}));
        QCOMPARE(rows->at(2),
                 (QStringList{"李四", "", "1e-05", "-7", "2023-05-06 00:00:00", "123456789012"}));
        QCOMPARE(rows->at(3), (QStringList{"True", "False", "3", "", "12:30:00", "尾"}));
        QCOMPARE(rows->at(4), QStringList());  // an empty row keeps its place
        QCOMPARE(rows->at(5), QStringList{"合并"});

        rows = read_xlsx_table(path("xlsxwriter.xlsx"), QString(), &error);
        QVERIFY2(rows, qPrintable(error));
        const QStringList column{"共享文字",
                                 "共享文字",
                                 "前粗后",
                                 "3",
                                 "ab",
                                 "#DIV/0!",
                                 "True",
                                 "2020-02-29 00:00:00",
                                 "1.101011990010112e+17"};
        QCOMPARE(rows->size(), column.size());
        for (int i = 0; i < column.size(); ++i) QCOMPARE(rows->at(i).value(0), column.at(i));
    }

    void handmade_parts() {
        XlsxReader reader;
        QString error;
        QVERIFY2(reader.open(path("handmade.xlsx"), &error), qPrintable(error));
        QCOMPARE(reader.sheet_names(), QStringList{"S"});
        const auto rows = reader.read_sheet(0, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), 4);
        // Phonetic guide text is not part of the cell; rich runs join; an empty item is empty.
        QCOMPARE(rows->at(0), (QStringList{"东京", "甲 乙"}));
        QCOMPARE(rows->at(1), QStringList());
        // Custom date format, the Chinese built-in date format 31, "0.00" is a plain number.
        QCOMPARE(rows->at(2),
                 (QStringList{"", "2024-01-02 12:00:00", "2024-01-02 00:00:00", "2.5"}));
        QCOMPARE(rows->at(3), (QStringList{"2024-03-04 05:06:07", "<a&b> 中",
                                           "1.1010119900101123e+17", "#N/A"}));
    }

    // A buffer scanned while it fills gives the tokens (and errors) of the finished buffer,
    // wherever the pieces end: inside names, quoted '>', comments, CDATA, declarations.
    void scan_of_growing_buffer_data() {
        QTest::addColumn<QString>("xml");
        QTest::newRow("cells")
            << R"(<?xml version="1.0"?><s><row r="1"><c r="A1" t="s"><v>12</v></c><c/></row></s>)";
        QTest::newRow("quoted >") << R"(<a a="x>y" b='"'><b a='1>2'/>t&amp;u&#x4E2D;</a>)";
        QTest::newRow("comment, cdata, doctype")
            << R"(<!DOCTYPE s [<!ENTITY e "v">]><s><!-- </s> > --><t><![CDATA[</t><x>]]></t></s>)";
        QTest::newRow("text after the root") << "<s>中文</s>  tail";
        QTest::newRow("unclosed element") << "<s><t>x</t>";
        QTest::newRow("unterminated tag") << R"(<s><t a="1)";
        QTest::newRow("unterminated comment") << "<s><!-- x";
        QTest::newRow("mismatched end") << "<s><t></s>";
    }
    void scan_of_growing_buffer() {
        QFETCH(QString, xml);
        const std::string bytes = xml.toStdString();
        const QStringList whole = scan_tokens(bytes, 0);
        for (size_t step = 1; step <= bytes.size(); ++step)
            QCOMPARE(scan_tokens(bytes, step), whole);
    }

    // Cells of every form, once as most writers write them and once with a prefix on every
    // element (which the reader's shortcut for common cells leaves to the general scan).
    void common_cells_read_as_prefixed_ones() {
        QString error;
        const auto plain = read_xlsx_table(path("cells_plain.xlsx"), QString(), &error);
        QVERIFY2(plain, qPrintable(error));
        const auto prefixed = read_xlsx_table(path("cells_prefixed.xlsx"), QString(), &error);
        QVERIFY2(prefixed, qPrintable(error));
        QCOMPARE(*plain, *prefixed);
        QCOMPARE(plain->size(), 6);
        QCOMPARE(plain->at(5), (QStringList{"东京", " 甲 ", "a&b", "", "", "前后", "plain"}));
        QCOMPARE(plain->at(0).value(3), QStringLiteral(" 前后 "));
        QCOMPARE(plain->at(0).value(5), QStringLiteral("5"));
        QCOMPARE(plain->at(0).value(8), QStringLiteral("True"));  // the first of two types
        QCOMPARE(plain->at(1), (QStringList{"", "", "9", "next"}));
    }

    // The sheet is scanned in a window that slides over it: a sheet of many windows, rows out of
    // order, and directory entries that give the wrong size all read as the plain sheet.
    void long_and_misstated_sheets_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("long sheet") << "long.xlsx";
        QTest::newRow("size given too small") << "size_too_small.xlsx";
        QTest::newRow("size given too large") << "size_too_large.xlsx";
    }
    void long_and_misstated_sheets() {
        QFETCH(QString, file);
        QString error;
        const auto rows = read_xlsx_table(m_dir.filePath(file), QString(), &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), 3000);
        for (int i : {0, 1, 48, 1499, 2999})
            QCOMPARE(
                rows->at(i),
                (QStringList{QStringLiteral("第%1行").arg(i + 1) +
                                 QString(i % 50 + 1 == 50 ? 0 : (i + 1) % 50, QLatin1Char('x')),
                             QString::number((i + 1) * 7)}));
    }

    // Rows as the stream gives them: in order with their index, empty rows left out. Rows
    // listed out of order are given again from the start, in order, to a sink that can take
    // them again; a sink that has passed rows on cannot, and the reading fails.
    void rows_streamed() {
        struct Recorder : SheetRowSink {
            QList<QPair<int, QStringList>> rows;
            int restarts = 0;
            bool can_restart = true;
            void row(int index, const TextRow& cells) override {
                rows.append({index, cells.to_strings()});
            }
            bool restart() override {
                ++restarts;
                rows.clear();
                return can_restart;
            }
        };
        XlsxReader reader;
        QString error;
        QVERIFY2(reader.open(path("handmade.xlsx"), &error), qPrintable(error));
        Recorder handmade;
        QVERIFY2(reader.read_sheet_rows(0, handmade, &error), qPrintable(error));
        QCOMPARE(handmade.restarts, 0);
        QCOMPARE(handmade.rows.size(), 3);
        QCOMPARE(handmade.rows.at(0).first, 0);
        QCOMPARE(handmade.rows.at(1).first, 2);  // the empty row 2 is not given
        QCOMPARE(handmade.rows.at(2).first, 3);

        Recorder out_of_order;
        QVERIFY2(read_xlsx_rows(path("out_of_order.xlsx"), QString(), out_of_order, &error),
                 qPrintable(error));
        QCOMPARE(out_of_order.restarts, 1);
        QCOMPARE(out_of_order.rows,
                 (QList<QPair<int, QStringList>>{{0, {"1"}}, {1, {"2"}}, {2, {"3"}}}));
        auto rows = read_xlsx_table(path("out_of_order.xlsx"), QString(), &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(*rows, (TableRows{{"1"}, {"2"}, {"3"}}));

        // Row 2 after row 3: its cells join row 2 of the table.
        rows = read_xlsx_table(path("late_row.xlsx"), QString(), &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(*rows, (TableRows{{"1"}, {"", "2"}, {"3"}}));
        Recorder passed_on;
        passed_on.can_restart = false;
        QVERIFY(!read_xlsx_rows(path("late_row.xlsx"), QString(), passed_on, &error));
        QVERIFY2(error.contains(QStringLiteral("不是按顺序排列")), qPrintable(error));
    }

    // Parts far longer than the reader's window: a shared string and an inline cell longer
    // than the window itself, and thousands of items on either side of them.
    void parts_longer_than_the_window() {
        QString error;
        const auto rows = read_xlsx_table(path("big_cells.xlsx"), QString(), &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), 6001);
        for (int i : {0, 2999, 6000})
            QCOMPARE(rows->at(i).value(0), QStringLiteral("项目%1").arg(i));
        QCOMPARE(rows->at(3000).value(1), QString(300000, QLatin1Char('s')) + QStringLiteral("尾"));
        QCOMPARE(rows->at(3001).value(1), QString(400000, QLatin1Char('i')) + QStringLiteral("&"));
        QCOMPARE(rows->at(6000).value(1), QStringLiteral("6000"));
    }

    void bad_files_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "empty.xlsx"
                               << "文件为空";
        QTest::newRow("not a zip") << "text.xlsx"
                                   << "不是有效的zip文件";
        QTest::newRow("no workbook") << "no_workbook.xlsx"
                                     << "缺少 workbook.xml";
        QTest::newRow("encrypted") << "encrypted.xlsx"
                                   << "文件已加密";
        QTest::newRow("old format") << "old.xlsx"
                                    << "旧版Office格式";
        QTest::newRow("unknown cell type") << "unknown_type.xlsx"
                                           << "未知的单元格类型：zz";
        QTest::newRow("shared string out of range") << "bad_sst_index.xlsx"
                                                    << "共享字符串编号无效";
        QTest::newRow("cell beyond the sheet") << "bad_ref.xlsx"
                                               << "单元格位置无效";
        QTest::newRow("malformed xml") << "malformed.xlsx"
                                       << "XML格式错误";
        QTest::newRow("sheet with a wrong checksum") << "bad_crc.xlsx"
                                                     << "已损坏：CRC error";
        QTest::newRow("zip bomb") << "bomb.xlsx"
                                  << "解压后超过 256 MB 上限";
        QTest::newRow("one text past the window's limit") << "endless_text.xlsx"
                                                          << "超过 16 MB 的单个XML片段";
        QTest::newRow("missing file") << "nothing.xlsx"
                                      << "文件不存在";
    }
    void bad_files() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QString error;
        const auto rows = read_xlsx_table(m_dir.filePath(file), QString(), &error);
        QVERIFY(!rows);
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void unknown_sheet_name() {
        QString error;
        QVERIFY(!read_xlsx_table(path("openpyxl.xlsx"), QStringLiteral("没有"), &error));
        QVERIFY(error.contains(QStringLiteral("没有名为“没有”的工作表")));
    }
};

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsx_reader.moc"
