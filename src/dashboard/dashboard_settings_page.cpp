/*
 * Builds the home page settings page from the stored configuration: a grid of overview cards,
 * per-group grids of bar and pie metrics, a grid of shortcuts, the village map title and image,
 * and reset and save buttons. Each grid is a TileGrid whose tiles list is the display order;
 * moving a tile swaps it in that list and lays the grid out again, and saving reads the selected
 * tiles in that order. Saving and resetting write through save_dashboard_config and emit
 * dashboard_saved; an upload stores the image and emits village_map_changed.
 */
#include "dashboard/dashboard_settings_page.h"

#include "core/current_user.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "dashboard/dashboard_cards.h"
#include "dashboard/dashboard_config.h"
#include "dashboard/icon_option_item.h"
#include "dashboard/village_map.h"
#include "ui/prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <typeinfo>

namespace {
// Tiles wrap after this many columns, so the fifteenth tile (index 14) starts the second row.
constexpr int TILES_PER_ROW = 14;
const QString TIP = QStringLiteral("提示");

// Stored names first (those `known` has, once each, in stored order), then the rest of `known`.
QStringList stored_first(const QStringList& stored, const QStringList& known) {
    QStringList order;
    for (const QString& name : stored)
        if (known.contains(name) && !order.contains(name)) order << name;
    for (const QString& name : known)
        if (!order.contains(name)) order << name;
    return order;
}

QLabel* text_label(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}
}  // namespace

void TileGrid::lay_out() {
    // Every tile is taken out first so that re-adding in the list's current order places each one
    // exactly once; index 15 goes to row 1, column 1. Colours are reassigned by position, so a
    // moved tile takes the colour of its new place.
    for (IconOptionItem* tile : tiles) grid->removeWidget(tile);
    for (int i = 0; i < tiles.size(); ++i) {
        grid->addWidget(tiles.at(i), i / TILES_PER_ROW, i % TILES_PER_ROW);
        tiles.at(i)->set_bg_color(
            ICON_OPTION_COLORS().at((first_color + i) % ICON_OPTION_COLORS().size()));
    }
}

void TileGrid::move(IconOptionItem* tile, int step) {
    const int from = tiles.indexOf(tile), to = from + step;
    // step is an offset in the list, such as -1 or +1; a tile already at the end it moves toward,
    // or not in this grid, stays put.
    if (from < 0 || to < 0 || to >= tiles.size()) return;
    tiles.swapItemsAt(from, to);
    lay_out();
}

QStringList DashboardSettingsPage::selected_ids(const QList<TileGrid>& grids) {
    QStringList ids;
    // Grids are read in turn and tiles in list order, so the result keeps the on-screen order; for
    // chart grids that is group by group.
    for (const TileGrid& grid : grids)
        for (const IconOptionItem* tile : grid.tiles)
            if (tile->is_selected()) ids << tile->item_id;
    return ids;
}

DashboardSettingsPage::DashboardSettingsPage(QWidget* parent, AppContext* context)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("dashboardSettingsPage"));
    try {
        build();
    } catch (const std::exception& e) {
        // build can fail after creating a layout and widgets, so both are removed before the error
        // panel takes over the page; typeid names the exception's dynamic type.
        delete layout();
        qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        auto* layout = new QVBoxLayout(this);
        auto* panel =
            new QLabel(QStringLiteral("首页设置页面加载失败：") + QString::fromUtf8(e.what()) +
                           QStringLiteral("\n\n详细信息：\n") + QString::fromUtf8(typeid(e).name()),
                       this);
        panel->setWordWrap(true);
        panel->setStyleSheet(QStringLiteral("color: #dc2626; background: #fef2f2; padding: 16px;"));
        layout->addWidget(panel);
    }
}

QWidget* DashboardSettingsPage::section(const QString& title, const QString& tip, QLabel* right) {
    // The card has no parent until the caller adds it to a layout; its layout is a QVBoxLayout,
    // which the static_cast when adding the map row relies on.
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 14, 20, 14);
    auto* header = new QHBoxLayout();
    header->addWidget(text_label(title, QStringLiteral("sectionTitle"), card));
    header->addStretch();
    if (right) header->addWidget(right);
    layout->addLayout(header);
    layout->addWidget(text_label(tip, QStringLiteral("hintText"), card));
    return card;
}

