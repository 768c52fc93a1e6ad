/*
 * Builds and runs the main window. The constructor sets up the session, the current user, the
 * dictionary cache and the system name, sizes the window, and builds the sidebar, the top bar and
 * the page host. It then centres the window and writes the step timings to a log file. Pages are
 * looked up by name through PageHost: module pages are created ahead for every visible module and
 * otherwise on first use, and catalogue pages marked OnFirstClick on their first menu click.
 * visible_modules decides which module pages may exist, and the menu, switch and search methods
 * all work on the page host's current widget.
 */
#include "shell/main_win.h"

#include "core/config_store.h"
#include "core/current_user.h"
#include "core/session.h"
#include "core/enabled_modules.h"
#include "core/logo.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "core/page_catalogue.h"
#include "core/paths.h"
#include "core/version.h"
#include "accounts/change_account.h"
#include "dashboard/home_page.h"
#include "core/display_dictionary.h"
#include "shell/page_host.h"
#include "ui/prompts.h"
#include "shell/sidebar.h"
#include "shell/top_bar.h"
#include "shell/window_context.h"
#include "ui/app_style.h"
#include "ui/page.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The key under which the account page sits in system_pages; it is used both to connect
// account_changed and to pass the page the new user name.
const QString ACCOUNT_PAGE = QStringLiteral("修改账号密码");
}

MainWin::MainWin(const QString& username, const QString& role, const QVariant& enabled_modules,
                 qint64 id, QWidget* parent)
    : QMainWindow(parent), m_context(std::make_unique<WindowContext>(*this)) {
    // Each log_step entry is stamped with the milliseconds since this start.
    m_clock.start();
    setObjectName(QStringLiteral("mainWin"));
    // The window deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    session = make_session(username, role, enabled_modules, id);
    CURRENT_USER.set(username);
    log_step(QStringLiteral("会话数据设置完成"));

    dict_cache = load_dict_cache();
    log_step(QStringLiteral("字典缓存加载完成"));

    // get_config may return no value, which becomes an empty string; a name that is empty or only
    // spaces also falls back to the default.
    sys_name = get_config(QStringLiteral("sys_name"), QStringLiteral("禾邻通")).value_or(QString());
    if (sys_name.trimmed().isEmpty()) sys_name = QStringLiteral("禾邻通");
    setWindowTitle(sys_name + QStringLiteral(" V") + SYS_VERSION);

    const QScreen* screen = QApplication::primaryScreen();
    setMinimumSize(1024, 680);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // 80% of the available area, never below the minimum size: an area of 1920 x 1040 gives
        // 1536 x 832, while 1200 x 800 gives 1024 x 680.
        resize(qMax(1024, int(area.width() * 0.8)), qMax(680, int(area.height() * 0.8)));
    } else {
        // Without a primary screen a fixed size is used, and the window is not centred below.
        resize(1360, 860);
    }
    log_step(QStringLiteral("窗口尺寸设置完成"));

    build_ui();
    log_step(QStringLiteral("界面构建完成"));
    apply_window_icon();
    log_step(QStringLiteral("图标加载完成"));
    build_edges();
    log_step(QStringLiteral("托盘与提醒设置完成"));

    if (screen) {
        const QRect area = screen->availableGeometry();
        // Centred in the available area, but never left of or above it: with an area starting at 0
        // and 1000 wide, a 1024-wide window gives (1000 - 1024) / 2 = -12, which is raised to 0.
        const int x = qMax(area.left(), area.left() + (area.width() - width()) / 2);
        const int y = qMax(area.top(), area.top() + (area.height() - height()) / 2);
        move(x, y);
    }
    log_step(QStringLiteral("窗口居中完成"));
    // Written after the last step, so the file holds the whole start-up sequence.
    write_login_log();
    // A sub-account links up with its stored master once the window is up.
    if (!session.is_admin())
        QTimer::singleShot(1000, this, [this] { m_context->auto_connect_master(); });
}

// The pages (children of the window) go before the context they point to.
MainWin::~MainWin() {
    // takeCentralWidget detaches the central widget so it is deleted now, while m_context still
    // exists; QMainWindow's own destructor, which would otherwise delete it, runs only after the
    // members are destroyed.
    delete takeCentralWidget();
}

AppContext& MainWin::context() {
    return *m_context;
}

void MainWin::log_step(const QString& step) {
    // Entries look like "[120ms] step" and stay in memory until write_login_log.
    m_login_log << QStringLiteral("[%1ms] %2").arg(m_clock.elapsed()).arg(step);
}

