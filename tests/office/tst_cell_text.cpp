// Number and date text of spreadsheet cells, checked against Python's own repr(float).
#include "office/cell_text.h"
#include "python_fixture.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cstring>

// Checks the cell-text helpers against tables of expected strings; float_text is also compared
// line by line with repr() from the system python3.
class TestCellText : public QObject {
    Q_OBJECT
private slots:
    void float_text_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("whole") << 3.0 << "3.0";
        // An 18-digit number held as a double keeps only 17 significant digits, so it comes out in
        // exponent form with the last digits changed.
        QTest::newRow("id typed as number") << 110101199001011234.0 << "1.1010119900101123e+17";
        // These rows pin where fixed notation gives way to an exponent: from 1e16 upward on the
        // large side and below 1e-4 on the small side, as Python's repr does.
        QTest::newRow("1e16 switches to exponent") << 1e16 << "1e+16";
        QTest::newRow("just below 1e16") << 9999999999999998.0 << "9999999999999998.0";
        QTest::newRow("1e-4 stays fixed") << 1e-4 << "0.0001";
        QTest::newRow("1e-5 exponent") << 1e-5 << "1e-05";
        QTest::newRow("negative") << -2.5 << "-2.5";
        // The sign of negative zero is kept here, unlike in number_cell_text.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("three-digit exponent") << 1.5e-300 << "1.5e-300";
        QTest::newRow("sum not exact") << 0.1 + 0.2 << "0.30000000000000004";
    }
    void float_text() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(::float_text(value), text);
    }

    // Random doubles of every magnitude give exactly what Python prints.
    void float_text_matches_python() {
        // A fixed seed makes the random values the same on every run, so a mismatch can be
        // reproduced.
        QRandomGenerator random(20240501);
        QByteArray input;
        QStringList ours;
        for (int i = 0; i < 3000; ++i) {
            double value;
            // Every third value is a raw 64-bit pattern, reaching subnormals, negatives and huge
            // exponents; NaN and infinity are skipped, so fewer than 3000 lines may be sent.
            if (i % 3 == 0) {
                quint64 bits = random.generate64();
                std::memcpy(&value, &bits, sizeof value);
                if (!std::isfinite(value)) continue;
            } else {
                // Other values are scaled by 10^k for k from -8 to 19, since bounded excludes its
                // upper end, and odd i are rounded to two decimals like typical cell amounts.
                value = random.generateDouble() * std::pow(10.0, random.bounded(-8, 20));
                if (i % 2) value = std::round(value * 100) / 100;
            }
            // The exact bit pattern goes to Python as hex, so no decimal conversion can change the
            // value before repr sees it; to_bytes and unpack both use little-endian order, so the
            // integer maps back to the same double.
            quint64 bits;
            std::memcpy(&bits, &value, sizeof bits);
            input += QByteArray::number(bits, 16) + '\n';
            ours << ::float_text(value);
        }
        const PythonRun run = run_python(
            QStringLiteral(
                "import sys, struct\n"
                "for line in sys.stdin:\n"
                "    print(repr(struct.unpack('<d', int(line, 16).to_bytes(8, 'little'))[0]))\n"),
            {}, input);
        PY_OK(run);
        // SkipEmptyParts drops the empty piece after the final newline; the size check then
        // catches any missing or extra line before the pairwise comparison.
        const QStringList python = QString::fromLatin1(run.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(python.size(), ours.size());
        for (int i = 0; i < ours.size(); ++i) QCOMPARE(ours.at(i), python.at(i));
    }

    void number_cell_text_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << "42"
                                 << "42";
        // As integer text all 18 digits survive, unlike the double in float_text_data.
        QTest::newRow("18 digits stay exact") << "110101199001011234"
                                              << "110101199001011234";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("negative") << "-15"
                                  << "-15";
        // Minus zero written as integer text loses its sign.
        QTest::newRow("minus zero") << "-0"
                                    << "0";
        QTest::newRow("decimal") << "0.1"
                                 << "0.1";
        QTest::newRow("whole decimal") << "3.0"
                                       << "3.0";
        QTest::newRow("upper exponent") << "1.1010119900101123E+17"
                                        << "1.1010119900101123e+17";
        // Seventeen significant digits shorten to the 16 that still read back as the same double.
        QTest::newRow("long float text") << "45293.127835648152"
                                         << "45293.12783564815";
        QTest::newRow("blank") << ""
                               << "";
        // Text that is not a number gives empty text, the same as a blank cell.
        QTest::newRow("not a number") << "abc"
                                      << "";
    }
    void number_cell_text() {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(::number_cell_text(stored.toStdString()), text);
    }

    void date_formats_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("is_date");
        QTest::newRow("general") << "General" << false;
        QTest::newRow("decimals") << "0.00" << false;
        QTest::newRow("scientific") << "0.00E+00" << false;
        QTest::newRow("ymd") << "yyyy-mm-dd" << true;
        // Letters inside double quotes are literal; the date letters outside them make the code a
        // date format.
        QTest::newRow("chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << true;
        QTest::newRow("time") << "h:mm:ss" << true;
        // [h] counts as a date part while [Red] below does not, so the bracket contents decide.
        QTest::newRow("elapsed hours") << "[h]:mm" << true;
        QTest::newRow("quoted letters only") << "0\" days\"" << false;
        QTest::newRow("colour bracket") << "[Red]0.00" << false;
        // Expected true because of the date letters after the locale bracket.
        QTest::newRow("locale bracket and date") << "[$-804]yyyy/m/d" << true;
        // A backslash makes the following d literal.
        QTest::newRow("escaped d") << "0\\d" << false;
        // Only the first section, before the semicolon, decides; date letters in a later section
        // do not count.
        QTest::newRow("second section ignored") << "0;yyyy" << false;
        QTest::newRow("text") << "@" << false;
    }
    void date_formats() {
        QFETCH(QString, code);
        QFETCH(bool, is_date);
        QCOMPARE(is_date_format_code(code), is_date);
    }

    void builtin_date_ids() {
        // The first list of built-in format ids must report as dates and the second must not.
        for (int id : {14, 18, 22, 45, 47, 31, 57}) QVERIFY(is_date_format_id(id));
        for (int id : {0, 1, 2, 10, 11, 12, 23, 37, 44, 48, 49, 59})
            QVERIFY(!is_date_format_id(id));
    }

    void serial_dates_data() {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("text");
        QTest::newRow("first day") << 1.0 << false << "1900-01-01 00:00:00";
        // Serials 59 and 61 land on consecutive days, so serial 60, the nonexistent leap day of
        // the 1900 system, is stepped over.
        QTest::newRow("day before the phantom leap day") << 59.0 << false << "1900-02-28 00:00:00";
        QTest::newRow("after the phantom leap day") << 61.0 << false << "1900-03-01 00:00:00";
        // The fraction .12783564815 times 86400 is about 11045 seconds, which is 3 h 4 min 5 s.
        QTest::newRow("date and time") << 45293.12783564815 << false << "2024-01-02 03:04:05";
        // 0.00000001 day is under a millisecond before midnight, so rounding to whole seconds
        // carries into the next day.
        QTest::newRow("rounds to the second") << 45293.99999999 << false << "2024-01-03 00:00:00";
        // A serial below 1 gives only the time of day.
        QTest::newRow("time of day") << 0.5 << false << "12:00:00";
        QTest::newRow("1904 system") << 0.0 << true << "1904-01-01 00:00:00";
        // 43831.25 in the 1904 system names the same moment as 45293.25 in the 1900 system: the
        // two differ by 1462 days, and .25 of a day is 06:00.
        QTest::newRow("1904 system later") << 43831.25 << true << "2024-01-02 06:00:00";
        // Negative serials give empty text.
        QTest::newRow("negative") << -1.0 << false << "";
    }
    void serial_dates() {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QString, text);
        QCOMPARE(serial_date_text(serial, date1904), text);
    }

    // Stored text of a string cell and the text it stands for; every text escapes back to a
    // stored form that decodes to it.
    void cell_escapes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("carriage return") << "a_x000D_\nb" << "a\r\nb";
        // _x005F_ stands for an underscore, so the _x0041_ that follows is kept literally.
        QTest::newRow("escaped underscore") << "_x005F_x0041_" << "_x0041_";
        QTest::newRow("lower-case digits") << "_x00e9_" << "é";
        // Two escapes that form a UTF-16 surrogate pair decode to one character.
        QTest::newRow("surrogate pair") << "_xD83D__xDE00_" << "😀";
        QTest::newRow("adjacent escapes") << "_x0041__x0042_" << "AB";
        // Malformed escapes, whether with non-hex digits, an upper-case X or cut off at the end,
        // stay as they are.
        QTest::newRow("not hex") << "_x12G4_" << "_x12G4_";
        QTest::newRow("upper-case X") << "_X0041_" << "_X0041_";
        QTest::newRow("cut short") << "ab_x004" << "ab_x004";
        QTest::newRow("plain") << "村东头" << "村东头";
    }
    void cell_escapes() {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(decode_cell_escapes(stored), text);
        // Escaping the decoded text and decoding again must give the text back.
        QCOMPARE(decode_cell_escapes(escape_cell_literals(text)), text);
        // Escaping the stored form itself must also round-trip, so escape_cell_literals has to
        // protect any literal _xHHHH_ sequence it contains.
        QCOMPARE(decode_cell_escapes(escape_cell_literals(stored)), stored);
    }
};

QTEST_GUILESS_MAIN(TestCellText)
#include "tst_cell_text.moc"
