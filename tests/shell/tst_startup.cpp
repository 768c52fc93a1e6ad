// Start-up: the timing log, the background start-up information, and the real program's
// single-instance hand-over.
#include "accounts/accounts.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/startup.h"
#include "core/version.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Returns an empty string when the file cannot be opened, so a log that has not been written yet
// reads as holding no text instead of failing the test.
QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts from the test's own environment and points the data, runtime and config folders at test
// folders, so a started copy never touches the user's real folders. The offscreen platform and the
// removed session bus keep it off any display and bus. Both copies in the hand-over test get the
// same values, so they see the same folders.
QProcessEnvironment program_environment(const TestDataDir& env, const QString& runtime) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("APPDATA", env.root());
    e.insert("XDG_RUNTIME_DIR", runtime);
    e.insert("XDG_CONFIG_HOME", runtime + "/config");
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.remove("DBUS_SESSION_BUS_ADDRESS");
    return e;
}

// Waits until the file contains the text.
bool wait_for_text(const QString& path, const QString& text, int timeout_ms = 15000) {
    // Polls every 50 ms and rereads the whole file each time, because another process writes the
    // log. qWait keeps this thread's event loop running between reads.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout_ms) {
        if (read_text(path).contains(text)) return true;
        QTest::qWait(50);
    }
    return false;
}
}  // namespace

class TstStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // mark_startup_begin comes first and sets the point that the seconds column counts from. Each
    // _startup_log call then appends one line, so two calls in a fresh data folder give exactly
    // two lines.
    void timing_log_lines() {
        TestDataDir env;
        mark_startup_begin();
        helintong::_startup_log("第一步");
        helintong::_startup_log("第二步");
        const QStringList lines =
            read_text(DB_DIR() + "/startup_log.txt").split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // A line is "[hh:mm:ss]", the elapsed seconds with two decimals, then " - " and the
        // message, and capture 1 is the message: "[hh:mm:ss] 0.03s - text" gives "text".
        const QRegularExpression form("^\\[\\d\\d:\\d\\d:\\d\\d\\] \\d+\\.\\d\\ds - (.+)$");
        QCOMPARE(form.match(lines.at(0)).captured(1), QString("第一步"));
        QCOMPARE(form.match(lines.at(1)).captured(1), QString("第二步"));
    }

    // The account puts one row in sys_user, so that table is listed while the still-empty sys_log
    // is not.
    void startup_information_lists_non_empty_tables() {
        TestDataDir env;
        init_db();
        QVERIFY(create_account("admin", "pw", "admin").ok);
        const QString path = get_app_dir() + "/debug.log";
        // debug.log may already hold text from init_db or earlier writes, so only what
        // log_startup_info appends after this size is read. A missing file gives size 0, so the
        // whole file is read.
        const qint64 before = QFileInfo(path).size();
        log_startup_info();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        file.seek(before);
        const QString added = QString::fromUtf8(file.readAll());
        QVERIFY2(
            added.contains("[启动信息] 程序版本: V" + SYS_VERSION + ", 数据库路径: " + DB_NAME()),
            qPrintable(added));
        QVERIFY(added.contains("[启动信息] 程序目录: " + get_app_dir()));
        QVERIFY(added.contains("[启动信息] 表 sys_user: 1 条记录"));
        QVERIFY(!added.contains("[启动信息] 表 sys_log:"));  // empty tables are left out
        // SQLite's own internal tables must not appear among the listed tables.
        QVERIFY(!added.contains("sqlite_"));
    }

    void second_copy_hands_over_and_exits() {
        TestDataDir env;
        init_db();
        QVERIFY(create_account("admin", "pw", "admin").ok);
        QTemporaryDir runtime;
        const QString program = built_program("helintong");
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        const QString log = env.data_dir() + "/startup_log.txt";

        QProcess first;
        first.setProcessEnvironment(program_environment(env, runtime.path()));
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The first copy is ready for the hand-over only once it logs the last step. The failure
        // message shows the log written so far.
        QVERIFY2(wait_for_text(log, "登录对话框已显示"), qPrintable(read_text(log)));

        // Every start-up step of the real program, in order. Any step added, dropped or moved
        // fails the comparison below.
        const QStringList expected = {"工作目录切换完成",
                                      "单实例检测完成",
                                      "QApplication创建完成",
                                      "启动画面显示",
                                      "Qt翻译器安装完成",
                                      "样式表加载完成",
                                      "数据库初始化完成",
                                      "后台启动信息日志线程已启动",
                                      "登录对话框创建完成，关闭启动画面",
                                      "登录对话框已显示"};
        QStringList seen;
        const QRegularExpression form("^\\[\\d\\d:\\d\\d:\\d\\d\\] \\d+\\.\\d\\ds - (.+)$");
        for (const QString& line : read_text(log).split('\n', Qt::SkipEmptyParts)) {
            const auto match = form.match(line);
            // Every line must have the timing form, and a line that does not shows itself in the
            // failure.
            QVERIFY2(match.hasMatch(), qPrintable(line));
            seen << match.captured(1);
        }
        QCOMPARE(seen, expected);

        QProcess second;
        second.setProcessEnvironment(program_environment(env, runtime.path()));
        second.start(program, {});
        // The second copy must end by itself with code 0 instead of opening its own window, so
        // waiting for it to finish is part of the check.
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The first copy brought its login dialog forward.
        QVERIFY(wait_for_text(log, "收到新实例的激活请求，已激活 1 个窗口"));
        const QString text = read_text(log);
        // Both copies write to the same log because they share the data folder, so the second
        // copy's exit message and the single splash line are both read from there.
        QVERIFY(text.contains("检测到已有实例，已激活并退出"));
        QCOMPARE(text.count("启动画面显示"), 1);  // the second copy showed no splash
        // The first copy must survive the hand-over. It is killed here because otherwise it would
        // keep waiting at its login dialog.
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
