/*
 * Builds the sidebar: a logo area with title and version, a menu tree and a footer. It keeps the
 * tree in step with modules, custom modules and catalogue entries. Every item stores its
 * untranslated key under Qt::UserRole while showing a padded, possibly translated text, so lookups
 * go by key and not by label. rebuild refills the tree in a fixed order: home, the app centre, one
 * top item per category of visible modules, then the system section. select_name walks that tree
 * to highlight the item of a name, and the collapsed state is saved to the config and animated
 * through the frame's maximum width.
 */
#include "shell/sidebar.h"

#include "core/config_store.h"
#include "core/custom_modules.h"
#include "core/module_registry.h"
#include "core/page_catalogue.h"
#include "core/version.h"
#include "shell/sidebar_menu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int KEY_ROLE = Qt::UserRole;
}

Sidebar::Sidebar(const QString& sys_name, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(WIDTH);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* logo_area = new QWidget(this);
    logo_area->setObjectName(QStringLiteral("sidebarLogoArea"));
    logo_area->setFixedHeight(64);
    logo_area->setToolTip(QStringLiteral("双击收起/展开菜单"));
    // The sidebar filters the logo area's events itself, so a double click there toggles the
    // collapse (see eventFilter).
    logo_area->installEventFilter(this);
    auto* logo_row = new QHBoxLayout(logo_area);
    logo_row->setContentsMargins(16, 10, 10, 10);
    logo_row->setSpacing(10);
    m_logo = new QLabel(logo_area);
    m_logo->setObjectName(QStringLiteral("sidebarLogo"));
    m_logo->setFixedSize(40, 40);
    logo_row->addWidget(m_logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    m_title = new QLabel(sys_name, logo_area);
    m_title->setObjectName(QStringLiteral("sidebarTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: white;"));
    auto* version = new QLabel(QStringLiteral("V") + SYS_VERSION, logo_area);
    version->setStyleSheet(QStringLiteral("font-size: 11px; color: #94a3b8;"));
    names->addStretch();
    names->addWidget(m_title);
    names->addWidget(version);
    names->addStretch();
    logo_row->addLayout(names, 1);
    layout->addWidget(logo_area);

    menu_tree = new QTreeWidget(this);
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

    // The developer setting is read with a default passed in; value_or leaves the footer empty
    // when get_config returns no value.
    auto* footer =
        new QLabel(get_config(QStringLiteral("developer"), QStringLiteral("砾舟软件开发工作室"))
                       .value_or(QString()),
                   this);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    footer->setFixedHeight(40);
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(QStringLiteral("font-size: 11px; color: #94a3b8;"));
    layout->addWidget(footer);
}

QTreeWidgetItem* Sidebar::make_top_item(const QString& text) const {
    auto* item = new QTreeWidgetItem;
    // Leading spaces indent the shown text, while the key role keeps the bare text, so callers
    // match keys, not labels.
    item->setText(0, QStringLiteral("  ") + text);
    QFont font = item->font(0);
    font.setPointSize(11);
    font.setBold(true);
    item->setFont(0, font);
    item->setForeground(0, QColor(QStringLiteral("#e2e8f0")));
    item->setIcon(0, sidebar_icon(text));
    // A top item's key is the text it was given, so a category item is keyed by its translated
    // name; this is why select_name translates the category before find_item.
    item->setData(0, KEY_ROLE, text);
    item->setToolTip(0, text);
    return item;
}

QTreeWidgetItem* Sidebar::make_sub_item(const QString& text) const {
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

QString Sidebar::item_key(const QTreeWidgetItem* item) {
    return item ? item->data(0, KEY_ROLE).toString() : QString();
}

void Sidebar::rebuild(const QHash<QString, QString>& dictionary, bool is_admin,
                      const QStringList& visible_modules) {
    m_dictionary = dictionary;
    // clear() deletes every item of the previous build, so item pointers kept from an earlier
    // rebuild must not be used afterwards.
    menu_tree->clear();
    // A sub item shows its translated name and keeps the original as key.
    auto add_entry = [this](QTreeWidgetItem* parent, const QString& name) {
        QTreeWidgetItem* item = make_sub_item(translate(name));
        item->setData(0, KEY_ROLE, name);
        item->setToolTip(0, name);
        parent->addChild(item);
        return item;
    };

    // Home is added untranslated, which is why select_name compares against HOME_PAGE_KEY without
    // translating it.
    menu_tree->addTopLevelItem(make_top_item(HOME_PAGE_KEY));

    QTreeWidgetItem* app_center = make_top_item(translate(APP_CENTER_TEXT));
    for (const PageEntry* entry : sidebar_entries(SidebarGroup::AppCenter))
        add_entry(app_center, entry->key);
    for (const CustomModule& module :
         enabled_custom_modules(QStringLiteral("[菜单] 读取自定义模块失败: "))) {
        // A custom module's label gets its icon text in front when it has one, while its key stays
        // the bare module name.
        QTreeWidgetItem* item = make_sub_item(
            module.icon.isEmpty() ? module.name : module.icon + QLatin1Char(' ') + module.name);
        item->setData(0, KEY_ROLE, module.name);
        item->setToolTip(0, module.name);
        app_center->addChild(item);
    }
    menu_tree->addTopLevelItem(app_center);

    QHash<QString, QTreeWidgetItem*> categories;
    // Top items are made on demand: a category appears only when it has a visible module, and in
    // the order of its first module in MODULES. For example, visible modules A (category X), B (Y)
    // and C (X) give X holding A and C, then Y holding B.
    for (const ModuleEntry& module : MODULES) {
        if (!visible_modules.contains(module.name)) continue;
        QTreeWidgetItem* top = categories.value(module.category);
        if (!top) {
            top = make_top_item(translate(module.category));
            categories.insert(module.category, top);
            menu_tree->addTopLevelItem(top);
        }
        add_entry(top, module.name);
    }

    QTreeWidgetItem* system = make_top_item(translate(SYSTEM_TEXT));
    for (const auto& [middle_name, group] : system_sidebar_groups()) {
        const QList<const PageEntry*> entries = sidebar_entries(group);
        // Administrators get one middle item per group holding all of its entries; other users get
        // a flat list without administrator-only entries. select_name therefore checks both
        // children and grandchildren.
        if (is_admin) {
            QTreeWidgetItem* middle = add_entry(system, middle_name);
            for (const PageEntry* entry : entries) add_entry(middle, entry->key);
        } else {
            for (const PageEntry* entry : entries)
                if (!entry->admin_only) add_entry(system, entry->key);
        }
    }
    menu_tree->addTopLevelItem(system);
}

// Only top-level items are compared, and the first match wins.
QTreeWidgetItem* Sidebar::find_item(const QString& key) const {
    for (int i = 0; i < menu_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = menu_tree->topLevelItem(i);
        if (item_key(top) == key) return top;
    }
    return nullptr;
}

void Sidebar::select_name(const QString& name) {
    QString top_name;
    if (const ModuleEntry* module = find_module(name)) {
        top_name = translate(module->category);
    } else if (const PageEntry* entry = page_entry_by_key(name); entry && entry->selected_by_name) {
        const QString top = sidebar_top_of(entry->group);
        top_name = top == HOME_PAGE_KEY ? top : translate(top);
    }
    if (top_name.isEmpty()) return;
    QTreeWidgetItem* top = find_item(top_name);
    if (!top) return;
    if (top_name == HOME_PAGE_KEY) {
        menu_tree->setCurrentItem(top);
        return;
    }
    top->setExpanded(true);
    // The match may be a direct child or, under an administrator's system middle item, a
    // grandchild; in the second case the middle item is expanded as well.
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

void Sidebar::set_logo(const QPixmap& pixmap) {
    m_logo->setPixmap(pixmap.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Sidebar::set_title(const QString& sys_name) {
    m_title->setText(sys_name);
}

void Sidebar::toggle() {
    set_collapsed(!m_collapsed, true);
}

void Sidebar::set_collapsed(bool collapsed, bool animate) {
    m_collapsed = collapsed;
    // The state is written to the config on every change, animated or not.
    set_config(QStringLiteral("sidebar_collapsed"),
               collapsed ? QStringLiteral("1") : QStringLiteral("0"));
    const int target = collapsed ? 0 : WIDTH;
    // A running animation is stopped first, so it cannot keep resizing toward an old target.
    if (m_animation) m_animation->stop();
    if (!animate) {
        setFixedWidth(target);
        return;
    }
    const int from = width();
    // The minimum is released and the maximum is pinned to the current width, so the animation on
    // maximumWidth starts from where the frame is and can move either way.
    setMinimumWidth(0);
    setMaximumWidth(from);
    if (!m_animation) {
        m_animation = new QPropertyAnimation(this, "maximumWidth", this);
        m_animation->setDuration(250);
        m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
    // Drops the finished handler from an earlier run, so only the latest target is fixed when the
    // animation ends.
    m_animation->disconnect(this);
    m_animation->setStartValue(from);
    m_animation->setEndValue(target);
    connect(m_animation, &QPropertyAnimation::finished, this,
            [this, target] { setFixedWidth(target); });
    m_animation->start();
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        watched->objectName() == QStringLiteral("sidebarLogoArea")) {
        toggle();
        // The double click is consumed here; every other event goes on to the base filter.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
