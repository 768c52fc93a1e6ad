#include "shell/main_win.h"

#include "core/config_store.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/enabled_modules.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "core/paths.h"
#include "core/version.h"
#include "residents/resident_detail_dialog.h"
#include "shell/display_dictionary.h"
#include "shell/page_factory.h"
#include "shell/prompts.h"
#include "shell/sidebar_menu.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int SIDEBAR_WIDTH = 220;
constexpr int KEY_ROLE = Qt::UserRole;
const QString HOME = QStringLiteral("首页");
const QString APP_CENTER = QStringLiteral("应用中心");
const QString SYSTEM = QStringLiteral("系统管理");

const QStringList APP_CENTER_ENTRIES = {QStringLiteral("办公文件夹"), QStringLiteral("开具证明"),
                                        QStringLiteral("自定义表单"), QStringLiteral("知禾智库")};
// 系统管理 for the administrator: middle items and their entries.
const QList<QPair<QString, QStringList>> ADMIN_SYSTEM_GROUPS = {
    {QStringLiteral("系统设置"),
     {QStringLiteral("平台设置"), QStringLiteral("首页设置"), QStringLiteral("功能管理"),
      QStringLiteral("字典管理"), QStringLiteral("标签管理")}},
    {QStringLiteral("账号设置"),
     {QStringLiteral("修改账号密码"), QStringLiteral("子账号管理"), QStringLiteral("数据同步"),
      QStringLiteral("数据备份恢复")}},
    {QStringLiteral("关于软件"), {QStringLiteral("操作日志"), QStringLiteral("关于软件")}},
};
const QStringList SUB_USER_SYSTEM_ENTRIES = {QStringLiteral("数据同步"),
                                             QStringLiteral("关于软件")};
// System pages in creation order; a page may be registered under a second name.
const QStringList SYSTEM_PAGE_ORDER = {
    QStringLiteral("子账号管理"),   QStringLiteral("数据审核"),     QStringLiteral("平台设置"),
    QStringLiteral("修改账号密码"), QStringLiteral("logo设置"),     QStringLiteral("功能管理"),
    QStringLiteral("首页设置"),     QStringLiteral("数据同步"),     QStringLiteral("办公文件夹"),
    QStringLiteral("开具证明"),     QStringLiteral("数据备份恢复"), QStringLiteral("操作日志"),
    QStringLiteral("关于软件"),     QStringLiteral("字典管理"),     QStringLiteral("标签管理"),
    QStringLiteral("自定义表单")};
const QMap<QString, QString> SECOND_PAGE_NAMES = {
    {QStringLiteral("平台设置"), QStringLiteral("系统名称自定义")},
    {QStringLiteral("操作日志"), QStringLiteral("操作日志查询")}};

// Subtitles after a sidebar click.
const QMap<QString, QString> CLICK_SUBTITLES = {
    {QStringLiteral("办公文件夹"), QStringLiteral("办公目录管理与文件检索")},
    {QStringLiteral("开具证明"), QStringLiteral("证明模板管理与开具记录")},
    {QStringLiteral("首页设置"), QStringLiteral("自定义看板数据与快捷入口")},
    {QStringLiteral("数据备份恢复"), QStringLiteral("数据库备份与恢复")},
    {QStringLiteral("关于软件"), QStringLiteral("软件信息与更新日志")},
    {QStringLiteral("数据同步"), QStringLiteral("局域网多终端数据同步")},
    {QStringLiteral("字典管理"), QStringLiteral("自定义系统显示文字")},
    {QStringLiteral("标签管理"), QStringLiteral("各业务模块人员标签自动统计与查看")},
    {QStringLiteral("自定义表单"), QStringLiteral("自建表单、灵活配置字段类型、填写与管理数据")},
    {QStringLiteral("子账号管理"), QStringLiteral("子账号创建与权限管理")},
    {QStringLiteral("数据审核"), QStringLiteral("数据变更审核与确认")},
    {QStringLiteral("平台设置"), QStringLiteral("系统名称与平台信息设置")},
    {QStringLiteral("修改账号密码"), QStringLiteral("修改当前账号登录密码")},
    {QStringLiteral("logo设置"), QStringLiteral("系统Logo图标设置")},
    {QStringLiteral("功能管理"), QStringLiteral("模块功能启用与禁用")},
    {QStringLiteral("操作日志"), QStringLiteral("系统操作日志查询")},
};