QWidget* DashboardSettingsPage::tile_grid_widget(TileGrid& grid, QWidget* parent) {
    auto* holder = new QWidget(parent);
    // grid.grid has to exist before lay_out, which places the tiles in it.
    grid.grid = new QGridLayout(holder);
    grid.grid->setContentsMargins(0, 4, 0, 4);
    grid.grid->setHorizontalSpacing(6);
    grid.grid->setVerticalSpacing(6);
    grid.grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid.lay_out();
    return holder;
}

void DashboardSettingsPage::build() {
    const DashboardConfig config = get_dashboard_config();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(text_label(QStringLiteral("首页设置"), QStringLiteral("pageTitle"), body));
    layout->addWidget(text_label(QStringLiteral("自定义首页数据概览、图表、快捷入口和村居布局"),
                                 QStringLiteral("hintText"), body));

    // 1. Overview cards.
    counter = new QLabel();
    counter->setObjectName(QStringLiteral("selectedCount"));
    QWidget* cards = section(QStringLiteral("数据概览设置"),
                             QStringLiteral("勾选要显示的数据卡片（最多%1个），支持上下调整顺序")
                                 .arg(MAX_DASHBOARD_CARDS),
                             counter);
    // stored_first only returns catalogue ids, so find_dashboard_card is never null here; stored
    // cards come first and selected, the rest follow unselected.
    for (const QString& id : stored_first(config.cards, dashboard_card_ids())) {
        const DashboardCard* card = find_dashboard_card(id);
        auto* tile = new IconOptionItem(card->icon(), card->label);
        tile->item_id = id;
        tile->set_selected(config.cards.contains(id));
        tile->enable_moving();
        connect(tile, &IconOptionItem::selection_changed, this,
                &DashboardSettingsPage::overview_clicked);
        connect(tile, &IconOptionItem::move_requested, this,
                [this, tile](int step) { overview.move(tile, step); });
        overview.tiles << tile;
    }
    cards->layout()->addWidget(tile_grid_widget(overview, cards));
    layout->addWidget(cards);
    update_counter();

    // 2 and 3. Chart metrics, group by group.
    const auto metric_section = [&](const QString& title, const QString& tip,
                                    const QStringList& chosen, QList<TileGrid>& grids) {
        QWidget* card = section(title, tip);
        // color carries on across groups: with a first group of 3 tiles, the second group's first
        // tile takes colour 3.
        int color = 0;
        for (const QString& group : dashboard_card_groups()) {
            card->layout()->addWidget(text_label(group, QStringLiteral("statGroupTitle"), card));
            TileGrid grid;
            grid.first_color = color;
            for (const DashboardCard& item : DASHBOARD_CARDS) {
                if (item.group != group) continue;
                // Chart tiles are not made movable, so their saved order is the catalogue order
                // within each group.
                auto* tile = new IconOptionItem(item.icon(), item.label);
                tile->item_id = item.id;
                tile->set_selected(chosen.contains(item.id));
                grid.tiles << tile;
            }
            color += int(grid.tiles.size());
            grids << grid;
            // The grid is appended first and laid out through grids.last(), so the layout pointer
            // set by tile_grid_widget lands in the copy the page keeps, not in the local.
            card->layout()->addWidget(tile_grid_widget(grids.last(), card));
        }
        layout->addWidget(card);
    };
    metric_section(QStringLiteral("数据对比设置"),
                   QStringLiteral("勾选柱状图要展示的数据指标（可多选，同时展示对比）"),
                   config.bar_opts, bar_groups);
    metric_section(QStringLiteral("数据分布设置"),
                   QStringLiteral("勾选饼图要展示的数据指标（可多选，展示占比）"), config.pie_opts,
                   pie_groups);

    // 4. Shortcuts.
    QWidget* shortcut_card = section(QStringLiteral("快捷入口设置"),
                                     QStringLiteral("勾选要显示的快捷入口，支持上下调整顺序"));
    // Every registered module gets a tile; stored shortcuts come first and selected.
    for (const QString& name : stored_first(config.shortcuts, module_names())) {
        auto* tile = new IconOptionItem(get_module_icon(name), name);
        tile->item_id = name;
        tile->set_selected(config.shortcuts.contains(name));
        tile->enable_moving();
        // Only overview tiles are connected to a selection check, so any number of shortcuts may
        // be selected.
        connect(tile, &IconOptionItem::move_requested, this,
                [this, tile](int step) { shortcuts.move(tile, step); });
        shortcuts.tiles << tile;
    }
    shortcut_card->layout()->addWidget(tile_grid_widget(shortcuts, shortcut_card));
    layout->addWidget(shortcut_card);

    // 5. The village map.
    QWidget* map_card =
        section(QStringLiteral("村居布局上传"),
                QStringLiteral("上传村居平面图/卫星图，在首页村居布局区域显示（支持PNG/JPG）"));
    auto* map_row = new QHBoxLayout();
    map_row->addWidget(new QLabel(QStringLiteral("显示标题："), map_card));
    title_edit = new QLineEdit(map_card);
    title_edit->setObjectName(QStringLiteral("mapTitleEdit"));
    title_edit->setPlaceholderText(DEFAULT_VILLAGE_MAP_TITLE);
    const QString stored_title = village_map_title();
    // The field stays empty while the default title applies, so the placeholder shows it; saving
    // the empty field then removes the stored title.
    if (stored_title != DEFAULT_VILLAGE_MAP_TITLE) title_edit->setText(stored_title);
    title_edit->setMaximumWidth(260);
    map_row->addWidget(title_edit);
    map_row->addSpacing(16);
    map_status = new QLabel(map_card);
    map_status->setObjectName(QStringLiteral("mapStatus"));
    map_row->addWidget(map_status);
    auto* upload = new QPushButton(QStringLiteral("选择图片"), map_card);
    upload->setObjectName(QStringLiteral("btnInfo"));
    connect(upload, &QPushButton::clicked, this,
            &DashboardSettingsPage::_upload_village_map_setting);
    map_row->addWidget(upload);
    map_row->addStretch();
    static_cast<QVBoxLayout*>(map_card->layout())->addLayout(map_row);
    layout->addWidget(map_card);
    update_map_status();

    // 6. Buttons.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* reset = new QPushButton(QStringLiteral("恢复默认"), body);
    reset->setObjectName(QStringLiteral("btnDefault"));
    connect(reset, &QPushButton::clicked, this, &DashboardSettingsPage::_reset_dashboard);
    buttons->addWidget(reset);
    auto* save = new QPushButton(QStringLiteral("保存设置"), body);
    save->setObjectName(QStringLiteral("btnSuccess"));
    connect(save, &QPushButton::clicked, this, &DashboardSettingsPage::_save_dashboard);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    layout->addStretch();
}

