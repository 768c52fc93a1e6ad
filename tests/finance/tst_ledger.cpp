// The ledger's rules: amounts in cents, the periods, the filtered listing with its sums, the
// entry checks, the CSV export, and the command-line tool on the same data.
#include "core/database.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "finance/ledger.h"
#include "finance/money.h"
#include "office/csv_file.h"
#include "support/cli_run.h"
#include "support/test_env.h"

#include <QProcess>
#include <cmath>
#include <QtTest>
#include <nlohmann/json.hpp>

namespace {
// A month of entries around November 2026; the stored amounts include the ones peers and old
// copies leave (a text, a float that drifts when added in binary).
void insert_ledger_fixture(const QString& db_path) {
    // Entry 4's underscore and entry 9's percent sign test literal search. Entries 5 and 7 fall
    // just outside November, entry 6 has a slash date, and entry 8 a text amount.
    exec_sql(db_path,
             "INSERT INTO financial_records (id, record_date, category, item_name, amount, "
             "handler, remark) VALUES "
             "(1, '2026-11-01', '收入', '土地租金', 1200.5, '王会计', ''),"
             "(2, '2026-11-15', '支出', '办公用品', 0.1, '李出纳', '笔'),"
             "(3, '2026-11-15', '支出', '打印纸', 0.2, '李出纳', ''),"
             "(4, '2026-11-30', '收入', '补助_专项', 100, '王会计', '月末'),"
             "(5, '2026-12-01', '收入', '下月收入', 50, '王会计', ''),"
             "(6, '2026/11/20', '收入', '格式不对的日期', 70, '王会计', ''),"
             "(7, '2026-10-31', '支出', '上月支出', 30, '赵', ''),"
             "(8, '2026-11-20', '支出', '坏金额', 'abc', '赵', ''),"
             "(9, '2026-11-20', '收入', '百分之百', 0.3, '100%达标', '')");
}

// Lists ids in the listing's order, so the tests also check the sort.
QList<qint64> ids_of(const LedgerListing& listing) {
    QList<qint64> ids;
    for (const LedgerEntry& entry : listing.entries) ids << entry.id;
    return ids;
}

}  // namespace

