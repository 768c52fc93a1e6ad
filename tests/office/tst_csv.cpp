// CSV reading and writing, checked against Python's csv module.
#include "office/csv_file.h"
#include "python_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(TableRows)

namespace {
// Bytes of a literal, NUL bytes included.
template <size_t N>
QByteArray raw(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}
}  // namespace

class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TableRows>("rows");
        QTest::newRow("plain LF") << QByteArray("a,b\n1,2\n") << TableRows{{"a", "b"}, {"1", "2"}};
        QTest::newRow("CR LF and no final break")
            << QByteArray("a,b\r\n1,2") << TableRows{{"a", "b"}, {"1", "2"}};
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF姓名,电话\r\n") << TableRows{{"姓名", "电话"}};
        QTest::newRow("quoted comma, quote, line break")
            << QByteArray("\"甲,乙\",\"说\"\"好\"\"\",\"两\r\n行\"\r\n")
            << TableRows{{"甲,乙", "说\"好\"", "两\r\n行"}};
        QTest::newRow("empty fields kept") << QByteArray(",x,\n") << TableRows{{"", "x", ""}};
        QTest::newRow("blank line is an empty row")
            << QByteArray("a\n\nb\n") << TableRows{{"a"}, {}, {"b"}};
        QTest::newRow("lone quoted empty field") << QByteArray("\"\"\n") << TableRows{{""}};
        QTest::newRow("second mark is data")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\n") << TableRows{{QStringLiteral("\uFEFFx")}};
    }
    void parse() {
        QFETCH(QByteArray, bytes);
        QFETCH(TableRows, rows);
        QString error;
        const auto parsed = parse_csv(bytes, &error);
        QVERIFY2(parsed, qPrintable(error));
        QCOMPARE(*parsed, rows);
    }

    void bad_input() {
        QString error;
        QVERIFY(!parse_csv(QByteArray("a,\"open\n"), &error));
        QVERIFY(error.contains(QStringLiteral("引号")));
        // GBK bytes are not UTF-8: a strict read fails, a text read drops them.
        const QByteArray gbk("\xD0\xD5\xC3\xFB,ok\n");
        QVERIFY(!parse_csv(gbk, &error));
        QVERIFY(error.contains(QStringLiteral("UTF-8")));
        const auto lenient = parse_csv(gbk, &error, CsvDecoding::DROP_INVALID);
        QVERIFY(lenient);
        QCOMPARE(lenient->first().last(), QStringLiteral("ok"));
        QVERIFY(parse_csv(QByteArray(), &error)->isEmpty());
        // Found by fuzzing: a mark, a bad byte, then a second mark; the second one is data and
        // what we write from it reads back the same.
        const auto rows = parse_csv(QByteArray("\xEF\xBB\xBF\xE5\xEF\xBB\xBF"
                                               "a"),
                                    &error, CsvDecoding::DROP_INVALID);
        QVERIFY(rows);
        QCOMPARE(*rows, TableRows{{QStringLiteral("\uFEFFa")}});
        QCOMPARE(*parse_csv(csv_bytes(*rows), &error), *rows);
    }

    // Rows are read in pieces: a doubled quote, a CR LF or a mark cut by a piece's end reads
    // as it would whole.
    void pieces_joined() {
        const qsizetype piece = 64 * 1024;
        for (qsizetype offset = -5; offset <= 0; ++offset) {
            const QByteArray filler(piece + offset - 2, 'x');
            QByteArray bytes = "\"" + filler + "\"\"a\"\r\nb\r\nc";
            QString error;
            const auto rows = parse_csv(bytes, &error);
            QVERIFY2(rows, qPrintable(error));
            QCOMPARE(*rows, (TableRows{{QString::fromLatin1(filler + "\"a")}, {"b"}, {"c"}}));
        }
    }

    // A file that is no table fails with the row where it went wrong, before it fills memory.
    void hostile_rows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("NUL in a cell")
            << raw("姓名\n张\0三\n") << QStringLiteral("第2行含有空字符");
        QTest::newRow("a line of NULs")
            << raw("a\nb\n\0\0\0\0\n") << QStringLiteral("第3行含有空字符");
        QTest::newRow("row over the limit")
            << QByteArray("a\n") + QByteArray(CsvReader::MAX_ROW_BYTES + 1, 'x')
            << QStringLiteral("第2行超过1 MB");
        QTest::newRow("commas alone")
            << QByteArray(CsvReader::MAX_ROW_BYTES + 1, ',') << QStringLiteral("第1行超过1 MB");
        QTest::newRow("quote left open in a long file")
            << QByteArray("a\n\"") + QByteArray(3 * CsvReader::MAX_ROW_BYTES, '\n')
            << QStringLiteral("第2行超过1 MB");
    }
    void hostile_rows() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!parse_csv(bytes, &message));
        QVERIFY2(message.startsWith(error), qPrintable(message));
        // Text extraction drops NUL bytes instead; long rows stay refused.
        const auto text = parse_csv(bytes, &message, CsvDecoding::DROP_INVALID);
        QCOMPARE(bool(text), !error.contains(QStringLiteral("1 MB")));
        if (text)
            for (const QStringList& row : *text) QVERIFY(!row.join(QString()).contains(QChar(0)));
    }

    // What we write reads back the same through Python's csv module, with a BOM and CR LF.
    void written_file_reads_in_python() {
        const TableRows rows{{"姓名", "备注", "数"},
                             {"张三", "甲,乙", "1"},
                             {"李\"四\"", "第一行\n第二行", ""},
                             {" 空格 ", "", "x"}};
        const QByteArray bytes = csv_bytes(rows);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\"甲,乙\""));
        QVERIFY(bytes.contains("\r\n"));
        QVERIFY(!bytes.contains("\"张三\""));  // quotes only where needed
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        QString error;
        QVERIFY2(write_csv(path, rows, &error), qPrintable(error));
        const PythonRun run = run_python(
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))\n"),
            {path});
        PY_OK(run);
        QString expected = QStringLiteral(
            "[[\"姓名\", \"备注\", \"数\"], [\"张三\", \"甲,乙\", \"1\"], [\"李\\\"四\\\"\", "
            "\"第一行\\n第二行\", \"\"], [\" 空格 \", \"\", \"x\"]]\n");
        QCOMPARE(QString::fromUtf8(run.out), expected);
        const auto back = read_csv(path, &error);
        QVERIFY(back);
        QCOMPARE(*back, rows);
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