void MainWin::write_login_log() {
    QFile file(DB_DIR() + QStringLiteral("/login_log.txt"));
    // Each start replaces the previous file; if the file cannot be opened, the timings are dropped
    // without notice.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write((QStringLiteral("=== 登录耗时日志 ===\n") + m_login_log.join(QLatin1Char('\n')) +
                QLatin1Char('\n'))
                   .toUtf8());
}

// A module is listed only if it is both enabled for the program and in the session's modules; the
// result follows MODULES order, not the order of either list.
QStringList MainWin::visible_modules() const {
    const QStringList enabled = get_enabled_modules();
    QStringList out;
    for (const ModuleEntry& module : MODULES)
        if (enabled.contains(module.name) && session.modules.contains(module.name))
            out << module.name;
    return out;
}

void MainWin::build_ui() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The sidebar sits on the left, and a right column holds the top bar above the page host,
    // which takes all the remaining space (stretch 1).
    sidebar = new Sidebar(sys_name, central);
    row->addWidget(sidebar);

    auto* right = new QWidget(central);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    top_bar = new TopBar(session.user, session.is_admin(), right);
    connect(top_bar, &TopBar::toggle_sidebar_clicked, sidebar, &Sidebar::toggle);
    connect(top_bar, &TopBar::logout_clicked, this, &MainWin::logout);
    connect(top_bar, &TopBar::export_clicked, this, &MainWin::quick_export);
    connect(top_bar, &TopBar::sync_clicked, this, &MainWin::quick_sync);
    connect(top_bar, &TopBar::server_switch_toggled, this, &MainWin::on_server_switch);
    connect(top_bar, &TopBar::bell_clicked, this, &MainWin::goto_data_audit);
    column->addWidget(top_bar);
    stack = new PageHost(*m_context, right);
    column->addWidget(stack, 1);
    row->addWidget(right, 1);
    setCentralWidget(central);

    // Pages are created once the page host is in place, and the menu click is connected after
    // create_pages has built the tree.
    create_pages();
    connect(sidebar->menu_tree, &QTreeWidget::itemClicked, this, &MainWin::on_menu_clicked);
    // The stored collapsed state is applied 100 ms later; only the value "1" collapses the
    // sidebar, and any other value leaves it as built.
    QTimer::singleShot(100, this, [this] {
        const bool stored = get_config(QStringLiteral("sidebar_collapsed"), QStringLiteral("0")) ==
                            QStringLiteral("1");
        if (stored) sidebar->set_collapsed(true, false);
    });
}

void MainWin::create_pages() {
    // The menu is built from the dictionary cache and the visible modules before any page exists.
    sidebar->rebuild(dict_cache, session.is_admin(), visible_modules());
    log_step(QStringLiteral("菜单构建完成"));

    stack->create_home_page(sys_name);
    stack->create_custom_module_pages();
    // A page is created up front for each visible module; a visible module that still has no page
    // is created on first use by on_menu_clicked or switch_to_page_by_name.
    for (const QString& name : visible_modules()) stack->ensure_module_page(name);
    log_step(QStringLiteral("业务页面创建完成（") + QString::number(stack->module_pages.size()) +
             QStringLiteral("个）"));

    stack->create_catalogue_pages();
    // If the page is missing or of another type, qobject_cast yields null and the connection is
    // skipped.
    if (auto* account = qobject_cast<ChangeAccountPage*>(stack->system_pages.value(ACCOUNT_PAGE)))
        connect(account, &ChangeAccountPage::account_changed, this, &MainWin::set_current_user);
    if (auto* home = qobject_cast<HomePage*>(stack->home_page))
        home->follow_settings(stack->system_pages.value(QStringLiteral("首页设置")));
    log_step(QStringLiteral("系统页面创建完成"));
}

void MainWin::apply_window_icon() {
    // Tries the configured logo path first and then the built-in default logo; the sidebar gets
    // the same pixmap as the window.
    const QString path = main_window_logo_path();
    QPixmap pixmap;
    if (!path.isEmpty()) pixmap.load(path);
    if (pixmap.isNull()) pixmap.load(QStringLiteral(":/default_logo.png"));
    if (pixmap.isNull()) return;  // keep whatever icon the window had
    setWindowIcon(QIcon(pixmap));
    sidebar->set_logo(pixmap);
}

void MainWin::rebuild_menu() {
    // Reloads the dictionary cache first, so the rebuilt menu uses the current entries.
    dict_cache = load_dict_cache();
    sidebar->rebuild(dict_cache, session.is_admin(), visible_modules());
}

