// Around the main window's pages: the top bar's quick actions and audit bell, the due to-do
// reminder, closing with and without silent mode, the tray, the two background settings, and
// the animated switch.
#include "core/config_store.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/sqlite_db.h"
#include "platform/autostart.h"
#include "platform/background_running.h"
#include "shell/main_win.h"
#include "shell/page_host.h"
#include "shell/top_bar.h"
#include "shell/window_tray.h"
#include "support/test_env.h"
#include "sync/sync_control.h"
#include "sync/sync_fixture.h"
#include "sync/sync_server.h"
#include "ui/app_context.h"
#include "ui/prompts.h"
#include "ui/toggle_switch.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Pretends the desktop has a tray for the scope.
struct TrayAvailable {
    // Replaces the tray check with one that always answers yes, so the close-to-tray path runs on
    // an offscreen machine that has no tray. The destructor puts the real system query back, also
    // when a check fails and the scope unwinds.
    TrayAvailable() {
        WindowTray::available = [] { return true; };
    }
    ~TrayAvailable() {
        WindowTray::available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }
};

// Each row is a queue entry with status pending. On an empty queue, count rows give the bell a
// count equal to count.
void add_pending(int count) {
    for (int i = 0; i < count; ++i)
        exec_sql(DB_NAME(),
                 "INSERT INTO pending_data (table_name, data_json, status) "
                 "VALUES ('resident', '{}', 'pending')");
}

// Flattens the audit log into "type/desc" pairs joined by ";" in insertion order. A whole sequence
// of settings changes is then checked with one comparison, and the number of separators is the
// number of rows minus one.
QString log_rows() {
    QStringList rows;
    auto conn = open_db();
    for (const DbRow& row : conn->query("SELECT op_type, op_desc FROM sys_log ORDER BY id"))
        rows << row.text(0) + "/" + row.text(1);
    return rows.join(";");
}
}  // namespace