void DashboardSettingsPage::overview_clicked() {
    int selected = 0;
    for (const IconOptionItem* tile : overview.tiles) selected += tile->is_selected();
    if (selected > MAX_DASHBOARD_CARDS) {
        // The rule keeps the grid's first eight: the last selected tile gives way, which need
        // not be the one just clicked.
        for (auto it = overview.tiles.rbegin(); it != overview.tiles.rend(); ++it) {
            if (!(*it)->is_selected()) continue;
            (*it)->set_selected(false);
            break;
        }
        // The counter is refreshed after the rollback, so behind the warning it shows 8, not 9.
        update_counter();
        prompts().warning(this, TIP,
                          QStringLiteral("最多只能选择%1个数据概览卡片").arg(MAX_DASHBOARD_CARDS));
        return;
    }
    update_counter();
}

void DashboardSettingsPage::update_counter() {
    int selected = 0;
    for (const IconOptionItem* tile : overview.tiles) selected += tile->is_selected();
    counter->setText(QStringLiteral("已选 %1/%2").arg(selected).arg(MAX_DASHBOARD_CARDS));
}

void DashboardSettingsPage::update_map_status() {
    const auto data = load_village_map();
    // A stored record with empty image data counts as not uploaded.
    const bool uploaded = data && !data->image_png.isEmpty();
    map_status->setText(uploaded ? QStringLiteral("✓ 已上传图片") : QStringLiteral("未上传图片"));
    map_status->setStyleSheet(uploaded ? QStringLiteral("color: #16a34a;")
                                       : QStringLiteral("color: #94a3b8;"));
}

