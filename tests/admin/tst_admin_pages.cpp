// The administrator's pages driven as a clerk would, alone or in the real main window: the
// sub-accounts and their dialog, the module settings, the dictionary, the system name and
// logo, the operation log, the custom modules' info pages, and the sub-account's window that
// holds none of them.
#include "admin/custom_module_page.h"
#include "admin/dictionary_page.h"
#include "admin/module_settings_page.h"
#include "admin/operation_log_page.h"
#include "admin/platform_settings_page.h"
#include "admin/sub_account_dialog.h"
#include "admin/sub_account_page.h"
#include "admin/sub_accounts.h"
#include "core/clock.h"
#include "core/config_store.h"
#include "core/enabled_modules.h"
#include "core/module_registry.h"
#include "core/page_catalogue.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/version.h"
#include "shell/main_win.h"
#include "shell/page_host.h"
#include "shell/sidebar.h"
#include "shell/sidebar_menu.h"
#include "shell/top_bar.h"
#include "support/gui_helpers.h"
#include "support/test_context.h"
#include "support/test_env.h"
#include "sync/sync_server.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
// Opens the real main window for the admin account. WA_DeleteOnClose is switched off so that
// closing the window never deletes it behind the unique_ptr that owns it.
std::unique_ptr<MainWin> admin_window() {
    auto window = std::make_unique<MainWin>("admin", "admin", QVariant(), 1);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

// qobject_cast gives null both when the key is absent and when the page has another type, so the
// callers' QVERIFY(page) catches either case.
template <class T>
T* system_page(MainWin& window, const QString& key) {
    return qobject_cast<T*>(window.stack->system_pages.value(key));
}

// Sidebar keys of the top-level items in display order, so comparing the list also checks the
// menu's order.
QStringList top_keys(const QTreeWidget* tree) {
    QStringList keys;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        keys << Sidebar::item_key(tree->topLevelItem(i));
    return keys;
}

// Fills the next sub-account dialog and presses "保存".
void fill_sub_account_dialog(const QString& name, const QString& password,
                             const QStringList& modules, bool* ran,
                             QStringList* checked_before = nullptr) {
    // Records the checked modules before any box changes. It types the name only into an enabled
    // field, so an edit can pass an empty name, and it checks each box exactly when its text is in
    // `modules`.
    on_dialog<SubAccountDialog>(
        [=](SubAccountDialog* dialog) {
            if (checked_before) *checked_before = dialog->checked_modules();
            auto* user = dialog->findChild<QLineEdit*>("username_edit");
            if (user->isEnabled()) user->setText(name);
            dialog->findChild<QLineEdit*>("password_edit")->setText(password);
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                box->setChecked(modules.contains(box->text()));
            button(dialog, "保存")->click();
        },
        ran);
}

// Matches the username in column 1. If several rows matched, the last one would stay selected.
void select_row(QTableWidget* table, const QString& name) {
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 1)->text() == name) table->selectRow(r);
}
}  // namespace

class TstAdminPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sub_accounts_are_added_edited_and_removed() {
        TestDataDir env;
        init_db();
        TestContext context;
        SubAccountPage page(nullptr, &context);
        ScriptedPrompts prompts;
        // Adds "li" twice: the first save succeeds and the second is refused as a duplicate, as
        // the prompts and the single row below show.
        for (int i = 0; i < 2; ++i) {
            bool ran = false;
            fill_sub_account_dialog("li", "pw", {"居民信息", "低保户"}, &ran);
            button(&page, "新增子账号")->click();
            QVERIFY(ran);
        }
        QCOMPARE(prompts.messages(),
                 (QStringList{"info|成功|子账号「li」创建成功", "warning|失败|用户名已存在"}));
        QCOMPARE(page.table->rowCount(), 1);
        QCOMPARE(column_texts(page.table, 1), QStringList{"li"});
        QCOMPARE(column_texts(page.table, 2), QStringList{"子账号"});
        QCOMPARE(column_texts(page.table, 3), QStringList{"启用"});
        QCOMPARE(column_texts(page.table, 4), QStringList{"○ 离线"});
        // Column 5 counts the allowed modules, here the two that were checked.
        QCOMPARE(column_texts(page.table, 5), QStringList{"2"});