// Subtitles (and refresh hooks) when a page is shown through switch_to_page.
struct ShowRule {
    QString subtitle;
    const char* refresh;  // slot or Q_INVOKABLE method of the page, may be null
};
const QMap<QString, ShowRule>& show_rules() {
    static const QMap<QString, ShowRule> rules = {
        {QStringLiteral("办公文件夹"),
         {QStringLiteral("办公目录管理与文件检索"), "refresh_folder_status"}},
        {QStringLiteral("开具证明"),
         {QStringLiteral("证明模板管理与开具"), "refresh_template_list"}},
        {QStringLiteral("首页设置"), {QStringLiteral("自定义看板数据与快捷入口"), nullptr}},
        {QStringLiteral("数据备份恢复"), {QStringLiteral("数据库备份与恢复"), nullptr}},
        {QStringLiteral("关于软件"), {QStringLiteral("软件信息与更新日志"), nullptr}},
        {QStringLiteral("数据同步"), {QStringLiteral("局域网多终端数据同步"), nullptr}},
        {QStringLiteral("字典管理"), {QStringLiteral("自定义系统显示文字"), nullptr}},
        {QStringLiteral("标签管理"), {QStringLiteral("各业务模块人员标签自动统计与查看"), nullptr}},
        {QStringLiteral("自定义表单"), {QStringLiteral("自建表单与数据管理"), "refresh"}},
        {QStringLiteral("村组管理"), {QStringLiteral("村民组/居民组管理"), "refresh"}},
    };
    return rules;
}

// Calls a no-argument method of a page when it has one.
void invoke_if_present(QObject* object, const char* method) {
    if (!object || !method) return;
    const QMetaObject* meta = object->metaObject();
    if (meta->indexOfMethod(
            QMetaObject::normalizedSignature((QByteArray(method) + "()").constData())) < 0)
        return;
    QMetaObject::invokeMethod(object, method, Qt::DirectConnection);
}

// The top item under which a system or application-centre name sits in the sidebar.
QString top_of_fixed_name(const QString& name) {
    if (name == HOME) return HOME;
    if (name == QStringLiteral("办公文件夹") || name == QStringLiteral("开具证明"))
        return APP_CENTER;
    for (const auto& group : ADMIN_SYSTEM_GROUPS)
        if (group.second.contains(name)) return SYSTEM;
    return QString();
}
}  // namespace

QString main_window_logo_path() {
    const QString app_dir = get_app_dir();
    const ConfigValue configured = get_sys_config(QStringLiteral("app_icon_path"));
    if (configured && !configured->isEmpty()) {
        const QString path = resolve_app_file(*configured);
        if (QFileInfo(path).isFile()) return path;
    }
    for (const QString& dir : {app_dir, get_resource_dir()})
        for (const char* name : {"zhihe_logo.png", "default_logo.png"}) {
            const QString path = dir + QLatin1Char('/') + QLatin1String(name);
            if (QFileInfo(path).isFile()) return path;
        }
    return QString();
}

const QMap<QString, QString>& MainWin::PAGE_ALIASES() {
    static const QMap<QString, QString> aliases = {
        {QStringLiteral("平台设置"), QStringLiteral("系统名称自定义")},
        {QStringLiteral("功能设置"), QStringLiteral("功能管理")},
        {QStringLiteral("操作日志"), QStringLiteral("操作日志查询")}};
    return aliases;
}