void MainWin::switch_to_page(int index) {
    // An index outside the host's pages is ignored.
    if (index < 0 || index >= stack->count()) return;
    QWidget* page = stack->widget(index);
    stack->setCurrentIndex(index);
    const QString name = stack->name_of(page);
    const PageEntry* entry = page_entry_by_key(name);
    // Title and subtitle come from the page's catalogue entry when it has them, and otherwise from
    // the page name and DEFAULT_SUBTITLE.
    const QString title = entry && !entry->shown_title.isEmpty() ? entry->shown_title : name;
    const QString subtitle =
        entry && !entry->shown_subtitle.isEmpty() ? entry->shown_subtitle : DEFAULT_SUBTITLE;
    top_bar->set_titles(title, subtitle);
    // shown is called after the page has become current, and only for Page widgets.
    if (auto* shown = dynamic_cast<Page*>(page)) shown->shown();
}

void MainWin::on_menu_clicked(QTreeWidgetItem* item, int) {
    if (!item) return;
    // A parent item only expands or collapses; only leaf items change the page.
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    const QString key = Sidebar::item_key(item);
    if (!stack->module_pages.contains(key) && visible_modules().contains(key))
        stack->ensure_module_page(key);
    const PageEntry* entry = page_entry_by_key(key);
    // Pages marked OnFirstClick are created here; if creation fails, the error is shown with the
    // key and the current page stays as it was.
    if (entry && entry->creation == PageCreation::OnFirstClick) {
        try {
            stack->ensure_catalogue_page(key);
        } catch (const std::exception& e) {
            prompts().critical(this, QStringLiteral("页面加载失败"),
                               key + QStringLiteral("页面创建失败：\n") +
                                   QString::fromUtf8(e.what()) +
                                   QStringLiteral("\n\n请查看控制台日志获取详细信息。"));
            return;
        }
    }
    QWidget* page = stack->page_for_name(key);
    // If there is no page, or it is not in the host, the view stays unchanged.
    if (!page || stack->indexOf(page) < 0) return;
    stack->setCurrentWidget(page);
    // Here the title is always the menu key, and the subtitle is the entry's click subtitle or
    // DEFAULT_SUBTITLE.
    top_bar->set_titles(
        key, entry && !entry->click_subtitle.isEmpty() ? entry->click_subtitle : DEFAULT_SUBTITLE);
}

void MainWin::switch_to_page_by_name(const QString& name) {
    QWidget* page = stack->page_for_name(name);
    // A visible module without a page yet gets one here; an unknown or hidden name does nothing.
    if (!page && visible_modules().contains(name)) page = stack->ensure_module_page(name);
    if (!page) return;
    const int index = stack->indexOf(page);
    if (index < 0) return;
    switch_to_page(index);
    // The sidebar selection moves to match, so the menu and the page stay in step.
    sidebar->select_name(name);
}

void MainWin::_search_in_current_page(const QString& keyword) {
    QWidget* current = stack->currentWidget();
    if (!current) return;
    if (auto* page = dynamic_cast<Page*>(current)) {
        // A Page handles the keyword itself.
        page->search(keyword);
        return;
    }
    // A widget that is not a Page: its first visible line edit gets the keyword and a Return.
    for (QLineEdit* edit : current->findChildren<QLineEdit*>()) {
        if (!edit->isVisible()) continue;
        edit->setText(keyword);
        // Only a KeyPress is sent, and only to the first visible edit in findChildren order;
        // hidden edits are skipped.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        return;
    }
}

void MainWin::set_current_user(const QString& name) {
    // The new name goes to the session, the process-wide current user, the top bar and, if
    // present, the account page.
    session.user = name;
    CURRENT_USER.set(name);
    top_bar->set_user(name);
    if (auto* account = qobject_cast<ChangeAccountPage*>(stack->system_pages.value(ACCOUNT_PAGE)))
        account->set_current_user(name);
}

void MainWin::apply_system_name(const QString& name) {
    sys_name = name;
    setWindowTitle(sys_name + QStringLiteral(" V") + SYS_VERSION);
    sidebar->set_title(sys_name);
    // use_system_name is given the new name as well; the home page then takes it and is refreshed.
    use_system_name(sys_name);
    if (auto* home = qobject_cast<HomePage*>(stack->home_page)) home->set_sys_name(sys_name);
    refresh_home_page();
}

void MainWin::refresh_home_page() {
    if (auto* home = dynamic_cast<Page*>(stack->home_page)) home->refresh();
}

void MainWin::logout() {
    // Nothing happens unless the user confirms.
    if (!prompts().question(
            this, QStringLiteral("确认退出"),
            QStringLiteral("确定要退出当前账号并重新登录吗？\n\n未同步的数据可能会丢失。")))
        return;
    // After confirmation, background sync is stopped before the logout is logged and the window
    // prepares to close; logout_requested is emitted last.
    stop_background_sync();
    add_log(session.user, QStringLiteral("系统"), QStringLiteral("退出登录"));
    prepare_final_close();
    emit logout_requested();
}