// Checks the ledger rules without widgets: cent parsing, periods, filtered listings, entry checks,
// CSV export and the command-line tool.
class TstLedger : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void amounts_read_as_cents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");  // -1: refused
        QTest::newRow("whole") << "12" << qint64(1200);
        QTest::newRow("blanks and separators") << " 1,000 " << qint64(100000);
        QTest::newRow("separators with decimals") << "12,345.6" << qint64(1234560);
        QTest::newRow("full-width digits") << "１２" << qint64(1200);
        QTest::newRow("full-width point and sign") << "－３．５" << qint64(-350);
        QTest::newRow("negative") << "-5" << qint64(-500);
        // Rounding is half away from zero at the third decimal: 0.125 → 13 and −0.125 → −13, while
        // 2.004 → 200.
        QTest::newRow("half rounds away from zero") << "0.125" << qint64(13);
        QTest::newRow("negative half too") << "-0.125" << qint64(-13);
        QTest::newRow("below half") << "2.004" << qint64(200);
        QTest::newRow("leading point") << ".5" << qint64(50);
        QTest::newRow("trailing point") << "5." << qint64(500);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("exponent") << "1e20" << qint64(-1);
        // Thousands separators must group three digits, so "1,00" is refused rather than read as
        // 100.
        QTest::newRow("separator in the wrong place") << "1,00" << qint64(-1);
        QTest::newRow("empty") << "  " << qint64(-1);
        QTest::newRow("sign alone") << "-" << qint64(-1);
        // Ten times the largest accepted amount is refused; the largest itself maps exactly to
        // MAX_AMOUNT_CENTS.
        QTest::newRow("too large") << "10000000000000" << qint64(-1);
        QTest::newRow("largest accepted") << "1000000000000" << MAX_AMOUNT_CENTS;
    }
    // No row expects −1 cents, so −1 works as the refusal marker; the second check keeps a refusal
    // from passing as a value.
    void amounts_read_as_cents() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        const auto read = parse_cents(text);
        QCOMPARE(read.value_or(-1), cents);
        QCOMPARE(read.has_value(), cents != -1);
    }

    // 1.005 has no exact double, but its shortest text "1.005" rounds to 101. Integers count as
    // whole yuan (7 → 700). Too large, text and null values are refused.
    void stored_values_and_shown_amounts() {
        // A REAL column's double is read through its shortest decimal form.
        QCOMPARE(cents_from_value(QVariant(1.005)).value_or(-1), qint64(101));
        QCOMPARE(cents_from_value(QVariant(0.1)).value_or(-1), qint64(10));
        QCOMPARE(cents_from_value(QVariant(qint64(7))).value_or(-1), qint64(700));
        QCOMPARE(cents_from_value(QVariant(1e20)).has_value(), false);
        QCOMPARE(cents_from_value(QVariant(QStringLiteral("abc"))).has_value(), false);
        QCOMPARE(cents_from_value(QVariant()).has_value(), false);
        QCOMPARE(format_cents(123456789), QStringLiteral("1,234,567.89"));
        QCOMPARE(format_cents(-5), QStringLiteral("-0.05"));
        QCOMPARE(format_cents(99900), QStringLiteral("999.00"));
        QCOMPARE(plain_cents(-123456789), QStringLiteral("-1234567.89"));
    }

    // Whatever shortcut reads a double, the result is that of its shortest decimal form read
    // as text: whole cents, thousandths and drift on both sides of every half, negatives, and
    // the largest amounts, where doubles lie farthest apart.
    void stored_doubles_read_as_their_shortest_form() {
        // Hand-picked edges: 0.1 + 0.2 drifts above 0.3, and 1.005 appears with its two
        // neighbouring doubles.
        QList<double> values{0.0, -0.0, 0.3, 0.1 + 0.2, 1.005, 2.675, -2.675, 1e12, -1e12,
                             1e12 + 0.01, 999999999999.99, 999999999999.995, 1e12 + 1,
                             std::nextafter(1.005, 2.0), std::nextafter(1.005, 0.0)};
        // A fixed-seed linear congruential generator in 32-bit unsigned arithmetic makes every run
        // test the same values.
        quint32 seed = 7;
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < 20000; ++i) {
            // Even iterations scale whole yuan by 10000, reaching about 1e12, where neighbouring
            // doubles are farthest apart.
            const double whole = double(next() % 100000000) * (i % 2 ? 1 : 10000);
            // Each round adds a two-decimal amount, a negative three-decimal amount, one with 1e-9
            // or 2e-9 drift, and a next double toward one side.
            values << (whole + next() % 100) / 100 << -(whole + next() % 1000) / 1000
                   << (whole + next() % 100) / 100 + (next() % 3) * 1e-9
                   << std::nextafter((whole + next() % 100) / 100, i % 2 ? 1e300 : -1e300);
        }
        for (const double value : values) {
            const auto expected =
                parse_cents(QString::number(value, 'f', QLocale::FloatingPointShortest));
            QVERIFY2(cents_from_value(QVariant(value)) == expected,
                     qPrintable(QString::number(value, 'g', 17)));
        }
    }

    void periods_data() {
        QTest::addColumn<QString>("dimension");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("day") << "日" << QDate(2026, 11, 15) << "2026-11-15"
                             << "2026-11-15";
        // Weeks run Monday to Sunday: Sunday 12-13 closes the week that began on 12-07.
        QTest::newRow("week of a Sunday") << "周" << QDate(2026, 12, 13) << "2026-12-07"
                                          << "2026-12-13";
        QTest::newRow("week of a Monday") << "周" << QDate(2026, 12, 14) << "2026-12-14"
                                          << "2026-12-20";
        QTest::newRow("week across the year") << "周" << QDate(2027, 1, 1) << "2026-12-28"
                                              << "2027-01-03";
        QTest::newRow("month") << "月" << QDate(2026, 11, 30) << "2026-11-01"
                               << "2026-11-30";
        QTest::newRow("February") << "月" << QDate(2026, 2, 15) << "2026-02-01"
                                  << "2026-02-28";
        QTest::newRow("leap February") << "月" << QDate(2028, 2, 1) << "2028-02-01"
                                       << "2028-02-29";
        QTest::newRow("quarter of 15 November") << "季度" << QDate(2026, 11, 15) << "2026-10-01"
                                                << "2026-12-31";
        QTest::newRow("quarter's last day") << "季度" << QDate(2026, 3, 31) << "2026-01-01"
                                            << "2026-03-31";
        // An unknown dimension or an invalid date gives no range; the empty strings mark that
        // expectation.
        QTest::newRow("unknown dimension") << "年" << QDate(2026, 3, 31) << ""
                                           << "";
        QTest::newRow("invalid date") << "月" << QDate() << ""
                                      << "";
    }
    void periods() {
        QFETCH(QString, dimension);
        QFETCH(QDate, date);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const auto range = get_date_range(dimension, date);
        // Whether a range exists must match whether the row expects a start date.
        QCOMPARE(range.has_value(), !start.isEmpty());
        if (!range) return;
        QCOMPARE(range->start_text(), start);
        QCOMPARE(range->end_text(), end);
    }

    void listing_filters_and_sums_data() {
        QTest::addColumn<QString>("dimension");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("expense");
        QTest::addColumn<QString>("balance");
        // Reference date 2026-11-15. Entry 6's date is not written yyyy-MM-dd and sorts into no
        // period; entry 8's amount is no number and adds nothing.
        QTest::newRow("the month, last day included")
            << "月"
            << "全部"
            << "" << QList<qint64>{4, 9, 8, 3, 2, 1} << "1,300.80"
            << "0.30"
            << "1,300.50";
        QTest::newRow("expenses leave income at zero") << "月"
                                                       << "支出"
                                                       << "" << QList<qint64>{8, 3, 2} << "0.00"
                                                       << "0.30"
                                                       << "-0.30";
        QTest::newRow("handler search") << "月"
                                        << "全部"
                                        << " 李出纳 " << QList<qint64>{3, 2} << "0.00"
                                        << "0.30"
                                        << "-0.30";
        QTest::newRow("percent sign in a handler") << "月"
                                                   << "全部"
                                                   << "0%达" << QList<qint64>{9} << "0.30"
                                                   << "0.00"
                                                   << "0.30";
        // "%" and "_" match only themselves, so "王%计" and "土_租" find nothing, while "0%达" and
        // "助_专" find their literal text.
        QTest::newRow("percent sign is no wildcard") << "月"
                                                     << "全部"
                                                     << "王%计" << QList<qint64>{} << "0.00"
                                                     << "0.00"
                                                     << "0.00";
        QTest::newRow("underscore is no wildcard") << "季度"
                                                   << "全部"
                                                   << "土_租" << QList<qint64>{} << "0.00"
                                                   << "0.00"
                                                   << "0.00";
        QTest::newRow("underscore in an item") << "季度"
                                               << "收入"
                                               << "助_专" << QList<qint64>{4} << "100.00"
                                               << "0.00"
                                               << "100.00";
        QTest::newRow("one day") << "日"
                                 << "全部"
                                 << "" << QList<qint64>{3, 2} << "0.00"
                                 << "0.30"
                                 << "-0.30";
        // 2026-11-15 is a Sunday, so its week runs 11-09 to 11-15, which holds only entries 3 and
        // 2.
        QTest::newRow("the week of a Sunday") << "周"
                                              << "全部"
                                              << "" << QList<qint64>{3, 2} << "0.00"
                                              << "0.30"
                                              << "-0.30";
        QTest::newRow("the quarter") << "季度"
                                     << "全部"
                                     << "" << QList<qint64>{5, 4, 9, 8, 3, 2, 1, 7} << "1,350.80"
                                     << "30.30"
                                     << "1,320.50";
    }
    void listing_filters_and_sums() {
        QFETCH(QString, dimension);
        QFETCH(QString, category);
        QFETCH(QString, keyword);
        QFETCH(QList<qint64>, ids);
        TestDataDir env;
        init_db();
        insert_ledger_fixture(env.db_path());
        auto conn = open_db();
        const auto listing =
            load_ledger(*conn, {dimension, QDate(2026, 11, 15), category, keyword});
        QVERIFY(listing);
        QCOMPARE(ids_of(*listing), ids);
        // QTEST takes the expected text from the data column of the same name.
        QTEST(format_cents(listing->income_cents), "income");
        QTEST(format_cents(listing->expense_cents), "expense");
        QTEST(format_cents(listing->balance_cents()), "balance");
    }

    void entries_are_checked_and_stored() {
        TestDataDir env;
        init_db();
        // The clock supplies created_at, stored as 2026-11-02 09:30:00.
        TestClock clock(QDateTime(QDate(2026, 11, 2), QTime(9, 30)));
        // The item carries blanks that saving trims away; 10050 cents is stored as 100.5.
        const FinancialRecord good{"2026-11-02", "收入", " 出租收入 ", 10050, "王会计", ""};
        struct Case {
            FinancialRecord record;
            QString refusal;
        };
        const QList<Case> cases{
            {{"2026-11-02", "收入", "  ", 100, "", ""}, "请输入项目名称"},
            {{"2026-11-02", "收入", "租金", 0, "", ""}, "金额必须大于0"},
            {{"2026-11-02", "收入", "租金", -100, "", ""}, "金额必须大于0"},
            {{"2026-11-02", "收入", "租金", 10'000'000'000LL, "", ""}, "金额不能超过99999999元"},
            {{"2026-11-02", "其他", "租金", 100, "", ""}, "类别必须是“收入”或“支出”"},
            {{"2026/11/02", "收入", "租金", 100, "", ""}, "日期必须写作 yyyy-MM-dd"},
            {good, ""}};
        // A passing record gives an empty refusal text.
        for (const Case& c : cases) QCOMPARE(check_financial_record(c.record), c.refusal);
        // Dates of other forms are read for editing; nonsense is not.
        for (const char* text : {"2026-11-02", "2026/11/2", "2026.11.02", "2026年11月2日"})
            QCOMPARE(read_record_date(text), QDate(2026, 11, 2));
        for (const char* text : {"2026-13-02", "02/11/2026", "abc", ""})
            QVERIFY2(!read_record_date(text).isValid(), text);

        auto conn = open_db();
        // std::nullopt inserts and returns the new id; passing that id updates the same row and
        // returns it again.
        const qint64 id = save_financial_record(*conn, std::nullopt, good);
        QCOMPARE(stored("SELECT item_name || '|' || amount || '|' || created_at FROM "
                        "financial_records WHERE id = ?",
                        {id}),
                 QStringLiteral("出租收入|100.5|2026-11-02 09:30:00"));
        FinancialRecord edited = good;
        edited.category = "支出";
        edited.amount_cents = 1;
        QCOMPARE(save_financial_record(*conn, id, edited), id);
        const auto loaded = load_financial_record(*conn, id);
        QVERIFY(loaded);
        QCOMPARE(loaded->category, QStringLiteral("支出"));
        QCOMPARE(loaded->amount_cents, qint64(1));
        // After deletion, loading yields nothing.
        delete_financial_record(*conn, id);
        QVERIFY(!load_financial_record(*conn, id));
    }

    void export_has_title_entries_and_sums() {
        TestDataDir env;
        init_db();
        insert_ledger_fixture(env.db_path());
        auto conn = open_db();
        const auto listing = load_ledger(*conn, {"月", QDate(2026, 11, 15), "支出", ""});
        QVERIFY(listing);
        // The file name carries the period's start and end.
        QCOMPARE(ledger_export_name(listing->range),
                 QStringLiteral("财务报表_2026-11-01_2026-11-30.csv"));
        const QString path = env.root() + "/out.csv";
        QString error;
        QVERIFY2(write_csv(path, ledger_export_rows(*listing), &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the UTF-8 byte order mark.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Lines end in CRLF, so a trailing empty string follows the last line. Entry 8 keeps its
        // stored text "abc" in its row, yet sums count it as 0. Sums sit in the amount column.
        QCOMPARE(
            QString::fromUtf8(bytes.mid(3)).split("\r\n"),
            (QStringList{"财务报表,期间：2026-11-01 至 2026-11-30", "",
                         "日期,类别,项目名称,金额,经办人,备注", "2026-11-20,支出,坏金额,abc,赵,",
                         "2026-11-15,支出,打印纸,0.20,李出纳,",
                         "2026-11-15,支出,办公用品,0.10,李出纳,笔", "", "合计收入,,,0.00,,",
                         "合计支出,,,0.30,,", "结余,,,-0.30,,", ""}));
    }

    void command_line_lists_and_exports() {
        TestDataDir env;
        init_db();
        insert_ledger_fixture(env.db_path());
        const QString dir = env.data_dir();
        // A quarter filtered to income with keyword 王会计 keeps entries 5, 4 and 1. Entry 6 falls
        // out because of its date form: 50 + 100 + 1200.5 = 1350.5.
        const CliRun list =
            run_cli({"--data-dir", dir, "finance", "list", "--dimension", "季度", "--date",
                     "2026-11-15", "--category", "收入", "--keyword", "王会计"});
        QCOMPARE(list.code, 0);
        // Parsing with exceptions off turns bad output into a discarded value, which the next
        // check reports along with the raw output.
        const auto out = nlohmann::ordered_json::parse(list.out.toStdString(), nullptr, false);
        QVERIFY2(out.is_object(), list.out.constData());
        QCOMPARE(out["period"]["start"].get<std::string>(), std::string("2026-10-01"));
        QCOMPARE(out["period"]["end"].get<std::string>(), std::string("2026-12-31"));
        QCOMPARE(out["entries"].size(), size_t(3));
        QCOMPARE(out["entries"][0]["item_name"].get<std::string>(), std::string("下月收入"));
        // Sums are JSON numbers; "0.0" shows the expense is written as a floating value.
        QCOMPARE(out["income"].dump(), std::string("1350.5"));
        QCOMPARE(out["expense"].dump(), std::string("0.0"));

        const QString csv = env.root() + "/ledger.csv";
        // No dimension is given; −0.30 is the month's expense-only balance, and the quarter would
        // give −30.30.
        const CliRun exported = run_cli({"--data-dir", dir, "finance", "export", csv, "--date",
                                         "2026-11-15", "--category", "支出"});
        QCOMPARE(exported.code, 0);
        QString error;
        const auto rows = read_csv(csv, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->value(rows->size() - 1).mid(0, 4), (QStringList{"结余", "", "", "-0.30"}));

        // A slash date, an unknown dimension, an unknown category and an export without a path
        // each exit with code 2 and explain on stderr.
        for (const QStringList& bad : {QStringList{"finance", "list", "--date", "2026/11/15"},
                                       QStringList{"finance", "list", "--dimension", "年"},
                                       QStringList{"finance", "list", "--category", "转账"},
                                       QStringList{"finance", "export"}}) {
            const CliRun run = run_cli(QStringList{"--data-dir", dir} + bad);
            QVERIFY2(run.code == 2, qPrintable(bad.join(' ')));
            QVERIFY(!run.err.isEmpty());
        }
    }
};

// Nothing here needs widgets, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TstLedger)
#include "tst_ledger.moc"
