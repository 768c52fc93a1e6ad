// Saves pictures of the start-up windows for a visual check: run under xvfb-run with an output
// folder, e.g. `xvfb-run -a build/bench/ui_shots /tmp/shots`. Uses a throw-away data folder.
#include "core/schema.h"
#include "shell/accounts.h"
#include "shell/app_style.h"
#include "shell/change_account.h"
#include "shell/login_dialog.h"
#include "shell/main_win.h"
#include "shell/message_dialog.h"
#include "shell/splash_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
void save(QWidget* widget, const QString& dir, const QString& name) {
    widget->show();
    QTest::qWait(300);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    HltApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    app.setStyleSheet(FLAT_QSS());
    init_db();

    SplashWindow splash;
    splash.set_progress(QStringLiteral("正在初始化数据库..."), 30);
    save(&splash, out, QStringLiteral("splash"));
    splash.close();

    FirstAdminDialog first;
    save(&first, out, QStringLiteral("first_admin"));
    first.close();

    create_account(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("admin"));
    create_account(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("sub_user"),
                   QStringList{QStringLiteral("低保户"), QStringLiteral("党员管理")}, 1);
    {
        LoginDialog login;
        save(&login, out, QStringLiteral("login"));
        login.findChild<QCheckBox*>(QStringLiteral("remote_check"))->setChecked(true);
        save(&login, out, QStringLiteral("login_remote"));
    }
    {
        MainWin admin(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        admin.resize(1280, 800);
        admin.menu_tree->expandAll();
        save(&admin, out, QStringLiteral("main_admin"));
        admin.menu_tree->collapseAll();
        admin.switch_to_page_by_name(QStringLiteral("修改账号密码"));
        save(&admin, out, QStringLiteral("main_admin_account"));
        admin.setAttribute(Qt::WA_DeleteOnClose, false);
        admin.close();
    }
    {
        MainWin sub(QStringLiteral("clerk"), QStringLiteral("sub_user"),
                    QStringLiteral("[\"低保户\", \"党员管理\"]"), 2);
        sub.setAttribute(Qt::WA_DeleteOnClose, false);
        sub.resize(1280, 800);
        sub.menu_tree->expandAll();
        save(&sub, out, QStringLiteral("main_sub"));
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
        save(&change, out, QStringLiteral("change_password"));
    }
    return 0;
}
