#pragma once
// The main window: the frame around the pages. The sidebar, the top bar and the page host are
// widgets of their own; the window ties them together (navigation by click, by name and by
// index, search in the shown page) and owns the session and the application context that the
// page factory hands to every page.

#include "core/app_context.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QVariant>
#include <memory>

class AppContext;
class PageHost;
class Sidebar;
class TopBar;
class QTreeWidgetItem;
class QTimer;
class SyncControl;
class WindowContext;
class WindowTray;

class MainWin : public QMainWindow {
    Q_OBJECT

public:
    // The four login results.
    MainWin(const QString& username, const QString& role, const QVariant& enabled_modules,
            qint64 user_id, QWidget* parent = nullptr);
    ~MainWin() override;

    Session session;
    QString sys_name;
    QHash<QString, QString> dict_cache;

    Sidebar* sidebar = nullptr;
    TopBar* top_bar = nullptr;
    PageHost* stack = nullptr;
    WindowTray* tray = nullptr;
    QTimer* badge_timer = nullptr;  // the audit badge, every 30 seconds (administrator)

    // What the window hands to its pages.
    AppContext& context();

    // The modules shown in the sidebar: enabled modules, for a sub-account within its list.
    QStringList visible_modules() const;

public slots:
    void switch_to_page(int index);
    void switch_to_page_by_name(const QString& name);
    void rebuild_menu();
    void on_menu_clicked(QTreeWidgetItem* item, int column = 0);
    void _search_in_current_page(const QString& keyword);
    // The account was renamed on the page "修改账号密码".
    void set_current_user(const QString& name);
    // The system name was changed: window title, sidebar header, home page.
    void apply_system_name(const QString& name);
    // Reads the logo again for the window icon and the sidebar.
    void apply_window_icon();
    void refresh_home_page();
    void logout();

    // The top bar's actions.
    void update_notify_badge();
    void goto_data_audit();
    void quick_export();
    void quick_sync();
    void on_server_switch(bool on);
    // The tray's actions.
    void show_from_tray();
    void quit_from_tray();

signals:
    void logout_requested();

protected:
    // In silent mode (with a usable tray) closing only hides the window.
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's sync server and master link, shared with the sync page.
    SyncControl& sync_control();
    void stop_background_sync();
    // Removes the tray icon so that the next close really ends this window.
    void prepare_final_close();
    void build_edges();
    void log_step(const QString& step);
    void write_login_log();
    void build_ui();
    void create_pages();

    std::unique_ptr<WindowContext> m_context;
    QElapsedTimer m_clock;
    QStringList m_login_log;
    bool m_final_close = false;
};