MainWin::MainWin(const QString& username, const QString& role, const QVariant& enabled_modules,
                 qint64 id, QWidget* parent)
    : QMainWindow(parent), current_user(username), user_role(role), user_id(id) {
    m_clock.start();
    install_master_services(this);
    install_page_hooks();
    setObjectName(QStringLiteral("mainWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    is_admin = role == QStringLiteral("admin");
    CURRENT_USER.set(username);
    // A sub-account sees exactly its stored list. A missing or unreadable list grants no
    // register at all rather than every register.
    if (role == QStringLiteral("sub_user")) {
        const auto parsed =
            enabled_modules.isNull() ? std::nullopt : json_loads_list(enabled_modules.toString());
        if (parsed) {
            user_modules = normalize_module_list(*parsed);
        } else {
            console_print(QStringLiteral("[主窗口] 子账号模块列表无法读取，不显示任何业务模块"));
        }
    } else {
        user_modules = module_names();
    }
    for (const ModuleEntry& module : MODULES) module_data.insert(module.name, &module);
    log_step(QStringLiteral("会话数据设置完成"));

    dict_cache = load_dict_cache();
    log_step(QStringLiteral("字典缓存加载完成"));

    sys_name = get_config(QStringLiteral("sys_name"), QStringLiteral("禾邻通")).value_or(QString());
    if (sys_name.trimmed().isEmpty()) sys_name = QStringLiteral("禾邻通");
    setWindowTitle(sys_name + QStringLiteral(" V") + SYS_VERSION);

    const QScreen* screen = QApplication::primaryScreen();
    setMinimumSize(1024, 680);
    if (screen) {
        const QRect area = screen->availableGeometry();
        resize(qMax(1024, int(area.width() * 0.8)), qMax(680, int(area.height() * 0.8)));
    } else {
        resize(1360, 860);
    }
    log_step(QStringLiteral("窗口尺寸设置完成"));

    build_ui();
    log_step(QStringLiteral("界面构建完成"));
    apply_window_icon();
    log_step(QStringLiteral("图标加载完成"));

    if (screen) {
        const QRect area = screen->availableGeometry();
        const int x = qMax(area.left(), area.left() + (area.width() - width()) / 2);
        const int y = qMax(area.top(), area.top() + (area.height() - height()) / 2);
        move(x, y);
    }
    log_step(QStringLiteral("窗口居中完成"));
    write_login_log();
}

MainWin::~MainWin() {
    if (installed_master_services() == this) install_master_services(nullptr);
}

bool MainWin::master_connected() const {
    return master_sync_connected.load();
}

MasterResult MainWin::submit_data_to_master(const QString&, const FieldList&) {
    return {false, QStringLiteral("未连接主账号")};
}

MasterResult MainWin::delete_data_from_master(const QString&, qint64) {
    return {false, QStringLiteral("未连接主账号")};
}

void MainWin::log_step(const QString& step) {
    m_login_log << QStringLiteral("[%1ms] %2").arg(m_clock.elapsed()).arg(step);
}

void MainWin::write_login_log() {
    QFile file(DB_DIR() + QStringLiteral("/login_log.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write((QStringLiteral("=== 登录耗时日志 ===\n") + m_login_log.join(QLatin1Char('\n')) +
                QLatin1Char('\n'))
                   .toUtf8());
}

QString MainWin::translate_text(const QString& text) const {
    return dict_cache.value(text, text);
}

QStringList MainWin::visible_modules() const {
    const QStringList enabled = get_enabled_modules();
    QStringList out;
    for (const ModuleEntry& module : MODULES)
        if (enabled.contains(module.name) && user_modules.contains(module.name)) out << module.name;
    return out;
}

QTreeWidgetItem* MainWin::make_top_item(const QString& text) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QStringLiteral("  ") + text);
    QFont font = item->font(0);
    font.setPointSize(11);
    font.setBold(true);
    item->setFont(0, font);
    item->setForeground(0, QColor(QStringLiteral("#e2e8f0")));
    item->setIcon(0, sidebar_icon(text));
    item->setData(0, KEY_ROLE, text);
    item->setToolTip(0, text);
    return item;
}

