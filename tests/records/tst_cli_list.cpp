// helintong-cli list: a register printed as its page lists it.
#include "support/test_env.h"

#include <QProcess>
#include <QtTest>

namespace {
// Run pairs one call's exit code with its standard output. The code starts at -1 so that a Run
// which was never filled in does not read as a success.
struct Run {
    int code = -1;
    QString out;
};

// Runs the built helintong-cli with "--data-dir <dir> list" followed by the extra arguments. It
// waits at most 30 seconds and aborts the whole test binary through qFatal if the program hangs.
// Standard output is decoded as UTF-8 so the Chinese headers compare as QString.
Run list(const QString& dir, const QStringList& args) {
    QProcess process;
    process.start(built_program("helintong-cli"), QStringList{"--data-dir", dir, "list"} + args);
    if (!process.waitForFinished(30000)) qFatal("helintong-cli did not finish");
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}
}  // namespace

class TestCliList : public QObject {
    Q_OBJECT
private slots:
    void lists_with_layout_and_keyword();
};

void TestCliList::lists_with_layout_and_keyword() {
    TestDataDir env;
    const QString dir = env.root() + "/d";
    QProcess init;
    init.start(built_program("helintong-cli"), {"--data-dir", dir, "init"});
    QVERIFY(init.waitForFinished(30000));
    // Seeds two residents and a layout for the user "clerk". The second resident has a quote and a
    // tab in the name and a NULL phone. The layout puts phone first under the label 手机 and gives
    // name an empty label.
    exec_sql(dir + "/village.db",
             "INSERT INTO resident (name, phone, group_id) VALUES ('张三', '1', '0'), "
             "('O''Brien\t2', NULL, '1');"
             "INSERT INTO column_config (user_name, table_name, column_key, display_name, "
             "order_index, visible) VALUES ('clerk', 'resident', 'phone', '手机', 0, 1), "
             "('clerk', 'resident', 'name', '', 1, 1)");

    // The administrator's seeded layout hides the group column.
    Run run = list(dir, {"居民信息"});
    QCOMPARE(run.code, 0);
    // Output is tab-separated, one header line plus one line per resident, so the two residents
    // give 3 non-empty lines.
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("id\t姓名\t身份证号"));
    QVERIFY(!lines[0].contains("所属村组"));
    // The tab inside the name is printed as a backslash and t, so the row keeps its column count.
    // The first data line is resident 2.
    QVERIFY2(lines[1].startsWith("2\tO'Brien\\t2\t"), qPrintable(lines[1]));

    // The keyword "o'b" finds O'Brien despite the quote and the different case. The clerk's layout
    // puts phone before name.
    run = list(dir, {"居民信息", "--user", "clerk", "--keyword", "o'b"});
    lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("id\t手机\t姓名\t身份证号"));
    // The NULL phone prints as an empty cell between two tabs. The empty display name for name
    // falls back to the label 姓名.
    QVERIFY2(lines[1].startsWith("2\t\tO'Brien\\t2\t"), qPrintable(lines[1]));

    // A % is a LIKE wildcard inside the bound pattern: it matches every resident.
    QCOMPARE(list(dir, {"居民信息", "--keyword", "%", "--count"}).out, QString("2\n"));
    // An unknown module name ends with exit code 1.
    QCOMPARE(list(dir, {"没有这个模块"}).code, 1);
}

QTEST_GUILESS_MAIN(TestCliList)
#include "tst_cli_list.moc"
