// Legacy .xls files made by xlwt: values by the usual text rules; formula cells read as empty.
#include "office/xls_reader.h"
#include "python_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestXlsReader : public QObject {
    Q_OBJECT
private slots:
    void reads_sheets_and_values() {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.xls");
        PY_OK(run_python_script("xls_fixture.py", {path}));
        QString error;
        const auto book = read_xls(path, &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->sheet_names, (QStringList{"居民", "第二页"}));
        // FreeXL leaves formula cells empty; the record scan says which they are.
        QCOMPARE(book->formula_cells.at(0), (QList<XlsCell>{{1, 3}, {3004, 5}}));
        QVERIFY(book->formula_cells.at(1).isEmpty());
        QCOMPARE(
            xls_formula_note(book->formula_cells.at(0)),
            QStringLiteral("工作表中有 2 个公式单元格（如 D2）无法读取计算结果，已按空白处理"));
        const TableRows& rows = book->sheets.at(0);
        QCOMPARE(rows.size(), 3004);  // the last row holds only a formula: empty, dropped
        QCOMPARE(rows.at(0), (QStringList{"姓名", "数", "日期", "公式"}));
        // The formula cell D2 comes back empty.
        QCOMPARE(rows.at(1).mid(0, 3), (QStringList{"张三", "42", "2024-01-02 03:04:05"}));
        QCOMPARE(rows.at(1).value(3), QString());
        QCOMPARE(rows.at(2), (QStringList{"李四", "0.1", "2023-05-06 00:00:00"}));
        QCOMPARE(rows.at(3).value(4), QStringLiteral("1.1010119900101123e+17"));
        // Units in quotes make no time; a date with quoted words stays a date.
        QCOMPARE(rows.at(3).mid(6), (QStringList{"12.5", "3.25", "7", "2023-03-15 12:00:00"}));
        const auto second = read_xls_table(path, QStringLiteral("第二页"), &error);
        QVERIFY2(second, qPrintable(error));
        QCOMPARE(*second, (TableRows{{}, {"", "乙"}}));
    }

    void bad_files() {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!read_xls(dir.filePath("none.xls"), &error));
        QVERIFY(error.contains(QStringLiteral("文件不存在")));
        QFile text(dir.filePath("text.xls"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a workbook at all\n");
        text.close();
        QVERIFY(!read_xls(text.fileName(), &error));
        QVERIFY2(error.contains(QStringLiteral(".xls")), qPrintable(error));
        QFile zip(dir.filePath("new.xls"));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        zip.write(QByteArray("PK\x03\x04", 4) + QByteArray(100, '\0'));
        zip.close();
        QVERIFY(!read_xls(zip.fileName(), &error));
        QVERIFY(error.contains(QStringLiteral(".xlsx")));
    }
};

QTEST_GUILESS_MAIN(TestXlsReader)
#include "tst_xls_reader.moc"
