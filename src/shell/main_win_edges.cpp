// The main window's edges: the assistant's avatar, the top bar's actions, the audit badge, the due
// to-do reminder, the tray with the closing behaviour and the version bookkeeping after the
// window opens.
#include "assistant/chat_entry.h"
#include "core/due_todos.h"
#include "core/version.h"
#include "maintenance/backup_page.h"
#include "platform/background_running.h"
#include "shell/main_win.h"
#include "shell/page_host.h"
#include "shell/top_bar.h"
#include "shell/window_tray.h"
#include "sync/audit.h"
#include "sync/sync_control.h"
#include "sync/sync_server.h"
#include "ui/app_context.h"
#include "ui/prompts.h"
#include "ui/toggle_switch.h"
#include "utilities/version_history.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace {
const QString AUDIT_PAGE = QStringLiteral("数据审核");
const QString QUICK_SYNC = QStringLiteral("一键同步");
}  // namespace

// Dereferences top_bar and the context, so both must exist before this runs. It creates the tray
// and, for administrators, the badge timer that prepare_final_close stops.
void MainWin::build_edges() {
    attach_chat_avatar(this, context().navigator());
    tray = new WindowTray(windowIcon(), sys_name, this);
    connect(tray, &WindowTray::show_requested, this, &MainWin::show_from_tray);
    connect(tray, &WindowTray::quit_requested, this, &MainWin::quit_from_tray);
    // The sync page starts and stops the same server: the switch follows it.
    connect(&sync_control(), &SyncControl::server_changed, top_bar->server_switch,
            &ToggleSwitch::setChecked);

    // Only administrators get the badge: it is filled at once, then refreshed every 30000 ms. In
    // any other window badge_timer stays null.
    if (session.is_admin()) {
        update_notify_badge();
        badge_timer = new QTimer(this);
        badge_timer->setInterval(30000);
        connect(badge_timer, &QTimer::timeout, this, &MainWin::update_notify_badge);
        badge_timer->start();
    }

    // Counted now, said once the window is up.
    const int due = count_due_todos_today();
    // A zero-delay single shot runs once control returns to the event loop, so the reminder
    // appears over the shown window rather than during construction. Nothing is shown when no
    // to-do is due.
    if (due > 0)
        QTimer::singleShot(0, this, [this, due] {
            prompts().information(this, QStringLiteral("待办提醒"),
                                  QStringLiteral("您有【%1】条待办已到期！").arg(due));
        });

    // The update check runs 2 seconds after build_edges, so it does not hold up the window's first
    // display.
    QTimer::singleShot(2000, this, [] { SystemUpdate().check_update(); });
}

SyncControl& MainWin::sync_control() {
    return *context().sync_control();
}

void MainWin::stop_background_sync() {
    sync_control().stop_all();
}

void MainWin::update_notify_badge() {
    top_bar->set_pending_count(count_pending_audit());
}

void MainWin::goto_data_audit() {
    switch_to_page_by_name(AUDIT_PAGE);
    update_notify_badge();
}

void MainWin::quick_export() {
    export_all_with_prompts(this);
}

// The argument is ignored: the server is toggled from its current state, and the switch is then
// set to whether the server really runs, so a failed start snaps it back off.
void MainWin::on_server_switch(bool) {
    SyncControl& control = sync_control();
    const SyncLaunch launch = control.toggle_sync_server();
    top_bar->server_switch->setChecked(control.server_running());
    // Messages are chosen in order. A stopped server with an error message gives a warning; a
    // stopped server without one reports the stop; a running one reports any port change, then its
    // IP and port joined by a colon.
    if (!control.server_running() && !launch.error_message.isEmpty()) {
        prompts().warning(this, launch.error_title, launch.error_message);
        return;
    }
    if (!control.server_running()) {
        prompts().information(this, QStringLiteral("服务已停止"),
                              QStringLiteral("局域网同步服务器已停止"));
        return;
    }
    if (!launch.switch_message.isEmpty())
        prompts().information(this, QStringLiteral("端口切换"), launch.switch_message);
    const QString ip = get_local_ip();
    const QString port = QString::number(control.server().port());
    prompts().information(this, QStringLiteral("服务已启动"),
                          QStringLiteral("局域网同步服务器已启动！\n\n本机IP：") + ip +
                              QStringLiteral("\n端口：") + port +
                              QStringLiteral("\n\n客户端请连接：") + ip + QLatin1Char(':') + port);
}

void MainWin::quick_sync() {
    SyncControl& control = sync_control();
    // Sub-accounts pull from the master and see its message. Administrators act as the server side
    // and never pull here.
    if (!session.is_admin()) {
        const OpResult result = control.manual_sync_from_master();
        if (result.ok)
            prompts().information(this, QUICK_SYNC, result.message);
        else
            prompts().warning(this, QStringLiteral("提示"), result.message);
        return;
    }
    if (control.server_running()) {
        prompts().information(
            this, QUICK_SYNC,
            QStringLiteral("当前为主账号（服务端模式）\n\n服务运行中：") + get_local_ip() +
                QLatin1Char(':') + QString::number(control.server().port()) +
                QStringLiteral("\n请在其他电脑（客户端）上连接此地址进行同步。\n\n"
                               "子账号数据已实时同步，无需手动操作。"));
        return;
    }
    // Only a yes starts the server, through the same path as the top bar's switch.
    if (prompts().question(
            this, QUICK_SYNC,
            QStringLiteral("当前为主账号，同步服务未启动。\n是否启动局域网同步服务器？")))
        on_server_switch(true);
}

void MainWin::show_from_tray() {
    showNormal();
    activateWindow();
    raise();
}

// The final-close flag is set before quitting, so any close event that follows is accepted instead
// of hiding the window in the tray.
void MainWin::quit_from_tray() {
    stop_background_sync();
    prepare_final_close();
    QApplication::quit();
}

void MainWin::prepare_final_close() {
    m_final_close = true;
    tray->remove();
    // badge_timer is null in a non-administrator window, hence the check.
    if (badge_timer) badge_timer->stop();
}

void MainWin::closeEvent(QCloseEvent* event) {
    // The window is hidden to the tray only when this is not a final close, silent mode is on and
    // the tray is usable. The event is ignored so the window stays alive.
    if (!m_final_close && silent_mode_enabled() && tray->usable()) {
        event->ignore();
        hide();
        tray->show_hidden_message();
        return;
    }
    // A real close stops background sync and removes the tray icon before accepting.
    stop_background_sync();
    tray->remove();
    event->accept();
}
