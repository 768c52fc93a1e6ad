#include "shell/startup_sequence.h"

#include "accounts/login_service.h"
#include "core/console.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/startup.h"
#include "maintenance/app_backup_import.h"
#include "platform/font_warmup.h"
#include "platform/single_instance.h"
#include "shell/login_dialog.h"
#include "shell/main_win.h"
#include "shell/qt_translations.h"
#include "shell/splash_window.h"
#include "ui/app_style.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>
#include <vector>

namespace {
// The program folder before the application object exists.
QString program_folder(char** argv) {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists()) return self.canonicalPath();
    return QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
}

// Qt's Chinese texts are read on a worker thread while the splash comes up; the window thread
// installs them in their step.
std::future<Translators> load_translations_in_background() {
    QThread* window_thread = QThread::currentThread();
    return std::async(std::launch::async, [dirs = qt_translation_dirs(), window_thread] {
        return load_qt_translations(dirs, window_thread);
    });
}

void install_translations(QApplication& app, std::future<Translators>& pending) {
    try {
        install_qt_translations(app, pending.get());
    } catch (...) {
        // Without translations the program shows Qt's own English texts.
    }
}

// Brings the first copy's window forward when a later copy starts.
void bring_windows_forward() {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && !widget->windowTitle().isEmpty() &&
            widget->windowTitle().contains(QStringLiteral("禾邻通")) &&
            (widget->isVisible() || widget->isMinimized()))
            found << widget;
    if (found.isEmpty())
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<MainWin*>(widget) ||
                (widget->isVisible() && widget->isWindow() && qobject_cast<QDialog*>(widget))) {
                found << widget;
                break;
            }
    for (QWidget* widget : found) {
        if (widget->isMinimized()) widget->showNormal();
        widget->raise();
        widget->activateWindow();
    }
    helintong::_startup_log(QStringLiteral("收到新实例的激活请求，已激活 ") +
                            QString::number(found.size()) + QStringLiteral(" 个窗口"));
}
}  // namespace

MainWin* open_main_window(const LoginDialog& dialog) {
    helintong::_startup_log(QStringLiteral("用户 ") + dialog.username +
                            QStringLiteral(" 登录成功，开始创建主窗口"));
    auto* window =
        new MainWin(dialog.username, dialog.user_role, dialog.user_enabled_modules, dialog.user_id);
    helintong::_startup_log(QStringLiteral("主窗口创建完成"));
    QObject::connect(window, &MainWin::logout_requested, window, [window] {
        // Keep the application alive while no window is shown between the two sessions.
        QApplication::setQuitOnLastWindowClosed(false);
        window->close();
        QTimer::singleShot(0, [] {
            MainWin* next = login_and_show_main_window();
            QApplication::setQuitOnLastWindowClosed(true);
            if (!next) QApplication::quit();
        });
    });
    window->show();
    return window;
}

MainWin* login_and_show_main_window() {
    LoginDialog dialog;
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return open_main_window(dialog);
}

int run_application(int argc, char** argv) {
    mark_startup_begin();
    std::future<void> fonts_ready = start_font_warmup();
    QDir::setCurrent(program_folder(argv));
    helintong::_startup_log(QStringLiteral("工作目录切换完成"));

    // The lock and the local socket need no application object: a later copy hands over and
    // leaves before creating one.
    SingleInstance instance;
    switch (instance.acquire()) {
        case SingleInstance::Outcome::Secondary:
            helintong::_startup_log(QStringLiteral("检测到已有实例，已激活并退出"));
            return 0;
        case SingleInstance::Outcome::Failed:
            console_print(QStringLiteral("单实例检测失败: ") + instance.error_text());
            break;
        case SingleInstance::Outcome::Primary:
            break;
    }
    helintong::_startup_log(QStringLiteral("单实例检测完成"));

    // From here this copy owns the database: it is prepared on a worker thread while the
    // application, the splash, the translations and the style sheet are set up; step 8 waits
    // for it. Nothing else touches the database meanwhile. The same worker then reads what the
    // login dialog shows, on one connection. Images are decoded only once the application
    // object exists: the image reader looks up its plugins in the application's library paths,
    // which the application's constructor is still setting up.
    std::promise<void> application_made;
    std::future<LoginDialogData> database_ready =
        std::async(std::launch::async, [application = application_made.get_future()] {
            init_db();
            LoginDialogData data = read_login_settings();
            application.wait();
            decode_login_images(data);
            return data;
        });

    HltApplication app(argc, argv, std::move(fonts_ready));
    application_made.set_value();
    helintong::_startup_log(QStringLiteral("QApplication创建完成"));
    std::future<QImage> splash_logo = std::async(std::launch::async, &SplashWindow::read_logo);
    QObject::connect(&instance, &SingleInstance::activation_requested, &app, bring_windows_forward);
    instance.watch_handovers();

    install_crash_hook();
    std::future<Translators> translations = load_translations_in_background();
    try {
        SplashWindow splash(splash_logo.get());
        splash.show();
        app.use_program_font();
        splash.set_progress(QStringLiteral("正在初始化..."), 5);
        helintong::_startup_log(QStringLiteral("启动画面显示"));

        install_translations(app, translations);
        splash.set_progress(QStringLiteral("正在加载界面样式..."), 15);
        helintong::_startup_log(QStringLiteral("Qt翻译器安装完成"));

        app.setStyleSheet(FLAT_QSS());
        splash.set_progress(QStringLiteral("正在初始化数据库..."), 30);
        helintong::_startup_log(QStringLiteral("样式表加载完成"));

        const LoginDialogData login_data = database_ready.get();
        use_system_name(login_data.sys_name);
        splash.set_progress(QStringLiteral("数据库初始化完成"), 50);
        helintong::_startup_log(QStringLiteral("数据库初始化完成"));

        start_startup_info_thread();
        splash.set_progress(QStringLiteral("正在加载登录界面..."), 65);
        helintong::_startup_log(QStringLiteral("后台启动信息日志线程已启动"));

        LoginDialog dialog(login_data);
        splash.set_progress(QStringLiteral("初始化完成"), 100);
        helintong::_startup_log(QStringLiteral("登录对话框创建完成，关闭启动画面"));
        splash.close();
        // An import that a crash cut short is said once, with the way back.
        const QString interrupted = interrupted_import_notice();
        if (!interrupted.isEmpty()) {
            prompts().warning(nullptr, QStringLiteral("导入未完成"), interrupted);
            clear_interrupted_import();
        }

        // Marks the moment the login form is on screen (start-up time measurements).
        QTimer::singleShot(0, &dialog,
                           [] { helintong::_startup_log(QStringLiteral("登录对话框已显示")); });
        if (dialog.exec() != QDialog::Accepted) {
            helintong::_startup_log(QStringLiteral("用户取消登录，退出"));
            return 0;
        }
        open_main_window(dialog);
        helintong::_startup_log(QStringLiteral("主窗口显示，启动完成"));
        return app.exec();
    } catch (...) {
        log_current_exception();
        if (database_ready.valid()) database_ready.wait();
        return 1;
    }
}
