#pragma once
// The main window: sidebar navigation built from the module registry, top bar, page stack.

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <atomic>

#include "records/master_services.h"

class QFrame;
class QLabel;
class QPropertyAnimation;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct ModuleEntry;

class MainWin : public QMainWindow, public MasterServices {
    Q_OBJECT

public:
    // The four login results.
    MainWin(const QString& username, const QString& role, const QVariant& enabled_modules,
            qint64 user_id, QWidget* parent = nullptr);
    ~MainWin() override;

    // Session.
    QString current_user;
    QString user_role;
    qint64 user_id = 0;
    bool is_admin = false;
    QStringList user_modules;  // modules the account may open, registry order
    QString sys_name;

    // Pages.
    QStackedWidget* stack = nullptr;
    QWidget* home_page = nullptr;
    QMap<QString, QWidget*> module_pages;
    QMap<QString, QWidget*> custom_module_pages;
    QMap<QString, QWidget*> system_pages;  // a page may be listed under two names
    QWidget* ai_manage_page = nullptr;
    QHash<QString, const ModuleEntry*> module_data;  // every registry row by module name

    QTreeWidget* menu_tree = nullptr;
    QFrame* sidebar = nullptr;
    QLabel* top_title = nullptr;
    QLabel* top_sub = nullptr;
    QLabel* user_label = nullptr;
    QLabel* sidebar_title = nullptr;
    bool sidebar_collapsed = false;
    QHash<QString, QString> dict_cache;

    // The modules shown in the sidebar: enabled modules, for a sub-account within its list.
    QStringList visible_modules() const;
    QString translate_text(const QString& text) const;
    QTreeWidgetItem* make_top_item(const QString& text);
    QTreeWidgetItem* make_sub_item(const QString& text);

    // The page registered under a name (home, module, custom module or system page), or null.
    QWidget* page_for_name(const QString& name) const;
    // Key of the sidebar item (its untranslated name; the shown text for translated top items).
    static QString item_key(const QTreeWidgetItem* item);
    QTreeWidgetItem* find_item(const QString& key) const;

    static const QMap<QString, QString>& PAGE_ALIASES();

    // Register pages reach the master PC through the window. The connection itself belongs to
    // the sync client; until it reports one, this PC counts as not connected.
    std::atomic<bool> master_sync_connected{false};
    bool master_connected() const override;
    MasterResult submit_data_to_master(const QString& table, const FieldList& data) override;
    MasterResult delete_data_from_master(const QString& table, qint64 record_id) override;

public slots:
    void switch_to_page(int index);
    void switch_to_page_by_name(const QString& name);
    void rebuild_menu();
    void on_menu_clicked(QTreeWidgetItem* item, int column = 0);
    void toggle_sidebar();
    void set_sidebar_collapsed(bool collapsed, bool animate);
    void _search_in_current_page(const QString& keyword);
    void _handle_ai_jump(const QString& page_name, const QString& keyword);
    void _handle_open_resident_detail(const QVariant& resident_id);
    // The account was renamed on the page "修改账号密码".
    void set_current_user(const QString& name);
    void logout();

signals:
    void logout_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void log_step(const QString& step);
    void write_login_log();
    void build_ui();
    QWidget* build_sidebar();
    QWidget* build_top_bar();
    void build_menu_items();
    void create_pages();
    QWidget* ensure_module_page(const QString& name);
    void add_system_page(const QString& name);
    void apply_window_icon();
    void set_top(const QString& title, const QString& subtitle);
    QString page_name_of(QWidget* page) const;

    QElapsedTimer m_clock;
    QStringList m_login_log;
    QPropertyAnimation* m_sidebar_animation = nullptr;
    QLabel* m_sidebar_logo = nullptr;
};

// Loads the logo of the sidebar and the window icon: app_icon_path, then zhihe_logo.png and
// default_logo.png of the program folder, then of the resource folder. Empty when none exists.
QString main_window_logo_path();
