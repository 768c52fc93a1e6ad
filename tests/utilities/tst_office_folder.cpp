// The office folder's walks: size texts, the count, and the search by file name (case, order,
// the 500 limit, links, vanished roots, cancellation).
#include "support/test_env.h"
#include "utilities/office_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Creates any missing parent folders first, so nested paths such as "sub/x.txt" can be written
// directly. The file holds `bytes` copies of 'x', which gives exact sizes for the size-text
// checks. A failed open returns from this helper only, but QtTest still marks the test as failed.
void write_file(const QString& path, int bytes = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// Collects what one search produced: the outcome, every match from every batch in delivery order,
// and how many batches arrived.
struct Search {
    OfficeSearchOutcome outcome;
    QVector<FileMatch> matches;
    int batches = 0;
};

// The keyword goes through normalize_search_keyword before the search, as the tests below expect
// trimmed keywords to work. The cancel flag stays false, so the walk runs to its end. Each batch
// is appended, so `matches` keeps the order in which the walk delivered them.
Search run_search(const QString& root, const QString& keyword) {
    Search search;
    std::atomic_bool cancel{false};
    search.outcome = search_office_files(root, normalize_search_keyword(keyword), cancel,
                                         [&](QVector<FileMatch> batch) {
                                             ++search.batches;
                                             search.matches += batch;
                                         });
    return search;
}

// Paths relative to the temporary root make the expectations independent of where the temporary
// folder lives. The order of `matches` is kept, so an index here is also an index into `matches`.
QStringList relative_paths(const Search& search, const QString& root) {
    QStringList paths;
    for (const FileMatch& match : search.matches) paths << QDir(root).relativeFilePath(match.path);
    return paths;
}
}  // namespace

class TstOfficeFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Units step by 1024. Example: 1536 / 1024 = 1.5, giving "1.5 KB". 1048575 is one byte short
    // of 1048576, so it stays in KB and rounds from 1023.999 up to "1024.0 KB". GB shows two
    // decimals and no larger unit follows, so 2^40 bytes reads "1024.00 GB".
    void sizes_read_as_the_clerk_expects_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
        QTest::newRow("kilobytes round") << qint64(1536) << "1.5 KB";
        QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("one gigabyte") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("terabytes stay gigabytes") << qint64(1099511627776) << "1024.00 GB";
    }
    void sizes_read_as_the_clerk_expects() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(format_file_size(bytes), text);
    }

    // The expected matching is a case-insensitive substring test on the file name only, after
    // trimming. "archive" is only a folder name, so it finds nothing. "*.docx" is taken literally,
    // so it also finds nothing.
    void keywords_match_names_in_any_case_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("capitals find small letters") << "REPORT" << QStringList{"report.docx"};
        QTest::newRow("small letters find capitals") << "budget" << QStringList{"BUDGET.xlsx"};
        QTest::newRow("trimmed") << "  budget  " << QStringList{"BUDGET.xlsx"};
        QTest::newRow("chinese") << "低保"
                                 << QStringList{"低保名单.xlsx", "sub/2024低保复核.docx",
                                                "sub/低保AB表.xls"};
        QTest::newRow("mixed name") << "Ab" << QStringList{"sub/低保AB表.xls"};
        QTest::newRow("folder names are not matched") << "archive" << QStringList{};
        QTest::newRow("no wildcards") << "*.docx" << QStringList{};
    }
    void keywords_match_names_in_any_case() {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        // Each data row builds the same tree in a fresh temporary folder, which is removed when
        // `dir` goes out of scope.
        QTemporaryDir dir;
        for (const char* name : {"report.docx", "BUDGET.xlsx", "低保名单.xlsx",
                                 "sub/2024低保复核.docx", "sub/低保AB表.xls", "archive/notes.txt"})
            write_file(dir.path() + "/" + QString::fromUtf8(name));
        const Search search = run_search(dir.path(), keyword);
        QVERIFY(search.outcome.ok);
        QStringList got = relative_paths(search, dir.path());
        // Both lists are sorted because this test checks which files were found, not the walk
        // order; the order is checked in the next test.
        got.sort();
        found.sort();
        QCOMPARE(got, found);
        // The outcome's count must agree with the number of matches actually delivered.
        QCOMPARE(search.outcome.found, found.size());
    }

    void results_follow_the_walk_with_sizes_and_times() {
        QTemporaryDir dir;
        // Files are created deepest first, so creation order cannot explain the top-level file
        // coming first.
        write_file(dir.path() + "/b/deep/x_3.txt", 2048);
        write_file(dir.path() + "/a/x_2.txt", 10);
        write_file(dir.path() + "/x_1.txt", 5);
        const Search search = run_search(dir.path(), "x_");
        // A folder's own files come before its sub-folders' files.
        const QStringList paths = relative_paths(search, dir.path());
        QCOMPARE(paths.first(), QString("x_1.txt"));
        QCOMPARE(paths.size(), 3);
        const FileMatch& deep = search.matches.at(paths.indexOf("b/deep/x_3.txt"));
        QCOMPARE(deep.name, QString("x_3.txt"));
        // 2048 / 1024 = 2.0, so the size reads "2.0 KB".
        QCOMPARE(deep.size_text, QString("2.0 KB"));
        // The time text is expected to be a date plus hours and minutes, with no seconds.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$")
                    .match(deep.time_text)
                    .hasMatch());
    }

    void results_stop_at_the_limit_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("shown");
        QTest::newRow("below") << 499 << 499;
        QTest::newRow("exactly") << 500 << 500;
        QTest::newRow("above") << 731 << 500;
    }
    void results_stop_at_the_limit() {
        QFETCH(int, files);
        QFETCH(int, shown);
        QTemporaryDir dir;
        for (int i = 0; i < files; ++i)
            write_file(dir.path() + QStringLiteral("/d%1/hit_%2.txt").arg(i % 7).arg(i));
        // The upper-case keyword against lower-case names also exercises case-insensitivity here.
        const Search search = run_search(dir.path(), "HIT");
        QVERIFY(search.outcome.ok);
        QCOMPARE(search.outcome.found, shown);
        QCOMPARE(search.matches.size(), shown);
    }

    void links_are_listed_but_folders_behind_them_not_entered() {
        QTemporaryDir dir;
        write_file(dir.path() + "/real/plan.txt");
        // This link points back at the root. The walk can only finish with ok and no real/loop/...
        // entries if folders behind links are not entered.
        QVERIFY(QFile::link(dir.path(), dir.path() + "/real/loop"));  // a loop
        QVERIFY(QFile::link(dir.path() + "/real/plan.txt", dir.path() + "/plan_link.txt"));
        // The target gone.txt is never created, so this link dangles.
        QVERIFY(QFile::link(dir.path() + "/gone.txt", dir.path() + "/plan_dangling.txt"));
        const Search search = run_search(dir.path(), "plan");
        QVERIFY(search.outcome.ok);
        QStringList paths = relative_paths(search, dir.path());
        paths.sort();
        // Links appear under their own names, and nothing below real/loop shows up.
        QCOMPARE(paths, (QStringList{"plan_dangling.txt", "plan_link.txt", "real/plan.txt"}));
        for (const FileMatch& match : search.matches)
            if (match.name == "plan_dangling.txt")
                QCOMPARE(match.size_text + match.time_text, QString("未知未知"));
        std::atomic_bool cancel{false};
        // The count is a separate walk that must also survive the loop link.
        const OfficeFolderStats stats = count_office_folder(dir.path(), cancel);
        QVERIFY(stats.ok);
        QCOMPARE(stats.files, 2);  // the dangling link has no size to read
    }

    void count_adds_every_file_below() {
        QTemporaryDir dir;
        write_file(dir.path() + "/a.txt", 100);
        write_file(dir.path() + "/x/y/z/b.bin", 2000);
        QDir().mkpath(dir.path() + "/empty");
        std::atomic_bool cancel{false};
        const OfficeFolderStats stats = count_office_folder(dir.path(), cancel);
        QVERIFY(stats.ok);
        QCOMPARE(stats.files, 2);
        // 100 + 2000 = 2100 bytes. The empty folder adds neither files nor bytes.
        QCOMPARE(stats.bytes, 2100);
    }

    void a_vanished_root_is_an_error_and_a_vanished_file_unknown() {
        QTemporaryDir dir;
        // This root is never created.
        const QString root = dir.path() + "/gone";
        const Search search = run_search(root, "x");
        QVERIFY(!search.outcome.ok);
        // The error must name the root; QVERIFY2 prints the error if it does not.
        QVERIFY2(search.outcome.error.contains(root), qPrintable(search.outcome.error));
        std::atomic_bool cancel{false};
        QVERIFY(!count_office_folder(root, cancel).ok);
        // describe_file on a missing path still takes the name from the path and falls back to the
        // unknown texts.
        const FileMatch vanished = describe_file(root + "/report.docx");
        QCOMPARE(vanished.name, QString("report.docx"));
        QCOMPARE(vanished.size_text, QString("未知"));
        QCOMPARE(vanished.time_text, QString("未知"));
    }

    void a_cancelled_walk_stops_and_delivers_nothing_more() {
        QTemporaryDir dir;
        for (int i = 0; i < 50; ++i) write_file(dir.path() + QStringLiteral("/f%1.txt").arg(i));
        // The flag is already set before the walk starts, so no batch may be delivered at all.
        std::atomic_bool cancel{true};
        int delivered = 0;
        const OfficeSearchOutcome outcome = search_office_files(
            dir.path(), "f", cancel, [&](QVector<FileMatch> batch) { delivered += batch.size(); });
        QVERIFY(outcome.cancelled);
        QVERIFY(!outcome.ok);
        QCOMPARE(delivered, 0);
        // The same set flag makes the count report failure as well.
        QVERIFY(!count_office_folder(dir.path(), cancel).ok);
    }
};

QTEST_GUILESS_MAIN(TstOfficeFolder)
#include "tst_office_folder.moc"