        // A blank name is refused inside the dialog, which stays open.
        prompts.clear();
        bool ran = false;
        on_dialog<SubAccountDialog>(
            [](SubAccountDialog* dialog) {
                dialog->findChild<QLineEdit*>("username_edit")->setText("  ");
                button(dialog, "保存")->click();
                // Checked inside the callback, while the dialog is still open after the refused
                // save.
                QVERIFY(dialog->isVisible());
            },
            &ran);
        button(&page, "新增子账号")->click();
        QVERIFY(ran);
        QCOMPARE(prompts.messages(), QStringList{"warning|提示|请输入用户名"});

        // Every action but adding needs a selected row.
        prompts.clear();
        // With no row selected, each of the three actions only warns.
        for (const char* action : {"编辑权限", "启用/禁用", "删除"}) button(&page, action)->click();
        QCOMPARE(prompts.messages(), QStringList(3, "warning|提示|请先选择一个子账号"));

        // Editing with an empty password keeps the hash and shows the stored list checked.
        const QString hash = stored("SELECT password FROM sys_user WHERE username='li'");
        select_row(page.table, "li");
        QStringList checked_before;
        ran = false;
        // Only "党员管理" stays checked, so the stored JSON array and the count in column 5 shrink to
        // one module.
        fill_sub_account_dialog(QString(), QString(), {"党员管理"}, &ran, &checked_before);
        button(&page, "编辑权限")->click();
        QVERIFY(ran);
        QCOMPARE(checked_before, (QStringList{"居民信息", "低保户"}));
        QCOMPARE(stored("SELECT password FROM sys_user WHERE username='li'"), hash);
        QCOMPARE(stored("SELECT enabled_modules FROM sys_user WHERE username='li'"),
                 QString("[\"党员管理\"]"));
        QCOMPARE(column_texts(page.table, 5), QStringList{"1"});