QTreeWidgetItem* MainWin::make_sub_item(const QString& text) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QStringLiteral("   ") + text);
    QFont font = item->font(0);
    font.setPointSize(10);
    font.setBold(false);
    item->setFont(0, font);
    item->setForeground(0, QColor(QStringLiteral("#bfcbd9")));
    item->setData(0, KEY_ROLE, text);
    item->setToolTip(0, text);
    return item;
}

QString MainWin::item_key(const QTreeWidgetItem* item) {
    return item ? item->data(0, KEY_ROLE).toString() : QString();
}

void MainWin::build_ui() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(build_sidebar());

    auto* right = new QWidget(central);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(build_top_bar());
    stack = new QStackedWidget(right);
    stack->setObjectName(QStringLiteral("pageStack"));
    column->addWidget(stack, 1);
    row->addWidget(right, 1);
    setCentralWidget(central);

    create_pages();
    connect(menu_tree, &QTreeWidget::itemClicked, this, &MainWin::on_menu_clicked);
    QTimer::singleShot(100, this, [this] {
        const bool stored = get_config(QStringLiteral("sidebar_collapsed"), QStringLiteral("0")) ==
                            QStringLiteral("1");
        if (stored) set_sidebar_collapsed(true, false);
    });
}

QWidget* MainWin::build_sidebar() {
    sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(SIDEBAR_WIDTH);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* logo_area = new QWidget(sidebar);
    logo_area->setObjectName(QStringLiteral("sidebarLogoArea"));
    logo_area->setFixedHeight(64);
    logo_area->setToolTip(QStringLiteral("双击收起/展开菜单"));
    logo_area->installEventFilter(this);
    auto* logo_row = new QHBoxLayout(logo_area);
    logo_row->setContentsMargins(16, 10, 10, 10);
    logo_row->setSpacing(10);
    m_sidebar_logo = new QLabel(logo_area);
    m_sidebar_logo->setObjectName(QStringLiteral("sidebarLogo"));
    m_sidebar_logo->setFixedSize(40, 40);
    logo_row->addWidget(m_sidebar_logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    sidebar_title = new QLabel(sys_name, logo_area);
    sidebar_title->setObjectName(QStringLiteral("sidebarTitle"));
    sidebar_title->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: bold; color: white;"));
    auto* version = new QLabel(QStringLiteral("V") + SYS_VERSION, logo_area);
    version->setStyleSheet(QStringLiteral("font-size: 11px; color: #94a3b8;"));
    names->addStretch();
    names->addWidget(sidebar_title);
    names->addWidget(version);
    names->addStretch();
    logo_row->addLayout(names, 1);
    layout->addWidget(logo_area);

    menu_tree = new QTreeWidget(sidebar);
    menu_tree->setObjectName(QStringLiteral("menuTree"));
    menu_tree->setHeaderHidden(true);
    menu_tree->setIndentation(8);
    menu_tree->setRootIsDecorated(false);
    menu_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu_tree->setIconSize(QSize(20, 20));
    menu_tree->setFocusPolicy(Qt::NoFocus);
    menu_tree->setExpandsOnDoubleClick(false);
    menu_tree->setItemDelegate(new MenuDelegate(menu_tree));
    layout->addWidget(menu_tree, 1);

    auto* footer =
        new QLabel(get_config(QStringLiteral("developer"), QStringLiteral("砾舟软件开发工作室"))
                       .value_or(QString()),
                   sidebar);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    footer->setFixedHeight(40);
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(QStringLiteral("font-size: 11px; color: #94a3b8;"));
    layout->addWidget(footer);
    return sidebar;
}

QWidget* MainWin::build_top_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(12);
    auto* toggle = new QPushButton(QStringLiteral("☰"), bar);
    toggle->setObjectName(QStringLiteral("sidebarToggle"));
    toggle->setToolTip(QStringLiteral("收起/展开菜单"));
    toggle->setFixedSize(36, 36);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(QStringLiteral(
        "QPushButton#sidebarToggle { background: transparent; color: #e2e8f0; font-size: 18px; "
        "border: none; min-height: 0; padding: 0; }"
        "QPushButton#sidebarToggle:hover { background: #334155; border-radius: 6px; }"));
    connect(toggle, &QPushButton::clicked, this, &MainWin::toggle_sidebar);
    row->addWidget(toggle);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch();
    top_title = new QLabel(QStringLiteral("首页数据看板"), bar);
    top_title->setObjectName(QStringLiteral("topBarTitle"));
    top_sub = new QLabel(QStringLiteral("数据概览与快捷操作"), bar);
    top_sub->setObjectName(QStringLiteral("topBarSub"));
    titles->addWidget(top_title);
    titles->addWidget(top_sub);
    titles->addStretch();
    row->addLayout(titles);
    row->addStretch();

    user_label = new QLabel(QStringLiteral("当前用户：") + current_user, bar);
    user_label->setObjectName(QStringLiteral("topUserLabel"));
    row->addWidget(user_label);
    auto* logout_button = new QPushButton(QStringLiteral("退出登录"), bar);
    logout_button->setObjectName(QStringLiteral("btnLogout"));
    logout_button->setCursor(Qt::PointingHandCursor);
    connect(logout_button, &QPushButton::clicked, this, &MainWin::logout);
    row->addWidget(logout_button);
    return bar;
}

