// Saves pictures of the start-up windows for a visual check: run under xvfb-run with an output
// folder, e.g. `xvfb-run -a build/bench/ui_shots /tmp/shots`. Uses a throw-away data folder.
#include "accounts/accounts.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "records/generic_add_dialog.h"
#include "records/generic_table_page.h"
#include "records/header_settings_dialog.h"
#include "records/record_detail.h"
#include "records/register_table_model.h"
#include "ui/app_style.h"
#include "accounts/change_account.h"
#include "shell/login_dialog.h"
#include "shell/main_win.h"
#include "ui/message_dialog.h"
#include "shell/sidebar.h"
#include "shell/splash_window.h"

#include "shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// A register page with data, its editor, its column dialog and its detail.
void register_shots(const QString& out) {
    // A current user must be set before the register pages and dialogs below are built.
    CURRENT_USER.set(QStringLiteral("admin"));
    db_execute(
        QStringLiteral("INSERT INTO village_groups (id, group_name) VALUES (1, '第一组'), "
                       "(2, '第二组')"));
    const char* names[] = {"张建国", "李秀英", "王志强", "刘桂兰", "陈明",   "杨丽华",
                           "赵德胜", "黄小燕", "周永福", "吴春梅", "徐海涛", "孙玉兰"};
    // Twelve rows with varied fields. The level is A类 when i % 3 is 0, otherwise B类. Supporters
    // JSON is filled only for odd i. For i = 0 the ID is 41042319 + 60 + 01 + 031200, which is 18
    // characters.
    for (int i = 0; i < 12; ++i) {
        db_execute(QStringLiteral("INSERT INTO low_income (name, idcard, address, level, amount, "
                                  "person_count, phone, approve_date, cert_no, supporters) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromUtf8(names[i]),
                    QStringLiteral("41042319%1%2%3")
                        .arg(60 + i)
                        .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                        .arg(QStringLiteral("0312%1").arg(i, 2, 10, QLatin1Char('0'))),
                    QStringLiteral("东街%1号").arg(10 + i * 3),
                    i % 3 ? QStringLiteral("B类") : QStringLiteral("A类"), QStringLiteral("650"),
                    QString::number(1 + i % 4), QStringLiteral("1380000%1").arg(1000 + i),
                    QStringLiteral("2024-05-01"), QStringLiteral("DB2024%1").arg(100 + i),
                    i % 2 ? QStringLiteral(
                                "[{\"name\": \"张小军\", \"idcard\": \"\", \"relation\": \"儿子\"},"
                                " {\"name\": \"李芳\", \"idcard\": \"\", \"relation\": \"女儿\"}]")
                          : QString()});
    }
    const ModuleEntry* module = find_module(QStringLiteral("低保户"));
    GenericTablePage page(module->name, module->columns, module->table);
    page.resize(1280, 720);
    // Row 1 is selected, then row 3 is added with Select | Rows, so the picture shows two
    // highlighted rows.
    page.table->selectRow(1);
    page.table->selectionModel()->select(page.model->index(3, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    save_shot(&page, out, QStringLiteral("register_page"));
    {
        // party_member has no rows here, so this page shows the empty state.
        const ModuleEntry* empty = find_module(QStringLiteral("党员管理"));
        GenericTablePage empty_page(empty->name, empty->columns, empty->table);
        empty_page.resize(1280, 720);
        save_shot(&empty_page, out, QStringLiteral("register_page_empty"));
    }
    {
        // The editor is opened on the values loaded for 2, and the same 2 is passed to it.
        EditValues values = load_edit_values(module->table, page.columns, 2);
        GenericAddDialog editor(page.columns, module->table, 2, values.edit_data);
        save_shot(&editor, out, QStringLiteral("register_editor"));
    }
    {
        HeaderSettingsDialog columns(load_header_entries(QStringLiteral("admin"), module->table,
                                                         module->columns, page.columns),
                                     module->name, nullptr, module->table);
        // Adding a typed column before the shot shows the dialog with a new entry.
        columns.new_column_edit->setText(QStringLiteral("备注2"));
        columns.add_column();
        save_shot(&columns, out, QStringLiteral("register_columns"));
    }
    {
        MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        // The window lives on the stack, so it must not delete itself when closed.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(1440, 860);
        window.switch_to_page_by_name(QStringLiteral("低保户"));
        save_shot(&window, out, QStringLiteral("main_register"));
    }
    {
        DetailValues values = load_detail_values(module->table, page.columns, 3);
        PageDetailDialog detail(module->name, values.detail_data);
        save_shot(&detail, out, QStringLiteral("register_detail"));
    }
}

// Runs without Qt translations, unlike the other picture programs.
int main(int argc, char** argv) {
    ShotsSession session(argc, argv);
    const QString& out = session.out;
    init_db();

    SplashWindow splash;
    splash.set_progress(QStringLiteral("正在初始化数据库..."), 30);
    save_shot(&splash, out, QStringLiteral("splash"));
    splash.close();

    // The first-administrator dialog is pictured while no account exists yet.
    FirstAdminDialog first;
    save_shot(&first, out, QStringLiteral("first_admin"));
    first.close();

    // The clerk sub-account is given two modules and parent 1, to match the sub-user window below.
    create_account(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("admin"));
    create_account(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("sub_user"),
                   QStringList{QStringLiteral("低保户"), QStringLiteral("党员管理")}, 1);
    {
        LoginDialog login;
        save_shot(&login, out, QStringLiteral("login"));
        // Ticking the remote option gives a second picture of the same dialog.
        login.findChild<QCheckBox*>(QStringLiteral("remote_check"))->setChecked(true);
        save_shot(&login, out, QStringLiteral("login_remote"));
    }
    {
        MainWin admin(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        admin.resize(1280, 800);
        admin.sidebar->menu_tree->expandAll();
        save_shot(&admin, out, QStringLiteral("main_admin"));
        admin.sidebar->menu_tree->collapseAll();
        admin.switch_to_page_by_name(QStringLiteral("修改账号密码"));
        save_shot(&admin, out, QStringLiteral("main_admin_account"));
        // The attribute is turned off before close(), so closing does not delete a stack object.
        admin.setAttribute(Qt::WA_DeleteOnClose, false);
        admin.close();
    }
    {
        MainWin sub(QStringLiteral("clerk"), QStringLiteral("sub_user"),
                    QStringLiteral("[\"低保户\", \"党员管理\"]"), 2);
        sub.setAttribute(Qt::WA_DeleteOnClose, false);
        sub.resize(1280, 800);
        sub.sidebar->menu_tree->expandAll();
        save_shot(&sub, out, QStringLiteral("main_sub"));
    }
    // Modal dialogs: pictured from inside their own event loop, then closed.
    auto grab_modal = [&](const QString& name) {
        QTimer::singleShot(300, [out, name] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialog->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
                dialog->close();
            }
        });
    };
    grab_modal(QStringLiteral("message_warning"));
    show_message_dialog(nullptr, QStringLiteral("登录失败"),
                        QStringLiteral("用户名不存在\n子账号远程登录请勾选「局域网同步登录」"),
                        QStringLiteral("warning"));
    grab_modal(QStringLiteral("message_error"));
    show_message_dialog(
        nullptr, QStringLiteral("连接失败"),
        QStringLiteral("无法连接主账号 192.168.1.100:8888\n\n请检查：\n"
                       "1. 主账号电脑是否已启动同步服务\n2. 两台电脑是否在同一局域网\n"
                       "3. IP和端口是否正确\n4. 主账号电脑防火墙是否放行\n\n"
                       "错误：Could not establish connection"),
        QStringLiteral("error"));
    {
        ChangePasswordDialog change(QStringLiteral("admin"));
        save_shot(&change, out, QStringLiteral("change_password"));
    }
    // The register pictures come last, after both accounts exist.
    register_shots(out);
    return 0;
}