class TstWindowEdges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bell_shows_what_waits_for_audit() {
        TestDataDir env;
        init_db();
        MainWin window("admin", "admin", QVariant(), 1);
        // The window lives on the stack, so deleting itself on close would delete it twice.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        TopBar* bar = window.top_bar;
        QVERIFY(bar->bell);
        QCOMPARE(bar->bell->toolTip(), QString("数据审核（待审核0条）"));
        QVERIFY(bar->bell_badge->isHidden());
        // The badge refreshes every 30 s. The test calls update_notify_badge directly instead of
        // waiting for the timer.
        QCOMPARE(window.badge_timer->interval(), 30000);
        QVERIFY(window.badge_timer->isActive());
        add_pending(2);
        // The rejected row shows that only pending rows are counted: three rows in the queue, but
        // the count is 2.
        exec_sql(DB_NAME(),
                 "INSERT INTO pending_data (table_name, status) VALUES ('x', 'rejected')");
        window.update_notify_badge();
        QCOMPARE(bar->bell->toolTip(), QString("数据审核（待审核2条）"));
        QVERIFY(!bar->bell_badge->isHidden());
        // The bell opens the audit page.
        bar->bell->click();
        QCOMPARE(window.stack->currentWidget(), window.stack->page_for_name("数据审核"));
        // An unreadable queue hides the dot.
        exec_sql(DB_NAME(), "DROP TABLE pending_data");
        window.update_notify_badge();
        QVERIFY(bar->bell_badge->isHidden());
    }

    void sub_account_has_no_bell_and_its_quick_sync_needs_a_master() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // A sub-account gets neither the bell nor its timer, so both pointers stay null.
        MainWin window("clerk", "sub_user", QVariant("[\"低保户\"]"), 7);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(!window.top_bar->bell);
        QVERIFY(!window.badge_timer);
        window.top_bar->sync_button->click();
        // Without a master link the quick sync only warns. ScriptedPrompts records each message as
        // "kind|title|text".
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|请先连接主账号"});
    }

    void admins_quick_sync_offers_to_start_the_server() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        MainWin window("admin", "admin", QVariant(), 1);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // "No" leaves everything as it was.
        window.top_bar->sync_button->click();
        // Exactly one prompt is shown. The unanswered question starts nothing, so the server and
        // the switch stay off.
        QCOMPARE(scripted.shown.size(), 1);
        QCOMPARE(scripted.shown.first().title, QString("一键同步"));
        QCOMPARE(scripted.shown.first().text,
                 QString("当前为主账号，同步服务未启动。\n是否启动局域网同步服务器？"));
        QVERIFY(!window.context().sync_control()->server_running());
        QVERIFY(!window.top_bar->server_switch->isChecked());
    }

    void server_switch_starts_and_stops_the_windows_server() {
        TestDataDir env;
        init_db();
        // The port the system picks is stored as sync_port, so the server that the quick sync
        // starts uses it, and the address it reports can be compared with it.
        const QString port = QString::number(system_chosen_port());
        QVERIFY(set_sys_config("sync_port", port));
        ScriptedPrompts scripted;
        MainWin window("admin", "admin", QVariant(), 1);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        SyncControl& control = *window.context().sync_control();
        // The single scripted answer is the Yes to the start question.
        scripted.answers = {QMessageBox::Yes};
        window.top_bar->sync_button->click();  // "start it?" Yes
        QVERIFY(control.server_running());
        QVERIFY(window.top_bar->server_switch->isChecked());
        const QString ip = get_local_ip();
        QVERIFY2(QRegularExpression("^\\d{1,3}(\\.\\d{1,3}){3}$").match(ip).hasMatch(),
                 qPrintable(ip));
        QCOMPARE(scripted.last().title, QString("服务已启动"));
        QVERIFY(scripted.last().text.endsWith("客户端请连接：" + ip + ":" + port));
        // With the server running, a second click reports the running address instead of asking
        // again.
        window.top_bar->sync_button->click();
        QVERIFY(scripted.last().text.startsWith("当前为主账号（服务端模式）\n\n服务运行中：" + ip +
                                                ":" + port));
        // A real mouse click stops the server, not setChecked, because only a click makes the
        // switch report a change.
        QTest::mouseClick(window.top_bar->server_switch, Qt::LeftButton);
        QVERIFY(!control.server_running());
        QVERIFY(!window.top_bar->server_switch->isChecked());
        QCOMPARE(scripted.last().text, QString("局域网同步服务器已停止"));
        // The sync page starts and stops the same server: the switch follows.
        QVERIFY(control.start_server(port, false).ok);
        QVERIFY(window.top_bar->server_switch->isChecked());
        control.stop_server();
        QVERIFY(!window.top_bar->server_switch->isChecked());
    }

    void due_todos_are_announced_once() {
        TestDataDir env;
        init_db();
        // The clock stands at nine in the morning, so which rows are due does not depend on when
        // the test runs.
        TestClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        exec_sql(DB_NAME(),
                 "INSERT INTO todo_list (title, end_time, status) VALUES "
                 "('过期', '2026-12-01', '未办'), ('今天', '2026-12-14', '未办'), "
                 "('今天下午', '2026-12-14 17:00', '未办'), ('明天', '2026-12-15', '未办'), "
                 "('办完', '2026-12-01', '已办'), ('无期限', '', '未办')");
        ScriptedPrompts scripted;
        MainWin window("admin", "admin", QVariant(), 1);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // Building the window brings the reminder. QTRY_COMPARE waits because it can come after
        // the constructor returns. Three of the six rows count as due, all in one message.
        QTRY_COMPARE(scripted.messages(), QStringList{"info|待办提醒|您有【3】条待办已到期！"});
    }

    void closing_follows_silent_mode_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("off: the program ends") << false;
        QTest::newRow("on: it stays in the tray") << true;
    }
    void closing_follows_silent_mode() {
        QFETCH(bool, silent);
        TestDataDir env;
        init_db();
        TrayAvailable tray;
        QVERIFY(set_silent_mode(silent, "admin").ok);
        // The window is on the heap with delete-on-close left on and is watched through QPointer,
        // so the non-silent case can see it delete itself.
        QPointer<MainWin> window = new MainWin("admin", "admin", QVariant(), 1);
        const int port = system_chosen_port();
        SyncControl& control = *window->context().sync_control();
        // A running server shows what closing does to the sync: silent mode keeps it running,
        // while a real close stops it and frees the port.
        QVERIFY(control.start_server(QString::number(port), false).ok);
        window->show();
        // The window is shown and exposed first, so close goes through a shown window's normal
        // close event.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->close();
        if (silent) {
            QVERIFY(window);
            QVERIFY(window->isHidden());
            QVERIFY(window->tray->icon()->isVisible());
            QVERIFY(control.server_running());
            // The tray brings it back; its exit ends everything for good.
            emit window->tray->show_requested();
            QVERIFY(window->isVisible());
            // A window hidden to the tray is never deleted by the close, so the test deletes it.
            delete window;
        } else {
            // Closed for good: the sync stopped, the window gone, nothing keeps the program.
            QVERIFY(!control.server_running());
            QVERIFY(!window->tray->icon()->isVisible());
            // QTRY_VERIFY because delete-on-close removes the widget later, through the event
            // loop.
            QTRY_VERIFY(window.isNull());
            QVERIFY(check_port_available(port));
            QVERIFY(QApplication::quitOnLastWindowClosed());
        }
    }

    void background_settings_are_stored_and_logged() {
        TestDataDir env;
        init_db();
        QTemporaryDir config;
        // The start-with-system entry is written under XDG_CONFIG_HOME, so a temporary folder
        // keeps the test away from the real autostart folder.
        const ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(!silent_mode_enabled());
        QVERIFY(set_silent_mode(true, "admin").ok);
        QVERIFY(silent_mode_enabled());
        // Silent mode is stored as the sys_config value "1".
        QCOMPARE(get_sys_config("silent_mode").value_or(""), QString("1"));
        QVERIFY(set_silent_mode(false, "admin").ok);
        QVERIFY(!silent_mode_enabled());
        QVERIFY(set_start_with_system(true, "admin").ok);
        QVERIFY(start_with_system_enabled());
        QVERIFY(set_start_with_system(false, "admin").ok);
        QVERIFY(!start_with_system_enabled());
        QCOMPARE(log_rows(), QString("系统设置/开启后台静默运行;系统设置/关闭后台静默运行;"
                                     "系统设置/开启开机自启;系统设置/关闭开机自启"));
        // A place that cannot hold the entry: the reason is said and nothing is logged.
        QFile blocker(config.path() + "/blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A plain file stands where the config folder should be, so no folder can be made inside
        // it and writing the autostart entry fails.
        const ScopedEnv blocked("XDG_CONFIG_HOME", (config.path() + "/blocked").toUtf8());
        const OpResult failed = set_start_with_system(true, "admin");
        QVERIFY(!failed.ok);
        QVERIFY2(failed.message.startsWith("设置开机自启失败："), qPrintable(failed.message));
        // Still three separators, that is, four rows: the failed call added no log row.
        QCOMPARE(log_rows().count(';'), 3);
    }

    void toggle_switch_animates_and_reports_clicks_only() {
        ToggleSwitch toggle;
        QCOMPARE(toggle.size(), QSize(50, 28));
        QCOMPARE(toggle.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!toggle.isChecked());
        QCOMPARE(toggle.knob_x(), ToggleSwitch::KNOB_OFF_X);
        QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(toggle.isChecked());
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.first().first().toBool(), true);
        // The knob slides over time, so the check polls until it reaches the on position.
        QTRY_COMPARE(toggle.knob_x(), ToggleSwitch::KNOB_ON_X);
        toggle.setChecked(false);
        QVERIFY(!toggle.isChecked());
        QCOMPARE(toggled.count(), 1);                         // set from code: no signal
        QVERIFY(toggle.knob_x() > ToggleSwitch::KNOB_OFF_X);  // still on its way
        QTRY_COMPARE(toggle.knob_x(), ToggleSwitch::KNOB_OFF_X);
    }
};

// QTEST_MAIN rather than the GUI-less form, because the tests build real widgets.
QTEST_MAIN(TstWindowEdges)
#include "tst_window_edges.moc"
