// The main window: sidebar per role, switching by name and alias, sidebar state, search hook,
// dictionary captions; the styled message dialog and the crash hook of the application.
#include "accounts/accounts.h"
#include "core/config_store.h"
#include "core/current_user.h"
#include "core/enabled_modules.h"
#include "core/module_registry.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/version.h"
#include "platform/background_running.h"
#include "platform/protected_store.h"
#include "records/generic_table_page.h"
#include "shell/login_dialog.h"
#include "shell/main_win.h"
#include "shell/page_host.h"
#include "shell/qt_translations.h"
#include "shell/sidebar.h"
#include "shell/splash_window.h"
#include "shell/startup_sequence.h"
#include "shell/top_bar.h"
#include "shell/window_tray.h"
#include "support/test_env.h"
#include "ui/app_context.h"
#include "ui/app_style.h"
#include "ui/page.h"
#include "ui/prompts.h"

#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include "sync/data_audit_page.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {
// Collects Sidebar::item_key of each top-level item in display order, so menus are compared by key
// and not by visible text, which carries leading blanks and can be renamed by the dictionary.
QStringList keys_of_top_items(const QTreeWidget* tree) {
    QStringList keys;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        keys << Sidebar::item_key(tree->topLevelItem(i));
    return keys;
}
// Direct children only; deeper levels are checked by calling it again on a child item, as with
// 系统管理's second child.
QStringList keys_of_children(const QTreeWidgetItem* item) {
    QStringList keys;
    for (int i = 0; i < item->childCount(); ++i) keys << Sidebar::item_key(item->child(i));
    return keys;
}
// Builds the window for user "admin" with role "admin" and no module list. WA_DeleteOnClose is
// turned off so closing the window does not delete it, and only the unique_ptr deletes it at the
// end of the test.
std::unique_ptr<MainWin> admin_window() {
    auto window = std::make_unique<MainWin>("admin", "admin", QVariant(), 1);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}
// A page that can be searched from outside.
struct SearchPage : QWidget, Page {
    // Receives the keyword, so a test can read back what search() was given.
    QLineEdit* edit;
    // Counts calls to search(). This tells the Page route apart from the line-edit fallback, and
    // it shows that the deferred jump searched exactly once more.
    int clicks = 0;
    SearchPage() { edit = new QLineEdit(this); }
    void search(const QString& keyword) override {
        edit->setText(keyword);
        ++clicks;
    }
};
}  // namespace

class TstMainWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An administrator gets all thirteen top entries in this fixed order, and one module page for
    // each MODULES entry.
    void administrator_sees_every_register_and_system_entry() {
        // Each test gets its own data folder from TestDataDir. init_db prepares the database there
        // before the window reads modules and config from it.
        TestDataDir env;
        init_db();
        auto window = admin_window();
        QCOMPARE(keys_of_top_items(window->sidebar->menu_tree),
                 (QStringList{"首页", "应用中心", "居民管理", "妇联计生", "党建管理", "民政管理",
                              "乡村振兴", "养老服务", "农业农村", "军人事务", "三资管理",
                              "综合治理", "系统管理"}));
        QCOMPARE(window->stack->module_pages.size(), MODULES.size());
        QCOMPARE(keys_of_children(window->sidebar->find_item("应用中心")),
                 (QStringList{"办公文件夹", "开具证明", "自定义表单", "知禾智库"}));
        QTreeWidgetItem* system = window->sidebar->find_item("系统管理");
        QCOMPARE(keys_of_children(system), (QStringList{"系统设置", "账号设置", "关于软件"}));
        // child(1) is 账号设置 according to the list just checked, so these are the account entries
        // nested one level deeper.
        QCOMPARE(keys_of_children(system->child(1)),
                 (QStringList{"修改账号密码", "子账号管理", "数据同步", "数据备份恢复"}));
        QCOMPARE(window->windowTitle(), "禾邻通 V" + SYS_VERSION);
        // The minimum size is pinned to 1024x680. The size the window opens with may be larger but
        // never smaller.
        QVERIFY(window->minimumSize() == QSize(1024, 680));
        QVERIFY(window->width() >= 1024 && window->height() >= 680);
        QCOMPARE(window->top_bar->title->text(), QString("首页数据看板"));
        // The construction steps are timed in login_log.txt.
        QFile log(DB_DIR() + "/login_log.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        // SkipEmptyParts drops the empty piece after the trailing newline, so lines.first() is the
        // header and lines.at(1) is the first timed step.
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QString("=== 登录耗时日志 ==="));
        // The header plus at least three timed steps.
        QVERIFY(lines.size() > 3);
        // An entry looks like "[12ms] step": digits in brackets with an ms suffix, a blank, then a
        // non-empty description.
        QVERIFY(QRegularExpression("^\\[\\d+ms\\] .+").match(lines.at(1)).hasMatch());
    }

    // The modules column carries the raw JSON text as stored for a sub account. Groups appear in
    // sidebar order (党建管理 before 民政管理), not in list order. Pages are compared after sorting.
    void sub_account_sees_its_registers_only_data() {
        QTest::addColumn<QVariant>("modules");
        QTest::addColumn<QStringList>("tops");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("two registers")
            << QVariant("[\"低保户\", \"党员管理\"]")
            << QStringList{"首页", "应用中心", "党建管理", "民政管理", "系统管理"}
            << QStringList{"党员管理", "低保户"};
        // The old register name 农户档案 still grants the page now called 居户档案, under 居民管理.
        QTest::newRow("legacy name")
            << QVariant("[\"农户档案\"]") << QStringList{"首页", "应用中心", "居民管理", "系统管理"}
            << QStringList{"居户档案"};
        // A damaged list grants nothing rather than everything.
        QTest::newRow("damaged list")
            << QVariant("[\"低保户\"") << QStringList{"首页", "应用中心", "系统管理"}
            << QStringList{};
        // A null QVariant grants the same as a damaged list: no registers and no register pages.
        QTest::newRow("no list") << QVariant() << QStringList{"首页", "应用中心", "系统管理"}
                                 << QStringList{};
    }
    void sub_account_sees_its_registers_only() {
        QFETCH(QVariant, modules);
        QFETCH(QStringList, tops);
        QFETCH(QStringList, pages);
        TestDataDir env;
        init_db();
        // Built directly on the stack, so WA_DeleteOnClose is turned off here too.
        MainWin window("clerk", "sub_user", modules, 7);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(keys_of_top_items(window.sidebar->menu_tree), tops);
        // The container's key order is not relied on. Both lists are sorted, so only membership is
        // compared.
        QStringList built = window.stack->module_pages.keys();
        std::sort(built.begin(), built.end());
        std::sort(pages.begin(), pages.end());
        QCOMPARE(built, pages);
        // A sub account's 系统管理 is flat and has only these two entries. The account group with
        // password and sub-account management is absent.
        QCOMPARE(keys_of_children(window.sidebar->find_item("系统管理")),
                 (QStringList{"数据同步", "关于软件"}));
        QVERIFY(!window.session.is_admin());
    }

    void switching_by_name_and_alias() {
        TestDataDir env;
        init_db();
        // 党员管理 is disabled before the window exists, so no page is ever built for it.
        QStringList enabled = module_names();
        enabled.removeAll("党员管理");
        set_enabled_modules(enabled);
        // The custom modules get their own map, keyed by the name column and not by the
        // identifier.
        exec_sql(DB_NAME(),
                 "INSERT INTO custom_modules (name, identifier, sort_order) VALUES "
                 "('走访记录', 'visit', 1), ('会议纪要', 'meeting', 2)");
        auto window = admin_window();
        QVERIFY(window->stack->custom_module_pages.contains("走访记录"));

        // Switching to a register sets the page, the top bar (page name and the fixed subtitle
        // 数据管理) and the sidebar selection. It also expands the parent group, here 民政管理.
        window->switch_to_page_by_name("低保户");
        QCOMPARE(window->stack->currentWidget(), window->stack->module_pages.value("低保户"));
        QCOMPARE(window->top_bar->title->text(), QString("低保户"));
        QCOMPARE(window->top_bar->subtitle->text(), QString("数据管理"));
        QCOMPARE(Sidebar::item_key(window->sidebar->menu_tree->currentItem()), QString("低保户"));
        QVERIFY(window->sidebar->find_item("民政管理")->isExpanded());

        // A disabled module leaves the current page.
        window->switch_to_page_by_name("党员管理");
        QCOMPARE(window->stack->currentWidget(), window->stack->module_pages.value("低保户"));
        QVERIFY(!window->stack->module_pages.contains("党员管理"));

        // Residents are found whatever stands before them in the stack.
        window->switch_to_page_by_name("居民信息");
        QCOMPARE(window->stack->currentWidget(), window->stack->module_pages.value("居民信息"));
        // Custom modules are reachable by name just like built-in registers.
        window->switch_to_page_by_name("会议纪要");
        QCOMPARE(window->stack->currentWidget(),
                 window->stack->custom_module_pages.value("会议纪要"));

        // A grandchild of 系统管理 is selected with its middle item expanded.
        window->switch_to_page_by_name("修改账号密码");
        QCOMPARE(window->top_bar->title->text(), QString("修改账号密码"));
        QTreeWidgetItem* current = window->sidebar->menu_tree->currentItem();
        QCOMPARE(Sidebar::item_key(current), QString("修改账号密码"));
        QVERIFY(current->parent()->isExpanded());

        // Aliases reach the page registered under the other name.
        auto* settings = new QLabel("module settings");
        // The page is put both in system_pages and in the stack. switch_to_page_by_name resolves
        // through the map but can only make current a widget the stack holds.
        window->stack->system_pages.insert("功能管理", settings);
        window->stack->addWidget(settings);
        window->switch_to_page_by_name("功能设置");
        QCOMPARE(window->stack->currentWidget(), settings);
        // The title shows the registered name 功能管理, not the alias that was asked for.
        QCOMPARE(window->top_bar->title->text(), QString("功能管理"));

        // Switching by name to the home page uses the dashboard captions. Clicking the 首页 sidebar
        // item gives other captions (see sidebar_clicks).
        window->switch_to_page_by_name("首页");
        QCOMPARE(window->stack->currentWidget(), window->stack->home_page);
        QCOMPARE(window->top_bar->title->text(), QString("首页数据看板"));
        QCOMPARE(window->top_bar->subtitle->text(), QString("数据概览与快捷操作"));

        // An unknown name, index -1 and index count() (one past the last page) are all ignored.
        // The page shown before stays current.
        const QWidget* before = window->stack->currentWidget();
        window->switch_to_page_by_name("没有这个页面");
        window->switch_to_page(-1);
        window->switch_to_page(window->stack->count());
        QCOMPARE(window->stack->currentWidget(), before);
    }

    void sidebar_clicks() {
        TestDataDir env;
        init_db();
        auto window = admin_window();
        QTreeWidgetItem* system = window->sidebar->find_item("系统管理");
        // Groups start collapsed. Clicking a group item only toggles its expansion and does not
        // change the page.
        QVERIFY(!system->isExpanded());
        window->on_menu_clicked(system);
        QVERIFY(system->isExpanded());
        window->on_menu_clicked(system);
        QVERIFY(!system->isExpanded());
        // child(1)->child(0) is 修改账号密码 inside 账号设置. A leaf click sets its own subtitle from the
        // entry.
        window->on_menu_clicked(system->child(1)->child(0));
        QCOMPARE(window->top_bar->title->text(), QString("修改账号密码"));
        QCOMPARE(window->top_bar->subtitle->text(), QString("修改当前账号登录密码"));
        // Unlike switch_to_page_by_name("首页"), a click on the 首页 item sets the title 首页 and the
        // generic subtitle 数据管理. Both behaviours are pinned.
        window->on_menu_clicked(window->sidebar->find_item("首页"));
        QCOMPARE(window->stack->currentWidget(), window->stack->home_page);
        QCOMPARE(window->top_bar->title->text(), QString("首页"));
        QCOMPARE(window->top_bar->subtitle->text(), QString("数据管理"));
        // An entry whose page is not available leaves the page as it is.
        delete window->stack->system_pages.take("子账号管理");
        window->on_menu_clicked(system->child(1)->child(1));  // 子账号管理
        QCOMPARE(window->stack->currentWidget(), window->stack->home_page);
    }

    void module_enabled_later_gets_its_page_on_click() {
        TestDataDir env;
        init_db();
        QStringList enabled = module_names();
        enabled.removeAll("低保户");
        // 低保户 is disabled while the window is built, so no page exists. It is re-enabled
        // afterwards, and only rebuild_menu picks up the new list.
        set_enabled_modules(enabled);
        auto window = admin_window();
        QVERIFY(!window->stack->module_pages.contains("低保户"));
        enabled << "低保户";
        set_enabled_modules(enabled);
        window->rebuild_menu();
        QTreeWidgetItem* item = window->sidebar->find_item("民政管理");
        // The child is found by key, because its position among 民政管理's children is not fixed by
        // this test.
        QTreeWidgetItem* low_income = nullptr;
        for (int i = 0; i < item->childCount(); ++i)
            if (Sidebar::item_key(item->child(i)) == "低保户") low_income = item->child(i);
        QVERIFY(low_income);
        window->on_menu_clicked(low_income);
        // The page is created lazily by the click itself; rebuild_menu alone did not build it.
        QVERIFY(window->stack->module_pages.contains("低保户"));
        QCOMPARE(window->stack->currentWidget(), window->stack->module_pages.value("低保户"));
    }

    void sidebar_state_is_stored_and_restored() {
        TestDataDir env;
        init_db();
        // The stored value "1" makes the window open with the sidebar collapsed. Widths are waited
        // for with QTRY because the change is animated.
        QVERIFY(set_config("sidebar_collapsed", "1"));
        auto window = admin_window();
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(window->sidebar->width(), 0, 20000);
        QVERIFY(window->sidebar->collapsed());
        window->sidebar->toggle();
        // The new state is written at toggle time, before the animation has finished.
        QCOMPARE(get_sys_config("sidebar_collapsed"), ConfigValue("0"));
        QTRY_COMPARE_WITH_TIMEOUT(window->sidebar->width(), 220, 20000);
        // Expanded, the sidebar is 220 px wide and also holds 220 as its minimum width.
        QCOMPARE(window->sidebar->minimumWidth(), 220);
        window->sidebar->toggle();
        QTRY_COMPARE_WITH_TIMEOUT(window->sidebar->width(), 0, 20000);
        QCOMPARE(get_sys_config("sidebar_collapsed"), ConfigValue("1"));
    }

    void search_in_current_page() {
        TestDataDir env;
        init_db();
        auto window = admin_window();
        window->show();
        // addWidget reparents the page into the stack, which then deletes it with the window.
        auto* page = new SearchPage;
        window->stack->addWidget(page);
        window->stack->setCurrentWidget(page);
        // A current page that implements Page gets search() called directly. Its line edit is
        // filled by the override, and clicks shows the route taken.
        window->_search_in_current_page("张三");
        QCOMPARE(page->edit->text(), QString("张三"));
        QCOMPARE(page->clicks, 1);

        // A widget that is not a Page: the first visible line edit gets a Return press.
        auto* plain = new QWidget;
        auto* hidden = new QLineEdit(plain);
        hidden->hide();
        // The hidden edit is the first child and the shown one the second. So "first visible" must
        // skip the hidden edit rather than take the first edit found.
        auto* shown = new QLineEdit(plain);
        shown->move(0, 40);
        QSignalSpy returns(shown, &QLineEdit::returnPressed);
        window->stack->addWidget(plain);
        window->stack->setCurrentWidget(plain);
        window->_search_in_current_page("李四");
        QCOMPARE(shown->text(), QString("李四"));
        QVERIFY(hidden->text().isEmpty());
        // The fallback fills the edit and also emits returnPressed once, so the page reacts as if
        // the user had typed and pressed Return.
        QCOMPARE(returns.count(), 1);

        // A page without a line edit ignores the request.
        auto* empty = new QLabel("nothing");
        window->stack->addWidget(empty);
        window->stack->setCurrentWidget(empty);
        // No check follows. The case passes if a page without any line edit does not fail.
        window->_search_in_current_page("王五");

        // The assistant's jump searches 300 ms after switching.
        window->stack->module_pages.insert("低保户", page);
        window->context().navigator().open("低保户", "赵六");
        QCOMPARE(window->stack->currentWidget(), page);
        QTRY_COMPARE_WITH_TIMEOUT(page->edit->text(), QString("赵六"), 20000);
        // One more call than the direct search above: the delayed jump calls search() exactly
        // once.
        QCOMPARE(page->clicks, 2);
    }

    void dictionary_renames_sidebar_captions() {
        TestDataDir env;
        init_db();
        // Two enabled renamings apply. An empty custom_text (居民信息) and a disabled row (系统管理) leave
        // their captions unchanged.
        exec_sql(DB_NAME(),
                 "INSERT INTO dict_config (original_text, custom_text, enabled) VALUES "
                 "('党建管理', '红色党建', 1), ('低保户', '低保家庭', 1), "
                 "('居民信息', '', 1), ('系统管理', '设置', 0)");
        auto window = admin_window();
        QTreeWidgetItem* party = window->sidebar->find_item("红色党建");
        QVERIFY(party);
        // Top items carry two leading blanks; the child item below carries three.
        QCOMPARE(party->text(0), QString("  红色党建"));  // a top item: two blanks
        QVERIFY(window->sidebar->find_item("系统管理"));
        window->switch_to_page_by_name("党员管理");
        // Selection and the title keep the original key. Only the caption in the sidebar is
        // renamed.
        QCOMPARE(Sidebar::item_key(window->sidebar->menu_tree->currentItem()), QString("党员管理"));
        QCOMPARE(window->top_bar->title->text(), QString("党员管理"));
        window->switch_to_page_by_name("低保户");
        QCOMPARE(window->sidebar->menu_tree->currentItem()->text(0), QString("   低保家庭"));
        // The title shows the original name 低保户 even though the sidebar shows the renamed caption.
        QCOMPARE(window->top_bar->title->text(), QString("低保户"));
    }

    void window_context_serves_session_and_master() {
        TestDataDir env;
        init_db();
        auto window = admin_window();
        AppContext& context = window->context();
        QCOMPARE(context.session().user, QString("admin"));
        QVERIFY(context.session().is_admin());
        // No master is configured in the test folder, so it reports not connected and a submit
        // returns a result that is not ok.
        QVERIFY(!master_is_connected(&context.master()));
        QVERIFY(!context.master().submit_data_to_master("resident", {{"name", "张三"}}).ok);
    }

    void renaming_the_account_updates_the_window() {
        TestDataDir env;
        init_db();
        auto window = admin_window();
        // One call updates three places: the top bar label, the global CURRENT_USER and the label
        // on the password page.
        window->set_current_user("boss");
        QCOMPARE(window->top_bar->user_label->text(), QString("当前用户：boss"));
        QCOMPARE(CURRENT_USER.get(), QString("boss"));
        QCOMPARE(window->stack->system_pages.value("修改账号密码")
                     ->findChild<QLabel*>("current_account_label")
                     ->text(),
                 QString("当前账号：boss"));
    }

    void audit_page_lists_waiting_entries() {
        TestDataDir env;
        init_db();
        // The entry is inserted before the window is built. The audit page reads pending_data
        // while the window is constructed, and the test expects one row for one pending entry.
        exec_sql(env.db_path(),
                 "INSERT INTO pending_data (table_name, data_json, submit_user, status) VALUES "
                 "('resident', '{\"name\": \"张三\"}', 'sub1', 'pending')");
        auto window = admin_window();
        auto* page = qobject_cast<DataAuditPage*>(window->stack->system_pages.value("数据审核"));
        QVERIFY(page);
        auto* table = page->findChild<QTableWidget*>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 1);
    }

    void logout_asks_first() {
        TestDataDir env;
        init_db();
        auto window = admin_window();
        ScriptedPrompts scripted;
        QSignalSpy spy(window.get(), &MainWin::logout_requested);
        // Answers are used in order: the first click gets No and emits nothing, the second gets
        // Yes and emits logout_requested once.
        scripted.answers = {QMessageBox::No, QMessageBox::Yes};
        auto* button = window->findChild<QPushButton*>("btnLogout");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(scripted.shown.first().title, QString("确认退出"));
        // The confirmed logout is logged with user, type and description; the query joins these
        // columns with '/'.
        QCOMPARE(query_scalar(DB_NAME(),
                              "SELECT op_user || '/' || op_type || '/' || op_desc FROM sys_log")
                     .toString(),
                 QString("admin/系统/退出登录"));
    }

    void logout_runs_a_new_login_and_replaces_the_window() {
        TestDataDir env;
        init_db();
        // QSettings and the protected store point into the test root, so anything the login saves
        // stays inside the test folder. The store is reset to nullptr at the end.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, env.root());
        set_protected_store_for_tests(make_file_protected_store(env.root() + "/secrets"));
        QVERIFY(create_account("admin", "adminpw", "admin").ok);
        QVERIFY(create_account("clerk", "clerkpw", "sub_user", QStringList{"低保户"}, 1).ok);
        // Silent mode with a tray: logout must still end the old window, not hide it.
        QVERIFY(set_silent_mode(true, "admin").ok);
        WindowTray::available = [] { return true; };
        LoginDialog first;
        first.findChild<QLineEdit*>("user_edit")->setText("admin");
        first.findChild<QLineEdit*>("pwd_edit")->setText("adminpw");
        first.do_login();
        QPointer<MainWin> old_window = open_main_window(first);
        QVERIFY(old_window);
        QVERIFY(old_window->isVisible());

        ScriptedPrompts scripted;
        scripted.answers = {QMessageBox::Yes};
        // The next login dialog is answered as the clerk.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            dialog->findChild<QLineEdit*>("user_edit")->setText("clerk");
            dialog->findChild<QLineEdit*>("pwd_edit")->setText("clerkpw");
            dialog->do_login();
        });
        poll.start(20);
        QTest::mouseClick(old_window->findChild<QPushButton*>("btnLogout"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(old_window.isNull(), 20000);
        // Returns the first visible top-level MainWin, or nullptr while the new window is not
        // shown yet.
        const auto shown_window = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<MainWin*>(w); m && m->isVisible()) return m;
            return static_cast<MainWin*>(nullptr);
        };
        MainWin* next = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((next = shown_window()), 20000);
        QCOMPARE(next->session.user, QString("clerk"));
        QCOMPARE(CURRENT_USER.get(), QString("clerk"));
        // After the replacement, closing the last window quits the application again.
        QVERIFY(QApplication::quitOnLastWindowClosed());
        // One tray icon, the new window's.
        QList<QSystemTrayIcon*> icons;
        for (QWidget* w : QApplication::topLevelWidgets())
            for (QSystemTrayIcon* icon : w->findChildren<QSystemTrayIcon*>())
                if (icon->isVisible()) icons << icon;
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first()->parent()->parent(), static_cast<QObject*>(next));
        WindowTray::available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        // The new window was opened by the logout flow and not by the test, so the test deletes it
        // itself.
        delete next;
        set_protected_store_for_tests(nullptr);
    }

    void message_dialog_has_one_ok_button_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("colour");
        // Each message kind maps to the colour its OK button must carry in its style sheet.
        QTest::newRow("info") << "info"
                              << "#409eff";
        QTest::newRow("warning") << "warning"
                                 << "#e6a23c";
        QTest::newRow("error") << "error"
                               << "#f56c6c";
    }
    void message_dialog_has_one_ok_button() {
        QFETCH(QString, kind);
        QFETCH(QString, colour);
        QStringList buttons;
        QString text;
        QString title;
        QString style;
        // The zero-delay timer fires inside the dialog's modal loop. It reads the title, the text,
        // the button captions and the style, then clicks OK so message() returns. Results are
        // checked only afterwards.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            title = dialog->windowTitle();
            text = dialog->findChild<QLabel*>("messageText")->text();
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
            style = dialog->findChild<QPushButton*>("messageOk")->styleSheet();
            dialog->findChild<QPushButton*>("messageOk")->click();
        });
        GuiPrompts().message(nullptr, kind, "提示", "请输入用户名和密码");
        QCOMPARE(title, QString("提示"));
        QCOMPARE(text, QString("请输入用户名和密码"));
        // Exactly one button exists, captioned 确定.
        QCOMPARE(buttons, QStringList{"确定"});
        QVERIFY(style.contains(colour));
    }

    // The splash draws its own card: under the application style sheet (set by this test's
    // main) the corners stay transparent, and the bar follows the progress.
    void splash_shows_progress_on_a_transparent_window() {
        TestDataDir env;
        SplashWindow splash;
        QCOMPARE(splash.status_text(), QString("正在启动..."));
        // Sets the progress, then renders into a transparent ARGB image, so any pixel the splash
        // does not paint keeps alpha 0.
        const auto render_at = [&](int percent) {
            splash.set_progress("正在初始化数据库...", percent);
            QImage image(splash.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            splash.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        // Rightmost dark opaque pixel on the bar's middle row.
        const auto chunk_end = [&](int percent) {
            const QImage image = render_at(percent);
            int end = -1;
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, 224)) < 0x60 && qAlpha(image.pixel(x, 224)) == 255) end = x;
            return end;
        };
        const QImage image = render_at(5);
        // Points near the top-left and bottom-right corners must stay transparent, while a point
        // inside the card is opaque.
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        QCOMPARE(qAlpha(image.pixel(418, 258)), 0);
        QCOMPARE(qAlpha(image.pixel(30, 60)), 255);            // the white card
        QVERIFY(image.pixel(210, 60) != image.pixel(30, 60));  // the logo
        QCOMPARE(chunk_end(0), -1);
        const int half = chunk_end(50);
        const int full = chunk_end(100);
        // The bar starts at x 41 and spans 338 px, so 50 percent ends near 41 + 169 = 210 and 100
        // percent near 41 + 338 = 379. Two pixels of slack allow for rounding and antialiasing.
        QVERIFY2(qAbs(half - (41 + 169)) <= 2, qPrintable(QString::number(half)));
        QVERIFY2(qAbs(full - (41 + 338)) <= 2, qPrintable(QString::number(full)));
        // 250 percent is clamped and draws the same as 100.
        QCOMPARE(chunk_end(250), full);  // clamped
        QCOMPARE(splash.status_text(), QString("正在初始化数据库..."));
    }

    // A progress step repaints only the status and bar rows (y 197 to 227 of the card); what
    // the window then holds must equal a whole new paint.
    void splash_progress_step_repaints_like_a_whole_paint() {
        TestDataDir env;
        SplashWindow splash;
        const auto whole = [&] {
            QImage image(splash.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            splash.render(&image);
            return image;
        };
        // The first paint at 5 percent is taken whole. Then only the rectangle x 41 to 378, y 197
        // to 226 is rendered over it at 65 percent. The result must equal a whole paint at 65.
        splash.set_progress("正在初始化...", 5);
        QImage stepped = whole();
        splash.set_progress("正在加载登录界面...", 65);
        const QRect rows(41, 197, 338, 30);
        splash.render(&stepped, rows.topLeft(), QRegion(rows));
        QCOMPARE(stepped, whole());
    }

    void register_toolbars_show_every_label_whole_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("folded");
        // Three registers at two window sizes, plus one narrow row with the sidebar collapsed:
        // seven rows in all.
        for (const char* page : {"低保户", "居民信息", "居户档案"})
            for (const QSize size : {QSize(1024, 700), QSize(1280, 800)})
                QTest::addRow("%s %dx%d", page, size.width(), size.height())
                    << QString::fromUtf8(page) << size << false;
        QTest::addRow("folded sidebar") << QStringLiteral("低保户") << QSize(1024, 700) << true;
    }

    // Every toolbar control gets the width its label needs, inside the page and clear of the
    // others; the search box keeps a usable width.
    void register_toolbars_show_every_label_whole() {
        QFETCH(QString, page);
        QFETCH(QSize, size);
        QFETCH(bool, folded);
        TestDataDir env;
        init_db();
        auto window = admin_window();
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The sidebar is collapsed before the switch, so the page lays out with the extra width.
        if (folded) window->sidebar->set_collapsed(true, false);
        window->switch_to_page_by_name(page);
        // A zero wait lets pending layout events run, so the geometries read below are final.
        QTest::qWait(0);
        // The window keeps the requested size, so the toolbar cannot pass by widening the window.
        QCOMPARE(window->size(), size);
        auto* shown = qobject_cast<GenericTablePage*>(window->stack->currentWidget());
        QVERIFY(shown);
        QVERIFY(shown->search_edit->width() >= 200);
        QList<QWidget*> placed;
        // Layout items without a widget, such as spacers, and hidden controls are skipped. Each
        // remaining control must reach its size hint, stay within the page, and not overlap any
        // control placed before it.
        for (int i = 0; i < shown->toolbar_layout->count(); ++i) {
            QWidget* control = shown->toolbar_layout->itemAt(i)->widget();
            if (!control || control->isHidden()) continue;
            const QByteArray name = control->objectName().toUtf8();
            QVERIFY2(control->width() >= control->sizeHint().width(), name);
            QVERIFY2(shown->rect().contains(control->geometry()), name);
            for (const QWidget* other : placed)
                QVERIFY2(!control->geometry().intersects(other->geometry()), name);
            placed << control;
        }
        // Whichever of the table and the empty state is shown must start below the last toolbar
        // control.
        QWidget* below = shown->table->isHidden() ? shown->empty_state : shown->table;
        QVERIFY(below->geometry().top() > placed.last()->geometry().bottom());
    }

    void application_is_named_after_the_system() {
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("禾邻通"));
        use_system_name(QStringLiteral("桃源村事务系统"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("桃源村事务系统"));
        // A name that is only blanks falls back to the default display name, which was checked
        // first.
        use_system_name(QStringLiteral("  "));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("禾邻通"));
    }

    void file_dialogs_start_in_a_folder_of_the_user() {
        QTemporaryDir last;
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The fallback is the documents folder when it exists as a folder, otherwise the home
        // folder.
        const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        // A path with a folder stays as given.
        QCOMPARE(file_dialog_start("/srv/in/a.xlsx", last.path()), QString("/srv/in/a.xlsx"));
        // A proposed file name goes into the last folder, nothing opens the last folder.
        QCOMPARE(file_dialog_start("低保户.xlsx", last.path()), last.filePath("低保户.xlsx"));
        QCOMPARE(file_dialog_start(QString(), last.path()), last.path());
        // Without a last folder (or when it is gone): the documents folder, never the
        // program's working folder.
        QCOMPARE(file_dialog_start("a.csv", QString()), QDir(fallback).filePath("a.csv"));
        // A last folder that no longer exists counts as no last folder.
        QCOMPARE(file_dialog_start(QString(), last.path() + "/gone"), fallback);
    }

    // Qt's Chinese catalogues load (with the file dialog's texts they lack) and the style
    // sheet leaves the dialog's list of places light.
    void file_dialog_is_chinese_with_a_light_side_panel() {
        // Each translator is released into a raw list and removed and deleted before any check. A
        // failing check returns early, so it could otherwise leave translators installed for later
        // tests.
        QList<QTranslator*> installed;
        for (std::unique_ptr<QTranslator>& t :
             load_qt_translations(qt_translation_dirs(), QThread::currentThread())) {
            QCoreApplication::installTranslator(t.get());
            installed << t.release();
        }
        QFileDialog dialog(nullptr, "导出表格", QDir::homePath());
        // The non-native dialog is needed so that lookInLabel and the sidebar list exist as Qt
        // widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.resize(640, 420);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString look_in = dialog.findChild<QLabel*>("lookInLabel")->text();
        const QString folder = QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
        auto* places = dialog.findChild<QListView*>("sidebar");
        QVERIFY(places);
        const QImage image = places->viewport()->grab().toImage();
        // A pixel three pixels in from the bottom-right of the places list is sampled; a lightness
        // above 200 counts as light.
        const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
        for (QTranslator* t : installed) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QVERIFY2(look_in.startsWith(QStringLiteral("查找范围")), qPrintable(look_in));
        QCOMPARE(folder, QStringLiteral("文件夹"));
        QVERIFY2(corner.lightness() > 200, qPrintable(corner.name()));
    }

    // The style sheet names the Windows fonts first; the program asks for the first family of
    // its list that is installed (here the one of fonts-noto-cjk), and gets that family.
    void style_sheet_font_is_an_installed_family() {
        QFile file(":/style.qss");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString raw = QString::fromUtf8(file.readAll());
        // The declared list runs from just after the first "font-family:" up to the next ';',
        // leading blank included.
        const int key = raw.indexOf("font-family:") + int(strlen("font-family:"));
        const QString declared = raw.mid(key, raw.indexOf(';', key) - key);
        QCOMPARE(declared,
                 QString(" \"Microsoft YaHei\", \"微软雅黑\", \"Noto Sans CJK SC\", sans-serif"));
        const QString expected = "Noto Sans CJK SC";
        QVERIFY2(QFontDatabase::families().contains(expected),
                 "fonts-noto-cjk is needed (scripts/install-deps installs it)");
        // The program takes the first family of the list that QFontDatabase reports as installed.
        // The application font then resolves to exactly that family.
        QCOMPARE(program_font_family(), expected);
        QCOMPARE(QApplication::font().families(), QStringList{expected});
        QCOMPARE(QFontInfo(QApplication::font()).family(), expected);
        // Only the list is replaced: putting it back gives the file.
        const QString chosen = " \"" + expected + "\"";
        // FLAT_QSS holds only the chosen family, quoted, followed by ';', at the same offset.
        // Writing the declared list back in its place must give the raw file again.
        QCOMPARE(FLAT_QSS().mid(key, chosen.size() + 1), chosen + ";");
        QCOMPARE(QString(FLAT_QSS()).replace(key, chosen.size(), declared), raw);
    }

    void exception_in_a_handler_is_logged_and_the_program_goes_on() {
        TestDataDir env;
        QPushButton button("boom");
        // Each click throws out of a slot. The test must outlive both clicks, and each click must
        // add one block to crash_log.txt.
        QObject::connect(&button, &QPushButton::clicked,
                         [] { throw std::runtime_error("处理失败"); });
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        // The program goes on: other handlers still run.
        QPushButton other("fine");
        int clicks = 0;
        QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QFile file(DB_DIR() + "/crash_log.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Each block is framed by two rules of 60 '=' characters, so two clicks give four rules.
        QCOMPARE(text.count(QString(60, '=') + "\n"), 4);  // two blocks of two rules
        QVERIFY(text.contains("版本: V" + SYS_VERSION + "\n"));
        QVERIFY(text.contains("异常类型: std::runtime_error\n"));
        QVERIFY(text.contains("异常信息: 处理失败\n"));
        QVERIFY(text.contains("堆栈跟踪:\n  #0 "));
        // The time line has the form yyyy-MM-dd HH:mm:ss, for example 时间: followed by digits in
        // that layout.
        QVERIFY(QRegularExpression("时间: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n")
                    .match(text)
                    .hasMatch());
    }
};

int main(int argc, char** argv) {
    // The application object and the style sheet are set before any test runs, so the splash,
    // dialog and font tests run under FLAT_QSS. qExec runs the slots in declaration order and
    // feeds each _data function's rows to its test.
    HltApplication app(argc, argv);
    app.setStyleSheet(FLAT_QSS());
    TstMainWin test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_win.moc"
