// The identity-card number check on numbers of the real form.
#include "core/id_number.h"

#include <QtTest>

class TestIdNumber : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void masked();
};

void TestIdNumber::check_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("reason_part");  // a piece of the reason; the birth date when valid
    QTest::addColumn<QString>("gender");
    QTest::addColumn<int>("age");

    // The day of the check is fixed at 2026-06-15.
    QTest::newRow("valid, check digit X") << "11010519491231002X" << true << "1949-12-31" << "女" << 76;
    QTest::newRow("lower-case x") << "11010519491231002x" << true << "1949-12-31" << "女" << 76;
    // A birthday on the day of the check counts as reached: 2026 − 1985 = 41.
    QTest::newRow("valid, birthday later this year")
        << "440304198506151237" << true << "1985-06-15" << "男" << 41;
    // 29 February 2000 is a real date and gives 2026 − 2000 = 26, the 06-15 check day being past
    // 02-29.
    QTest::newRow("leap day") << "320102200002293214" << true << "2000-02-29" << "男" << 26;
    // Blanks around the number are ignored before checking.
    QTest::newRow("surrounding blanks") << " 52242519781103711X " << true << "1978-11-03" << "男" << 47;
    // The 15-digit form is read with the year 49 taken as 1949.
    QTest::newRow("15-digit old number") << "110105491231002" << true << "1949-12-31" << "女" << 76;
    QTest::newRow("wrong check digit") << "440304198506151238" << false << "校验位" << "" << -1;
    // X is in the last place, but the row above shows that these seventeen digits need 7 there, so
    // the check-digit reason is given.
    QTest::newRow("X where a digit belongs") << "44030419850615123X" << false << "校验位" << "" << -1;
    QTest::newRow("impossible date 19990230") << "11010119990230001X" << false << "19990230" << "" << -1;
    // The reason shows the date expanded to the full 19990230, even for the 15-digit form.
    QTest::newRow("15-digit impossible date") << "110101990230001" << false << "19990230" << "" << -1;
    QTest::newRow("born in the future") << "110101209901010017" << false << "晚于今天" << "" << -1;
    QTest::newRow("born before 1900") << "11010118991231001X" << false << "早于1900" << "" << -1;
    QTest::newRow("unknown province") << "910101199001010014" << false << "地区码91" << "" << -1;
    QTest::newRow("province code 10") << "100101199001010014" << false << "地区码10" << "" << -1;
    QTest::newRow("17 characters") << "44030419850615123" << false << "当前17位" << "" << -1;
    // This is the form a spreadsheet gives a long number. It is 20 characters long, so the length
    // reason reports 20.
    QTest::newRow("number in exponent form") << "4.40304198506151E+17" << false << "当前20位" << "" << -1;
    // The letter O stands in place of a zero within the first seventeen characters.
    QTest::newRow("letter inside") << "4403041985O6151237" << false << "前17位" << "" << -1;
    QTest::newRow("letter in old number") << "11010549123100X" << false << "数字" << "" << -1;
    QTest::newRow("empty") << "" << false << "当前0位" << "" << -1;
}

void TestIdNumber::check() {
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QFETCH(QString, reason_part);
    QFETCH(QString, gender);
    QFETCH(int, age);
    // The fixed day keeps the ages and the future-date row stable on any run.
    const IdNumberCheck result = check_id_number(number, QDate(2026, 6, 15));
    QCOMPARE(result.valid, valid);
    if (valid) {
        QVERIFY(result.reason.isEmpty());
        QCOMPARE(result.birth_text(), reason_part);
    } else {
        // Only part of the reason text is compared. On failure the whole reason is printed.
        QVERIFY2(result.reason.contains(reason_part), qPrintable(result.reason));
        QVERIFY(result.birth_text().isEmpty());
    }
    // An invalid number gives an empty gender and an age of −1.
    QCOMPARE(result.gender, gender);
    QCOMPARE(result.age, age);
}

void TestIdNumber::masked() {
    // The masked form keeps the first six and last four characters with four stars between them. A
    // 10-character input is returned as it is.
    QCOMPARE(masked_id_number(u"440304198506151237"), QStringLiteral("440304****1237"));
    QCOMPARE(masked_id_number(u"1234567890"), QStringLiteral("1234567890"));
}

QTEST_GUILESS_MAIN(TestIdNumber)
#include "tst_id_number.moc"