void DashboardSettingsPage::_save_dashboard() {
    const QStringList cards = selected_ids({overview});
    const QStringList shortcut_names = selected_ids({shortcuts});
    const QStringList bar = selected_ids(bar_groups);
    const QStringList pie = selected_ids(pie_groups);
    QString refusal;
    // Checks run in this order and only the first failure is shown; shortcuts may be left empty.
    if (cards.isEmpty())
        refusal = QStringLiteral("至少需要保留一个数据概览卡片");
    else if (bar.isEmpty())
        refusal = QStringLiteral("至少需要保留一个数据对比指标");
    else if (pie.isEmpty())
        refusal = QStringLiteral("至少需要保留一个数据分布指标");
    if (!refusal.isEmpty()) {
        prompts().warning(this, TIP, refusal);
        return;
    }
    DashboardConfigUpdate update;
    update.cards = cards;
    update.shortcuts = shortcut_names;
    // An empty list stores an empty object, so on reading every group gets 4 per row again; the
    // shortcut count per row is written as 4.
    update.group_per_row = QList<QPair<QString, int>>();
    update.shortcuts_per_row = 4;
    update.bar_opts = bar;
    update.pie_opts = pie;
    save_dashboard_config(update);
    // The title goes through its own write, separate from the configuration's transaction.
    set_village_map_title(title_edit->text());
    emit dashboard_saved();
    add_log(CURRENT_USER.get(), QStringLiteral("首页设置"),
            QStringLiteral("保存首页设置：%1个数据卡片，%2个快捷入口，%3个对比指标，%4个分布指标")
                .arg(cards.size())
                .arg(shortcut_names.size())
                .arg(bar.size())
                .arg(pie.size()));
    prompts().information(
        this, QStringLiteral("成功"),
        QStringLiteral("首页设置已保存！\n\n数据概览：%1 个\n快捷入口：%2 个\n数据对比：%3 个\n"
                       "数据分布：%4 个\n首页已自动刷新。")
            .arg(cards.size())
            .arg(shortcut_names.size())
            .arg(bar.size())
            .arg(pie.size()));
}

void DashboardSettingsPage::_reset_dashboard() {
    if (!prompts().question(this, QStringLiteral("确认"),
                            QStringLiteral("确定恢复默认首页设置吗？")))
        return;
    // Only the six configuration keys are reset; the map title and image stay as they are.
    const DashboardConfig defaults = default_dashboard_config();
    DashboardConfigUpdate update;
    update.cards = defaults.cards;
    update.shortcuts = defaults.shortcuts;
    update.group_per_row = QList<QPair<QString, int>>();
    update.shortcuts_per_row = 4;
    update.bar_opts = defaults.bar_opts;
    update.pie_opts = defaults.pie_opts;
    save_dashboard_config(update);
    // Only the selection is reset: tiles keep their current on-screen order, so a later save
    // stores that order.
    for (IconOptionItem* tile : overview.tiles) tile->set_selected(true);
    for (IconOptionItem* tile : shortcuts.tiles)
        tile->set_selected(defaults.shortcuts.contains(tile->item_id));
    // Every chart tile is selected because the default bar and pie lists hold every card id.
    for (QList<TileGrid>* grids : {&bar_groups, &pie_groups})
        for (TileGrid& grid : *grids)
            for (IconOptionItem* tile : grid.tiles) tile->set_selected(true);
    update_counter();
    emit dashboard_saved();
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("已恢复默认首页设置"));
}

void DashboardSettingsPage::_upload_village_map_setting() {
    const QString path =
        prompts().open_file_name(this, QStringLiteral("选择村居图片"), QString(),
                                 QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty()) return;
    const QByteArray png = map_image_png_from_file(path);
    // An empty result is treated as an image that could not be loaded, before anything is stored.
    if (png.isEmpty()) {
        prompts().warning(this, TIP, QStringLiteral("图片加载失败"));
        return;
    }
    const OpResult stored = store_village_map_image(png);
    if (!stored.ok) {
        prompts().critical(this, QStringLiteral("失败"),
                           QStringLiteral("上传失败：") + stored.message);
        return;
    }
    // The status and the signal follow a successful store only; each failure path returns before
    // them.
    update_map_status();
    emit village_map_changed();
    prompts().information(this, QStringLiteral("成功"),
                          QStringLiteral("村居布局图片已上传，首页将自动刷新显示"));
}