        // The row is selected again before each action that needs a selection.
        select_row(page.table, "li");
        button(&page, "启用/禁用")->click();
        QCOMPARE(column_texts(page.table, 3), QStringList{"禁用"});
        select_row(page.table, "li");
        prompts.clear();
        // The first delete is answered No and must keep the row; the second is answered Yes.
        prompts.answers = {QMessageBox::No, QMessageBox::Yes};
        button(&page, "删除")->click();
        QCOMPARE(page.table->rowCount(), 1);
        select_row(page.table, "li");
        button(&page, "删除")->click();
        QCOMPARE(prompts.shown.first().text, QString("确定删除子账号「li」？"));
        QCOMPARE(prompts.last().text, QString("子账号已删除"));
        QCOMPARE(page.table->rowCount(), 0);
        // Four log rows: the creation, the edit, the enable/disable and the confirmed delete. The
        // refused duplicate and the declined delete add none.
        QCOMPARE(stored("SELECT count(*) FROM sys_log WHERE op_type='子账号管理'"), QString("4"));
    }

    void damaged_list_and_online_state() {
        TestDataDir env;
        init_db();
        // A module list that is not JSON counts as 0 modules, and its edit dialog opens with
        // nothing checked.
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_user (username, password, role, enabled_modules, is_active) "
                 "VALUES ('li', 'x', 'sub_user', 'not json', 1), "
                 "('wu', 'x', 'sub_user', '[\"低保户\"]', 1)");
        SyncServer server;
        // Port 0 lets the system pick a free port. Only "wu" is touched, so it alone shows as
        // online, in green.
        QVERIFY(server.start("127.0.0.1", 0).ok);
        server.online_users().touch("wu", get_sync_stamp());
        SubAccountPage page;
        QCOMPARE(column_texts(page.table, 4), (QStringList{"○ 离线", "● 在线"}));
        QCOMPARE(page.table->item(1, 4)->foreground().color(), QColor("#67c23a"));
        QCOMPARE(column_texts(page.table, 5), (QStringList{"0", "1"}));
        // Once the server stops and the page is refreshed, no one is shown as online.
        server.stop();
        button(&page, "刷新")->click();
        QCOMPARE(column_texts(page.table, 4), (QStringList{"○ 离线", "○ 离线"}));

        select_row(page.table, "li");
        QStringList checked_before{"x"};
        bool ran = false;
        on_dialog<SubAccountDialog>(
            [&](SubAccountDialog* dialog) {
                checked_before = dialog->checked_modules();
                QCOMPARE(dialog->windowTitle(), QString("编辑子账号 - li"));
            },
            &ran);
        button(&page, "编辑权限")->click();
        QVERIFY(ran);
        QVERIFY(checked_before.isEmpty());
    }

    void module_settings_with_residents_only() {
        TestDataDir env;
        init_db();
        auto window = admin_window();
        auto* page = system_page<ModuleSettingsPage>(*window, "功能管理");
        QVERIFY(page);
        // One box for each registered module.
        QCOMPARE(page->boxes.size(), MODULES.size());
        ScriptedPrompts prompts;
        button(page, "全不选")->click();
        button(page, "保存设置")->click();
        // Saving with nothing checked is refused before anything is stored.
        QCOMPARE(prompts.messages(), QStringList{"warning|提示|至少需要保留一个功能模块"});
        for (QCheckBox* box : page->boxes) box->setChecked(box->text() == "居民信息");
        button(page, "保存设置")->click();
        QCOMPARE(prompts.last().title, QString("成功"));
        // With only 居民信息 enabled, the sidebar keeps 首页, 应用中心 and 系统管理, plus 居民管理 holding just that
        // module.
        QCOMPARE(top_keys(window->sidebar->menu_tree),
                 (QStringList{"首页", "应用中心", "居民管理", "系统管理"}));
        QTreeWidgetItem* residents = window->sidebar->find_item("居民管理");
        QCOMPARE(residents->childCount(), 1);
        QCOMPARE(Sidebar::item_key(residents->child(0)), QString("居民信息"));
        QCOMPARE(stored("SELECT op_desc FROM sys_log"),
                 QString("保存功能模块设置，启用1/41个模块"));

        // Restoring the defaults and saving enables every module again, which brings back 13
        // top-level entries.
        button(page, "恢复默认")->click();
        button(page, "保存设置")->click();
        QCOMPARE(get_enabled_modules().size(), MODULES.size());
        QCOMPARE(top_keys(window->sidebar->menu_tree).size(), 13);
    }

    void dictionary_renames_a_category_in_the_window() {
        TestDataDir env;
        init_db();
        auto window = admin_window();
        auto* page = system_page<DictionaryPage>(*window, "字典管理");
        QVERIFY(page);
        // The dictionary starts with 16 preset rows, with 居民信息 first.
        QCOMPARE(page->table->rowCount(), 16);
        QCOMPARE(page->table->item(0, 0)->text(), QString("居民信息"));

        ScriptedPrompts prompts;
        bool ran = false;
        // Adds a replacement text for 党建管理, which appends a 17th row.
        on_dialog<DictAddDialog>(
            [](DictAddDialog* dialog) {
                dialog->original_edit->setText("党建管理");
                dialog->custom_edit->setText("红色党建");
                button(dialog, "确定")->click();
            },
            &ran);
        button(page, "＋ 添加自定义文字")->click();
        QVERIFY(ran);
        QCOMPARE(page->table->rowCount(), 17);
        // Stored, but the sidebar changes only when saved.
        QVERIFY(window->sidebar->find_item("党建管理"));
        // A checked row without text changes nothing.
        page->enabled_box(0)->setChecked(true);
        button(page, "保存并生效")->click();
        QCOMPARE(prompts.last().text,
                 QString("字典配置已保存并生效！\n\n保存：2项\n启用：2项\n左侧菜单已自动刷新。"));
        // After saving, the category shows under its new text, with the icon that any unknown text
        // gets, and the old text is gone. The pages under it are still reached by their own names.
        QTreeWidgetItem* party = window->sidebar->find_item("红色党建");
        QVERIFY(party);
        QVERIFY(!window->sidebar->find_item("党建管理"));
        QCOMPARE(party->icon(0).pixmap(20).toImage(),
                 sidebar_icon("没有图标的文字").pixmap(20).toImage());
        QVERIFY(window->sidebar->find_item("居民管理"));
        window->switch_to_page_by_name("党员管理");
        QCOMPARE(window->top_bar->title->text(), QString("党员管理"));
        QCOMPARE(Sidebar::item_key(window->sidebar->menu_tree->currentItem()), QString("党员管理"));

        // Clearing and unchecking the stored row removes the replacement.
        const int last = page->table->rowCount() - 1;
        QCOMPARE(page->table->item(last, 0)->text(), QString("党建管理"));
        page->table->item(last, 1)->setText("");
        page->enabled_box(last)->setChecked(false);
        button(page, "保存并生效")->click();
        QVERIFY(window->sidebar->find_item("党建管理"));

        // Deleting asks first and brings a preset back empty.
        page->table->item(0, 1)->setText("村民信息");
        button(page, "保存并生效")->click();
        prompts.answers = {QMessageBox::Yes};
        // Confirmed by the queued Yes. The preset row stays in place with empty text and its box
        // unchecked.
        page->delete_row("居民信息");
        QCOMPARE(prompts.shown.last().text, QString("确定删除「居民信息」的字典配置吗？"));
        QCOMPARE(page->table->item(0, 0)->text(), QString("居民信息"));
        QVERIFY(page->table->item(0, 1)->text().isEmpty());
        QVERIFY(!page->enabled_box(0)->isChecked());
    }

    void system_name_and_logo_in_the_window() {
        TestDataDir env;
        // Gives the test its own program directory, which is where icons/app_icon.png is checked
        // below.
        PrivateProgramDir program;
        init_db();
        auto window = admin_window();
        auto* page = system_page<PlatformSettingsPage>(*window, "平台设置");
        QVERIFY(page);
        QCOMPARE(page->name_edit->text(), QString("禾邻通"));
        ScriptedPrompts prompts;
        // A name made only of spaces is refused, and the window title keeps the default name.
        page->name_edit->setText("   ");
        button(page, "保存名称")->click();
        QCOMPARE(prompts.messages(), QStringList{"warning|提示|名称不能为空"});
        QCOMPARE(window->windowTitle(), "禾邻通 V" + SYS_VERSION);

        page->name_edit->setText("幸福村");
        // Saving the name updates the window title and the sidebar title at once.
        button(page, "保存名称")->click();
        QCOMPARE(prompts.last().text, QString("系统名称已全局更新！"));
        QCOMPARE(window->windowTitle(), "幸福村 V" + SYS_VERSION);
        QCOMPARE(window->sidebar->findChild<QLabel*>("sidebarTitle")->text(), QString("幸福村"));
        button(page, "恢复默认")->click();
        QCOMPARE(prompts.last().text, QString("已恢复默认名称"));
        QCOMPARE(page->name_edit->text(), QString("禾邻通"));
        QCOMPARE(window->windowTitle(), "禾邻通 V" + SYS_VERSION);

        // A logo with a capital extension, chosen on the page "logo设置".
        auto* logo_page = system_page<LogoSettingsPage>(*window, "logo设置");
        QVERIFY(logo_page);
        QCOMPARE(logo_page->logo_card->preview->text(), QString("默认"));
        QImage red(64, 64, QImage::Format_ARGB32);
        red.fill(Qt::red);
        // The file is named Village.PNG to show that an upper-case extension is accepted.
        QVERIFY(red.save(env.root() + "/Village.PNG", "PNG"));
        prompts.file_answers << env.root() + "/Village.PNG";
        button(logo_page, "选择logo图片")->click();
        QCOMPARE(prompts.last().text, QString("logo设置成功！左上角和窗口图标已同步更新。"));
        // The setting holds a path relative to the program directory. The window icon and the
        // sidebar logo both show the red image.
        QCOMPARE(get_sys_config("app_icon_path"), ConfigValue("icons/app_icon.png"));
        QVERIFY(QFileInfo(program.path() + "/icons/app_icon.png").isFile());
        QVERIFY(!logo_page->logo_card->preview->pixmap().isNull());
        const QImage icon = window->windowIcon().pixmap(32).toImage();
        QCOMPARE(icon.pixelColor(16, 16), QColor(Qt::red));
        const QImage sidebar_logo =
            window->sidebar->findChild<QLabel*>("sidebarLogo")->pixmap().toImage();
        QCOMPARE(sidebar_logo.pixelColor(20, 20), QColor(Qt::red));

        // A text file named .png changes nothing.
        QFile text(env.root() + "/notes.png");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        prompts.file_answers << text.fileName();
        button(page, "选择logo图片")->click();
        QCOMPARE(prompts.last().text, QString("选择的文件不是有效的图片文件"));
        // The file's content decides, not its extension: the stored icon is still the red one.
        QCOMPARE(QImage(program.path() + "/icons/app_icon.png").pixelColor(1, 1), QColor(Qt::red));

        // Restoring the default clears the setting, and the window icon is no longer red.
        button(page, "恢复默认logo")->click();
        QCOMPARE(prompts.last().text, QString("已恢复默认logo图标"));
        QVERIFY(!get_sys_config("app_icon_path"));
        QCOMPARE(page->logo_card->preview->text(), QString("默认"));
        QVERIFY(window->windowIcon().pixmap(32).toImage().pixelColor(16, 16) != QColor(Qt::red));
    }

    void operation_log_page_shows_the_newest_rows() {
        TestDataDir env;
        init_db();
        // Inserts 250 log rows, "row 1" to "row 250", all with the same time, through a recursive
        // CTE.
        exec_sql(DB_NAME(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                 "INSERT INTO sys_log (op_time, op_user, op_type, op_desc, op_module, op_ip) "
                 "SELECT '2026-01-01 08:00:00', 'admin', '登录', 'row ' || i, '系统', "
                 "'127.0.0.1' FROM n");
        OperationLogPage page;
        // Only the newest 200 rows show: "row 250" at the top down to 250 - 200 + 1 = 51 at the
        // bottom.
        QCOMPARE(page.table->rowCount(), 200);
        QCOMPARE(page.table->item(0, 3)->text(), QString("row 250"));
        QCOMPARE(page.table->item(199, 3)->text(), QString("row 51"));
        QCOMPARE(page.table->item(0, 2)->text(), QString("登录"));
        QCOMPARE(page.table->item(0, 4)->text(), QString("系统"));
        QCOMPARE(page.table->item(0, 5)->text(), QString("127.0.0.1"));
        // Column 6 holds the source user, empty for rows written locally.
        QVERIFY(page.table->item(0, 6)->text().isEmpty());
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_log (op_time, op_user, op_type, op_desc, source_user) "
                 "VALUES ('2026-01-02 09:00:00', 'li', '新增', 'pushed', 'li')");
        // shown() does not reload the table. The pushed row appears only after 刷新, at the top with
        // its source user, and the table stays at 200 rows.
        page.shown();
        QCOMPARE(page.table->item(0, 3)->text(), QString("row 250"));
        button(&page, "刷新")->click();
        QCOMPARE(page.table->item(0, 3)->text(), QString("pushed"));
        QCOMPARE(page.table->item(0, 6)->text(), QString("li"));
        QCOMPARE(page.table->rowCount(), 200);
    }

    void custom_module_pages() {
        TestDataDir env;
        init_db();
        // Two custom modules: one with an icon and a description, one with neither.
        exec_sql(DB_NAME(),
                 "INSERT INTO custom_modules (name, identifier, icon, description, "
                 "sort_order) VALUES ('走访记录', 'visit', '🏠', '入户走访的记录', 1), "
                 "('会议纪要', 'meeting', '', '', 2)");
        auto window = admin_window();
        auto* visit = window->stack->custom_module_pages.value("走访记录");
        QVERIFY(visit);
        // The icon goes before the name in the title. An empty description leaves out its label,
        // and the page still shows a 📌 label.
        QCOMPARE(visit->findChild<QLabel*>("customModuleTitle")->text(), QString("🏠 走访记录"));
        QCOMPARE(visit->findChild<QLabel*>("customModuleDescription")->text(),
                 QString("入户走访的记录"));
        auto* meeting = window->stack->custom_module_pages.value("会议纪要");
        QCOMPARE(meeting->findChild<QLabel*>("customModuleTitle")->text(), QString("会议纪要"));
        QVERIFY(!meeting->findChild<QLabel*>("customModuleDescription"));
        QStringList texts;
        for (QLabel* label : meeting->findChildren<QLabel*>()) texts << label->text();
        QVERIFY(texts.contains("📌"));
    }

    // No name reaches an administrator's page from a sub-account's window.
    void sub_account_window_holds_no_administrator_page() {
        TestDataDir env;
        init_db();
        // A sub-account allowed only 低保户. The window gets the same attribute change as
        // admin_window.
        MainWin window("clerk", "sub_user", QVariant("[\"低保户\"]"), 7);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QWidget* before = window.stack->currentWidget();
        // Each administrator-only catalogue entry must be missing from the system pages. Switching
        // to its key or to any alias must leave the current page unchanged.
        for (const PageEntry& entry : page_catalogue()) {
            if (!entry.admin_only) continue;
            QVERIFY2(!window.stack->system_pages.contains(entry.key), qPrintable(entry.key));
            const QStringList names = QStringList(entry.aliases) << entry.key;
            for (const QString& name : names) {
                window.switch_to_page_by_name(name);
                QVERIFY2(window.stack->currentWidget() == before, name.toUtf8().constData());
            }
        }
        // The allowed module still opens its own page.
        window.switch_to_page_by_name("低保户");
        QCOMPARE(window.stack->currentWidget(), window.stack->module_pages.value("低保户"));
    }
};

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TstAdminPages)
#include "tst_admin_pages.moc"