void MainWin::build_menu_items() {
    menu_tree->clear();
    menu_tree->addTopLevelItem(make_top_item(HOME));

    QTreeWidgetItem* app_center = make_top_item(translate_text(APP_CENTER));
    for (const QString& entry : APP_CENTER_ENTRIES) {
        QTreeWidgetItem* item = make_sub_item(translate_text(entry));
        item->setData(0, KEY_ROLE, entry);
        item->setToolTip(0, entry);
        app_center->addChild(item);
    }
    try {
        auto conn = open_db();
        for (const DbRow& row :
             conn->query(QStringLiteral("SELECT name, icon FROM custom_modules WHERE enabled=1 "
                                        "ORDER BY sort_order, id"))) {
            const QString name = row.text(0);
            const QString icon = row.text(1);
            QTreeWidgetItem* item =
                make_sub_item(icon.isEmpty() ? name : icon + QLatin1Char(' ') + name);
            item->setData(0, KEY_ROLE, name);
            item->setToolTip(0, name);
            app_center->addChild(item);
        }
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[菜单] 读取自定义模块失败: ") + QString::fromUtf8(e.what()));
    }
    menu_tree->addTopLevelItem(app_center);

    QHash<QString, QTreeWidgetItem*> categories;
    const QStringList visible = visible_modules();
    for (const ModuleEntry& module : MODULES) {
        if (!visible.contains(module.name)) continue;
        QTreeWidgetItem* top = categories.value(module.category);
        if (!top) {
            top = make_top_item(translate_text(module.category));
            categories.insert(module.category, top);
            menu_tree->addTopLevelItem(top);
        }
        QTreeWidgetItem* item = make_sub_item(translate_text(module.name));
        item->setData(0, KEY_ROLE, module.name);
        item->setToolTip(0, module.name);
        top->addChild(item);
    }

    QTreeWidgetItem* system = make_top_item(translate_text(SYSTEM));
    auto add_entry = [this](QTreeWidgetItem* parent, const QString& name) {
        QTreeWidgetItem* item = make_sub_item(translate_text(name));
        item->setData(0, KEY_ROLE, name);
        item->setToolTip(0, name);
        parent->addChild(item);
        return item;
    };
    if (is_admin) {
        for (const auto& group : ADMIN_SYSTEM_GROUPS) {
            QTreeWidgetItem* middle = add_entry(system, group.first);
            for (const QString& name : group.second) add_entry(middle, name);
        }
    } else {
        for (const QString& name : SUB_USER_SYSTEM_ENTRIES) add_entry(system, name);
    }
    menu_tree->addTopLevelItem(system);
}

void MainWin::create_pages() {
    build_menu_items();
    log_step(QStringLiteral("菜单构建完成"));

    home_page = create_home_page(sys_name, this);
    home_page->setObjectName(home_page->objectName().isEmpty() ? QStringLiteral("homePage")
                                                               : home_page->objectName());
    stack->addWidget(home_page);

    try {
        auto conn = open_db();
        for (const DbRow& row : conn->query(QStringLiteral(
                 "SELECT name FROM custom_modules WHERE enabled=1 ORDER BY sort_order, id"))) {
            const QString name = row.text(0);
            if (custom_module_pages.contains(name)) continue;
            if (QWidget* page = create_custom_module_page(name, this)) {
                custom_module_pages.insert(name, page);
                stack->addWidget(page);
            }
        }
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[页面创建] 自定义模块读取失败: ") +
                      QString::fromUtf8(e.what()));
    }

    for (const QString& name : visible_modules()) ensure_module_page(name);
    log_step(QStringLiteral("业务页面创建完成（") + QString::number(module_pages.size()) +
             QStringLiteral("个）"));

    for (const QString& name : SYSTEM_PAGE_ORDER) add_system_page(name);
    log_step(QStringLiteral("系统页面创建完成"));
}

QWidget* MainWin::ensure_module_page(const QString& name) {
    if (QWidget* page = module_pages.value(name)) return page;
    const ModuleEntry* module = module_data.value(name);
    if (!module) return nullptr;
    try {
        QWidget* page = create_module_page(*module, this);
        if (!page) return nullptr;
        module_pages.insert(name, page);
        stack->addWidget(page);
        return page;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[页面创建] 失败 [") + name + QStringLiteral("]: ") +
                      QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void MainWin::add_system_page(const QString& name) {
    try {
        QWidget* page = create_system_page(name, this);
        if (!page) return;
        system_pages.insert(name, page);
        if (SECOND_PAGE_NAMES.contains(name))
            system_pages.insert(SECOND_PAGE_NAMES.value(name), page);
        page->setProperty("hlt_page_name", name);
        stack->addWidget(page);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[页面创建] 失败 [") + name + QStringLiteral("]: ") +
                      QString::fromUtf8(e.what()));
    }
}

void MainWin::apply_window_icon() {
    const QString path = main_window_logo_path();
    QPixmap pixmap;
    if (!path.isEmpty()) pixmap.load(path);
    if (pixmap.isNull()) pixmap.load(QStringLiteral(":/default_logo.png"));
    if (pixmap.isNull()) return;  // keep whatever icon the window had
    setWindowIcon(QIcon(pixmap));
    m_sidebar_logo->setPixmap(pixmap.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void MainWin::rebuild_menu() {
    dict_cache = load_dict_cache();
    build_menu_items();
}

QWidget* MainWin::page_for_name(const QString& name) const {
    if (name == HOME) return home_page;
    if (QWidget* page = module_pages.value(name)) return page;
    if (QWidget* page = custom_module_pages.value(name)) return page;
    if (QWidget* page = system_pages.value(name)) return page;
    if (name == QStringLiteral("知禾智库")) return ai_manage_page;
    return nullptr;
}

QString MainWin::page_name_of(QWidget* page) const {
    if (!page) return QString();
    if (page == home_page) return HOME;
    const QString system_name = page->property("hlt_page_name").toString();
    if (!system_name.isEmpty()) return system_name;
    for (auto it = module_pages.begin(); it != module_pages.end(); ++it)
        if (it.value() == page) return it.key();
    for (auto it = custom_module_pages.begin(); it != custom_module_pages.end(); ++it)
        if (it.value() == page) return it.key();
    if (page == ai_manage_page) return QStringLiteral("知禾智库");
    return QString();
}

void MainWin::set_top(const QString& title, const QString& subtitle) {
    top_title->setText(title);
    top_sub->setText(subtitle);
}

void MainWin::switch_to_page(int index) {
    if (index < 0 || index >= stack->count()) return;
    QWidget* page = stack->widget(index);
    stack->setCurrentIndex(index);
    if (page == home_page) {
        set_top(QStringLiteral("首页数据看板"), QStringLiteral("数据概览与快捷操作"));
        invoke_if_present(page, "refresh_all");
        return;
    }
    const QString name = page_name_of(page);
    const auto rule = show_rules().find(name);
    if (rule != show_rules().end()) {
        set_top(name, rule->subtitle);
        invoke_if_present(page, rule->refresh);
    } else {
        set_top(name, QStringLiteral("数据管理"));
    }
}

void MainWin::on_menu_clicked(QTreeWidgetItem* item, int) {
    if (!item) return;
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    const QString key = item_key(item);
    if (!module_pages.contains(key) && visible_modules().contains(key)) ensure_module_page(key);
    if (key == QStringLiteral("知禾智库") && !ai_manage_page) {
        try {
            ai_manage_page = create_system_page(key, this);
            if (ai_manage_page) stack->addWidget(ai_manage_page);
        } catch (const std::exception& e) {
            prompts().critical(this, QStringLiteral("页面加载失败"),
                               QStringLiteral("知禾智库页面创建失败：\n") +
                                   QString::fromUtf8(e.what()) +
                                   QStringLiteral("\n\n请查看控制台日志获取详细信息。"));
            return;
        }
    }
    QWidget* page = page_for_name(key);
    if (!page || stack->indexOf(page) < 0) return;
    stack->setCurrentWidget(page);
    set_top(key, CLICK_SUBTITLES.value(key, QStringLiteral("数据管理")));
}

QTreeWidgetItem* MainWin::find_item(const QString& key) const {
    for (int i = 0; i < menu_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = menu_tree->topLevelItem(i);
        if (item_key(top) == key) return top;
    }
    return nullptr;
}

void MainWin::switch_to_page_by_name(const QString& name) {
    const QString target = PAGE_ALIASES().value(name, name);
    QWidget* page = page_for_name(target);
    if (!page && visible_modules().contains(target)) page = ensure_module_page(target);
    if (!page) {
        // An alias whose page is registered only under the name itself.
        page = page_for_name(name);
        if (!page) return;
    }
    const int index = stack->indexOf(page);
    if (index < 0) return;
    switch_to_page(index);

    // Select the sidebar item of the name given.
    QString top_name;
    if (const ModuleEntry* module = module_data.value(name))
        top_name = translate_text(module->category);
    else if (const QString fixed = top_of_fixed_name(name); !fixed.isEmpty())
        top_name = fixed == HOME ? HOME : translate_text(fixed);
    if (top_name.isEmpty()) return;
    QTreeWidgetItem* top = find_item(top_name);
    if (!top) return;
    if (top_name == HOME) {
        menu_tree->setCurrentItem(top);
        return;
    }
    top->setExpanded(true);
    for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem* child = top->child(i);
        if (item_key(child) == name) {
            menu_tree->setCurrentItem(child);
            return;
        }
        for (int j = 0; j < child->childCount(); ++j) {
            if (item_key(child->child(j)) == name) {
                child->setExpanded(true);
                menu_tree->setCurrentItem(child->child(j));
                return;
            }
        }
    }
}

void MainWin::_search_in_current_page(const QString& keyword) {
    QWidget* page = stack->currentWidget();
    if (!page) return;
    QLineEdit* field = nullptr;
    for (const char* name : {"search_edit", "search_input", "keyword_edit", "filter_edit"}) {
        field = page->findChild<QLineEdit*>(QString::fromLatin1(name));
        if (field) break;
    }
    if (!field) {
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (edit->isVisible()) {
                field = edit;
                break;
            }
    }
    if (!field) return;
    field->setText(keyword);
    for (const char* name : {"search_btn", "btn_search", "query_btn"}) {
        if (auto* button = page->findChild<QPushButton*>(QString::fromLatin1(name))) {
            button->click();
            return;
        }
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
}

void MainWin::_handle_ai_jump(const QString& page_name, const QString& keyword) {
    try {
        switch_to_page_by_name(page_name);
        if (!keyword.isEmpty())
            QTimer::singleShot(300, this, [this, keyword] { _search_in_current_page(keyword); });
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[知禾跳转] 失败: ") + QString::fromUtf8(e.what()));
    }
}

void MainWin::_handle_open_resident_detail(const QVariant& resident_id) {
    try {
        switch_to_page_by_name(QStringLiteral("居民信息"));
        QTimer::singleShot(300, this, [this, resident_id] {
            QWidget* page = module_pages.value(QStringLiteral("居民信息"));
            bool opened = false;
            bool numeric = false;
            const qint64 id = resident_id.toLongLong(&numeric);
            if (page && page->metaObject()->indexOfMethod("open_resident_detail(QVariant)") >= 0)
                QMetaObject::invokeMethod(page, "open_resident_detail", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, opened), Q_ARG(QVariant, resident_id));
            else if (numeric && id > 0) {
                // A residents page without its own hook: the detail opens over the window.
                show_resident_detail(id, this);
                opened = true;
            }
            if (!opened) _search_in_current_page(resident_id.toString());
        });
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[打开居民详情] 失败: ") + QString::fromUtf8(e.what()));
    }
}

void MainWin::toggle_sidebar() {
    set_sidebar_collapsed(!sidebar_collapsed, true);
}

void MainWin::set_sidebar_collapsed(bool collapsed, bool animate) {
    sidebar_collapsed = collapsed;
    set_config(QStringLiteral("sidebar_collapsed"),
               collapsed ? QStringLiteral("1") : QStringLiteral("0"));
    const int target = collapsed ? 0 : SIDEBAR_WIDTH;
    if (m_sidebar_animation) m_sidebar_animation->stop();
    if (!animate) {
        sidebar->setFixedWidth(target);
        return;
    }
    const int from = sidebar->width();
    sidebar->setMinimumWidth(0);
    sidebar->setMaximumWidth(from);
    if (!m_sidebar_animation) {
        m_sidebar_animation = new QPropertyAnimation(sidebar, "maximumWidth", this);
        m_sidebar_animation->setDuration(250);
        m_sidebar_animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
    m_sidebar_animation->disconnect(this);
    m_sidebar_animation->setStartValue(from);
    m_sidebar_animation->setEndValue(target);
    connect(m_sidebar_animation, &QPropertyAnimation::finished, this,
            [this, target] { sidebar->setFixedWidth(target); });
    m_sidebar_animation->start();
}

bool MainWin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        watched->objectName() == QStringLiteral("sidebarLogoArea")) {
        toggle_sidebar();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWin::set_current_user(const QString& name) {
    current_user = name;
    CURRENT_USER.set(name);
    user_label->setText(QStringLiteral("当前用户：") + name);
    if (auto* page = system_pages.value(QStringLiteral("修改账号密码")))
        QMetaObject::invokeMethod(page, "set_current_user", Qt::DirectConnection,
                                  Q_ARG(QString, name));
}

void MainWin::logout() {
    if (!prompts().question(
            this, QStringLiteral("确认退出"),
            QStringLiteral("确定要退出当前账号并重新登录吗？\n\n未同步的数据可能会丢失。")))
        return;
    add_log(current_user, QStringLiteral("系统"), QStringLiteral("退出登录"));
    emit logout_requested();
}
