// The home page, its settings page and the village map editor on the real widgets: which
// cards and shortcuts a viewer gets, the charts with and without their plugin, the tile rules
// of the settings page, and drawing, selecting, zooming and storing in the map editor.
#include "core/database.h"
#include "core/enabled_modules.h"
#include "core/json_text.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "core/session.h"
#include "dashboard/chart_widget.h"
#include "dashboard/dashboard_settings_page.h"
#include "dashboard/duty_widget.h"
#include "dashboard/home_page.h"
#include "dashboard/icon_option_item.h"
#include "dashboard/village_map.h"
#include "dashboard/village_map_canvas.h"
#include "dashboard/village_map_dialog.h"
#include "dashboard/village_map_widget.h"
#include "support/gui_helpers.h"
#include "support/test_context.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

namespace {
// Registry module names minus one, in registry order.
QStringList all_but(const QString& module) {
    QStringList names = module_names();
    names.removeAll(module);
    return names;
}

// REPLACE writes or overwrites one sys_config key.
void store(const QString& key, const QString& value) {
    auto conn = open_db();
    conn->exec(QStringLiteral("REPLACE INTO sys_config (key, value) VALUES (?, ?)"), {key, value});
}

// Reads back one stored config value as text.
QString config_value(const QString& key) {
    return stored(QStringLiteral("SELECT value FROM sys_config WHERE key = ?"), {key});
}

// The modules the home page's statistic cards and shortcut tiles open, in order.
QStringList targets(QWidget* page, const QString& object_name) {
    QStringList out;
    for (QFrame* frame : page->findChildren<QFrame*>(object_name))
        out << frame->property("target").toString();
    return out;
}

// What a chart shows instead of a chart: its grey text; empty when it draws a chart.
QString chart_text(ChartWidget* chart) {
    QApplication::processEvents();  // the previous body goes by deleteLater
    // A chart whose body is a QLabel is showing text; any other body is a drawn chart.
    for (QWidget* body : chart->findChildren<QWidget*>(QStringLiteral("chartBody")))
        if (auto* label = qobject_cast<QLabel*>(body)) return label->text();
    return QString();
}

// The selection flags of the tiles, in tile order, for comparison against an expected list.
QList<bool> selection(const QList<IconOptionItem*>& tiles) {
    QList<bool> out;
    for (const IconOptionItem* tile : tiles) out << tile->is_selected();
    return out;
}

// Saves a filled image as map.png in FOLDER and returns its path. A later call with the same
// folder overwrites that file.
QString saved_png(const QString& folder, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor("#88aa66"));
    const QString path = folder + QStringLiteral("/map.png");
    image.save(path);
    return path;
}

// Pixel coordinates with no coord_type form a legacy mark, which the canvas converts to image
// fractions.
const QString OLD_TEXT_MARK =
    QStringLiteral(R"({"annotations": [{"type": "text", "x": 100, "y": 50, "text": "村委"}]})");

// The texts a chart draws of one kind ("category", "value", "name", "share") that are shown.
QList<QGraphicsSimpleTextItem*> chart_texts(ChartWidget* chart, const QString& kind) {
    QList<QGraphicsSimpleTextItem*> out;
    auto* view = chart->findChild<QGraphicsView*>();
    if (!view) return out;
    // Texts are tagged by kind in data slot 0. Hidden ones are left out, so labels a chart hides
    // for lack of room are not checked.
    for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder))
        if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
            if (text->isVisible() && text->data(0).toString() == kind) out << text;
    return out;
}

// Where a text's ink lies in the view, turned as it is drawn.
QPolygonF ink(const QGraphicsSimpleTextItem* text) {
    // tightBoundingRect is measured from the baseline, so moving it down by the ascent puts it in
    // the item's own top-left coordinates. mapToScene then applies any rotation, which yields a
    // polygon.
    const QFontMetricsF metrics(text->font());
    return text->mapToScene(
        metrics.tightBoundingRect(text->text()).translated(0, metrics.ascent()));
}

// The first pair of TEXTS whose ink overlaps, as "a / b"; empty when none does.
QString overlapping(const QList<QGraphicsSimpleTextItem*>& texts) {
    // Compares every pair once (i < j). Polygons are used rather than bounding boxes so that
    // rotated texts are tested as drawn.
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j)
            if (ink(texts.at(i)).intersects(ink(texts.at(j))))
                return texts.at(i)->text() + QStringLiteral(" / ") + texts.at(j)->text();
    return QString();
}

// The first of TEXTS drawn partly outside VIEW; empty when none is.
QString outside(const QList<QGraphicsSimpleTextItem*>& texts, const QGraphicsView* view) {
    // The viewport rectangle starts at (0, 0). A text counts as outside when the bounding box of
    // its ink is not wholly within it.
    const QRectF room(QPointF(), QSizeF(view->viewport()->size()));
    for (const QGraphicsSimpleTextItem* text : texts)
        if (!room.contains(ink(text).boundingRect())) return text->text();
    return QString();
}

void wheel(QWidget* target, const QPoint& at, int delta) {
    // One notch is a delta of 120. The event goes straight to TARGET, so no real cursor position
    // or focus is involved.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void drag(QWidget* target, const QPoint& from, const QPoint& to) {
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    // A hand-built move event reports the left button as held between press and release, so the
    // drawing tools see a drag.
    QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
}
}  // namespace

class TestHomePage : public QObject {
    Q_OBJECT

private slots:
    // First: the chart plugin is loaded at most once per process once it loads.
    void charts_without_their_plugin_say_so_and_the_page_works();
    void cards_and_shortcuts_follow_modules_and_account();
    void new_database_banner_placeholders_and_zero_charts();
    void chart_texts_read_whole_and_apart_data();
    void chart_texts_read_whole_and_apart();
    void overview_tiles_keep_at_most_eight();
    void saving_refuses_empty_lists_and_refreshes_the_home_page();
    void moved_tiles_are_saved_in_their_new_order();
    void restoring_defaults_selects_every_card();
    void uploading_a_map_image_keeps_the_marks();
    void old_mark_converted_and_stored_by_the_editor();
    void editor_draws_selects_and_deletes();
    void wheel_zoom_stops_at_its_limits();
    void leaving_the_editor_stores_or_discards();
};

// An empty plugin directory is given through HLT_TEST_PLUGIN_DIR. Both charts show their failure
// text while all 8 cards still appear, and a refresh retries and fails again.
void TestHomePage::charts_without_their_plugin_say_so_and_the_page_works() {
    TestDataDir dir;
    init_db();
    QTemporaryDir empty;
    {
        ScopedEnv no_plugins("HLT_TEST_PLUGIN_DIR", empty.path().toUtf8());
        HomePage page(QStringLiteral("禾邻通"));
        QCOMPARE(chart_text(page.bar_chart), QStringLiteral("图表组件加载失败"));
        QCOMPARE(chart_text(page.pie_chart), QStringLiteral("图表组件加载失败"));
        QCOMPARE(targets(&page, "statCard").size(), 8);
        page.refresh_all();
        QCOMPARE(chart_text(page.bar_chart), QStringLiteral("图表组件加载失败"));
    }
    // A later chart tries again.
    {
        // A resident is added so that the later pie has a non-zero metric. With every count at 0
        // the pie shows a prompt instead, as the new-database case shows, which would hide whether
        // the chart loaded.
        auto conn = open_db();
        conn->exec(QStringLiteral("INSERT INTO resident (name) VALUES ('甲')"));
    }
    ChartWidget chart(QStringLiteral("pie"));
    chart.refresh();
    QCOMPARE(chart_text(&chart), QString());
}

// With 学生管理 disabled, the cards are the first eight in catalogue order without it. Clicks on card
// 2 and shortcut 1 send open requests through the test context.
void TestHomePage::cards_and_shortcuts_follow_modules_and_account() {
    TestDataDir dir;
    init_db();
    set_enabled_modules(all_but("学生管理"));
    TestContext context;
    HomePage page(QStringLiteral("禾邻通"), nullptr, &context);
    QCOMPARE(targets(&page, "statCard"),
             (QStringList{"居民信息", "居户档案", "高龄老人", "死亡月报", "党员管理", "低保户",
                          "残疾人", "特困供养户"}));
    QTest::mouseClick(page.findChildren<QFrame*>("statCard").at(2), Qt::LeftButton);
    QTest::mouseClick(page.findChildren<QFrame*>("shortcutTile").at(1), Qt::LeftButton);
    QCOMPARE(context.requests, (QStringList{"open|高龄老人|", "open|党员管理|"}));

    set_enabled_modules(module_names());
    // The sub-account lacks 党员管理, so its card and shortcut disappear and another card fills the
    // eighth place. The bar chart still selects party_member and the pie draws its 2 rows, because
    // charts ignore the account.
    context.user =
        make_session("组员", "sub_user", QVariant(json_dumps_list(all_but("党员管理"))), 2);
    {
        auto conn = open_db();
        conn->exec(QStringLiteral("INSERT INTO party_member (name) VALUES ('甲'), ('乙')"));
    }
    page.refresh_all();
    QVERIFY(!targets(&page, "statCard").contains("党员管理"));
    QCOMPARE(targets(&page, "statCard").size(), 8);
    QCOMPARE(targets(&page, "shortcutTile"),
             (QStringList{"居民信息", "低保户", "残疾人", "退役军人", "经济合同", "矛盾调解",
                          "待办提醒"}));
    QVERIFY(page.bar_chart->selected_ids.contains("party_member"));
    QCOMPARE(chart_text(page.pie_chart), QString());  // 党员 counts 2: a pie is drawn
    // The total sums only the cards shown, and the 2 party members belong to no shown card, so it
    // stays 0.
    QCOMPARE(page.total_label->text(), QStringLiteral("共 0 条业务数据"));

    // An empty stored shortcut list is read as no shortcuts, not as a fallback to the defaults,
    // and the page shows a placeholder. processEvents lets the old tiles' deferred deletion finish
    // first.
    store("shortcut_modules", "[]");
    page.refresh_all();
    QApplication::processEvents();
    QVERIFY(targets(&page, "shortcutTile").isEmpty());
    QStringList texts;
    for (QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
    QVERIFY(texts.contains("暂无快捷入口"));
}

void TestHomePage::new_database_banner_placeholders_and_zero_charts() {
    TestDataDir dir;
    init_db();
    // A fixed clock and a Chinese locale make the banner's date text predictable.
    TestClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    HomePage page(QStringLiteral("东村村委"));
    QCOMPARE(page.findChild<QLabel*>("welcomeTitle")->text(), QStringLiteral("欢迎使用 东村村委"));
    QCOMPARE(page.findChild<QLabel*>("welcomeDate")->text(),
             QStringLiteral("今天是 2026年12月14日 Monday，祝您工作顺利！"));
    // Every metric counts 0: no pie, but bars of height 0.
    QCOMPARE(chart_text(page.pie_chart), QStringLiteral("请在首页设置中选择指标"));
    QCOMPARE(chart_text(page.bar_chart), QString());
    QCOMPARE(page.findChild<QLabel*>("totalLabel")->text(), QStringLiteral("共 0 条业务数据"));
    // An empty roster shows a placeholder line. After a row with a NULL time is added, clicking
    // the widget's first button reloads it and shows 未设置 and - for the missing fields.
    QCOMPARE(page.duty->list->item(0)->text(), QStringLiteral("暂无值班安排数据"));
    {
        auto conn = open_db();
        conn->exec(QStringLiteral("INSERT INTO duty_schedule (duty_time) VALUES (NULL)"));
    }
    page.duty->findChild<QPushButton*>()->click();
    QCOMPARE(page.duty->list->item(0)->text(), QStringLiteral("📅 未设置  👤 -"));
}

// The sizes are the chart's smallest on the page, a common window and a roomy one. Only the
// smallest is too narrow to name every bar.
void TestHomePage::chart_texts_read_whole_and_apart_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("every_name");  // else every second (third …) bar is named
    // A chart of the home page at its smallest, at a common window, and a roomy one.
    QTest::newRow("smallest page") << QSize(290, 200) << false;
    QTest::newRow("common window") << QSize(360, 260) << true;
    QTest::newRow("wide") << QSize(900, 420) << true;
}

void TestHomePage::chart_texts_read_whole_and_apart() {
    QFETCH(QSize, size);
    QFETCH(bool, every_name);
    TestDataDir dir;
    init_db();
    // Every card of the catalogue, as the default configuration charts them: one large register
    // and many small ones, so that most wedges are thin.
    QList<ChartMetric> metrics;
    const QStringList ids = dashboard_card_ids();
    // Counts are 1268 for the first card and 352 for the second, then 3 + (i × 7) mod 40: for
    // example 17 for i = 2, 24 for i = 3 and 8 for i = 6. That makes 2090 in all.
    for (int i = 0; i < ids.size(); ++i)
        metrics.append({ids.at(i), find_dashboard_card(ids.at(i))->label,
                        i == 0 ? 1268 : i == 1 ? 352 : 3 + (i * 7) % 40, "#5B7FFF"});
    // largest points into metrics, which is not changed afterwards, so the pointer stays valid.
    const ChartMetric* largest = &metrics.first();

    ChartWidget bar(QStringLiteral("bar"));
    ChartWidget pie(QStringLiteral("pie"));
    // Both charts get the same metrics with no selected ids, then are shown and exposed so that
    // they lay out at SIZE.
    for (ChartWidget* chart : {&bar, &pie}) {
        chart->show_metrics(QStringList(), metrics);
        chart->resize(size);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart));
    }
    QTest::qWait(50);  // the charts lay out and place their texts

    // Bars' names whole (not cut to "…"), inside the chart, clear of their neighbours; where
    // bars stand closer than a line, every n-th bar from the first is named.
    const QList<QGraphicsSimpleTextItem*> names = chart_texts(&bar, "category");
    QStringList written;
    for (const QGraphicsSimpleTextItem* name : names) written << name->text();
    QStringList labels;
    for (const ChartMetric& metric : metrics) labels << metric.label;
    if (every_name) {
        QCOMPARE(written, labels);
    } else {
        QVERIFY(written.size() >= 2 && written.size() < labels.size());
        // The stride is read from the second name shown. If it is labels[2], every second bar is
        // named, and the i-th name must then be labels[i × step].
        const int step = int(labels.indexOf(written.at(1)));
        for (int i = 0; i < written.size(); ++i) QCOMPARE(written.at(i), labels.at(i * step));
    }
    auto* bar_view = bar.findChild<QGraphicsView*>();
    QCOMPARE(outside(names, bar_view), QString());
    QCOMPARE(overlapping(names), QString());
    const QList<QGraphicsSimpleTextItem*> values = chart_texts(&bar, "value");
    QVERIFY(!values.isEmpty());
    // Values run in metric order, so the first one is the 1268 of the first card.
    QCOMPARE(values.first()->text(), QStringLiteral("1268"));
    QCOMPARE(overlapping(values), QString());

    // The pie: names and shares apart and inside, shares upright, the largest wedge labelled.
    auto* pie_view = pie.findChild<QGraphicsView*>();
    const QList<QGraphicsSimpleTextItem*> wedge_names = chart_texts(&pie, "name");
    const QList<QGraphicsSimpleTextItem*> shares = chart_texts(&pie, "share");
    QVERIFY(wedge_names.size() >= 2);
    QCOMPARE(overlapping(wedge_names + shares), QString());
    QCOMPARE(outside(wedge_names + shares, pie_view), QString());
    // The largest wedge, 1268 of 2090 or about 61 %, must carry its name.
    QVERIFY(std::any_of(wedge_names.begin(), wedge_names.end(), [&](auto* text) {
        return text->text() == largest->label;
    }));
    QVERIFY(!shares.isEmpty());
    // A share's transform is only a translation, so no share text is rotated.
    for (const QGraphicsSimpleTextItem* share : shares)
        QVERIFY2(share->sceneTransform().isTranslating() || share->sceneTransform().isIdentity(),
                 qPrintable(share->text()));
}

// All 22 tiles are selected by default against a limit of 8. A click that goes beyond the limit
// shows a warning, and the rule releases tiles from the end of the tile order.
void TestHomePage::overview_tiles_keep_at_most_eight() {
    TestDataDir dir;
    init_db();
    ScriptedPrompts prompts;
    DashboardSettingsPage page;
    QList<IconOptionItem*>& tiles = page.overview.tiles;
    QCOMPARE(page.counter->text(), QStringLiteral("已选 22/8"));
    // A click on a selected tile of the 22 unselects it, and the rule unselects the last.
    QTest::mouseClick(tiles.at(0), Qt::LeftButton);
    QVERIFY(!tiles.at(0)->is_selected());
    QVERIFY(!tiles.at(21)->is_selected());
    QVERIFY(tiles.at(20)->is_selected());
    // The click removes two selections, 22 − 2 = 20, still above 8. A single click releases only
    // one tile, not everything past the eighth.
    QCOMPARE(page.counter->text(), QStringLiteral("已选 20/8"));
    QCOMPARE(prompts.messages(), QStringList{"warning|提示|最多只能选择8个数据概览卡片"});

    // Positions 2 to 9 selected, then position 1: position 9 gives way.
    for (IconOptionItem* tile : tiles) tile->set_selected(false);
    for (int i = 1; i <= 8; ++i) tiles.at(i)->set_selected(true);
    prompts.clear();
    // Selecting tile 0 makes nine selected. The ninth in tile order, tile 8, is released, so tiles
    // 0–7 stay selected.
    QTest::mouseClick(tiles.at(0), Qt::LeftButton);
    QList<bool> expected(22, false);
    for (int i = 0; i < 8; ++i) expected[i] = true;
    QCOMPARE(selection(tiles), expected);
    QCOMPARE(page.counter->text(), QStringLiteral("已选 8/8"));
    QCOMPARE(prompts.shown.size(), 1);
    // The other lists have no limit.
    for (IconOptionItem* tile : page.shortcuts.tiles)
        if (!tile->is_selected()) QTest::mouseClick(tile, Qt::LeftButton);
    // Selecting every shortcut tile adds no prompt, so the count of shown prompts stays at 1.
    QCOMPARE(prompts.shown.size(), 1);
}

void TestHomePage::saving_refuses_empty_lists_and_refreshes_the_home_page() {
    TestDataDir dir;
    init_db();
    store("village_map_title", "旧标题");
    ScriptedPrompts prompts;
    DashboardSettingsPage page;
    HomePage home(QStringLiteral("禾邻通"));
    // The home page follows the settings page, so a save there refreshes it.
    home.follow_settings(&page);
    QCOMPARE(home.village_map->title->text(), QStringLiteral("旧标题"));
    QCOMPARE(page.title_edit->text(), QStringLiteral("旧标题"));

    // With no bar metric in any group, saving warns and writes nothing. Neither the chart options
    // nor the card list appear in sys_config, which init_db leaves without them as well.
    for (TileGrid& grid : page.bar_groups)
        for (IconOptionItem* tile : grid.tiles) tile->set_selected(false);
    button(&page, "保存设置")->click();
    QCOMPARE(prompts.messages(), QStringList{"warning|提示|至少需要保留一个数据对比指标"});
    QCOMPARE(stored("SELECT COUNT(*) FROM sys_config WHERE key LIKE '%chart%' OR key = "
                    "'dashboard_cards'"),
             QStringLiteral("0"));

    // Two cards, one bar metric, no shortcut, an empty title.
    page.bar_groups.at(1).tiles.at(0)->set_selected(true);
    for (int i = 2; i < page.overview.tiles.size(); ++i)
        page.overview.tiles.at(i)->set_selected(false);
    for (IconOptionItem* tile : page.shortcuts.tiles) tile->set_selected(false);
    page.title_edit->setText("  ");
    prompts.clear();
    button(&page, "保存设置")->click();
    QCOMPARE(
        prompts.messages(),
        QStringList{"info|成功|首页设置已保存！\n\n数据概览：2 个\n快捷入口：0 个\n数据对比：1 "
                    "个\n数据分布：22 个\n首页已自动刷新。"});
    // Only selected tiles are stored, in tile order. The empty shortcut list is stored as [], and
    // the blank title deletes its row, so the title falls back to 村居布局.
    QCOMPARE(config_value("dashboard_cards"), QStringLiteral("[\"resident\", \"household\"]"));
    QCOMPARE(config_value("bar_chart_options"), QStringLiteral("[\"party_member\"]"));
    QCOMPARE(config_value("shortcut_modules"), QStringLiteral("[]"));
    QCOMPARE(config_value("group_per_row"), QStringLiteral("{}"));
    QCOMPARE(stored("SELECT COUNT(*) FROM sys_config WHERE key = 'village_map_title'"),
             QStringLiteral("0"));
    // Each save also writes a log entry with the same counts.
    QCOMPARE(stored("SELECT op_desc FROM sys_log WHERE op_type = '首页设置'"),
             QStringLiteral("保存首页设置：2个数据卡片，0个快捷入口，1个对比指标，22个分布指标"));
    // The home page followed.
    QApplication::processEvents();
    QCOMPARE(targets(&home, "statCard"), (QStringList{"居民信息", "居户档案"}));
    QCOMPARE(home.village_map->title->text(), QStringLiteral("村居布局"));
    QCOMPARE(home.bar_chart->selected_ids, QStringList{"party_member"});
}

// The stored card list holds an unknown id and a duplicate. The page shows fund then resident as
// selected, in stored order, then the remaining catalogue cards unselected, 22 tiles in all.
void TestHomePage::moved_tiles_are_saved_in_their_new_order() {
    TestDataDir dir;
    init_db();
    store("dashboard_cards", R"(["fund", "nope", "resident", "fund"])");
    store("shortcut_modules", R"(["低保户", "居民信息"])");
    ScriptedPrompts prompts;
    DashboardSettingsPage page;
    QCOMPARE(page.overview.tiles.at(0)->item_id, QStringLiteral("fund"));
    QCOMPARE(page.overview.tiles.at(1)->item_id, QStringLiteral("resident"));
    QCOMPARE(page.overview.tiles.at(2)->item_id, QStringLiteral("household"));
    QCOMPARE(page.overview.tiles.size(), 22);
    QCOMPARE(page.counter->text(), QStringLiteral("已选 2/8"));

    const auto click = [](IconOptionItem* tile, const char* name) {
        tile->findChild<QToolButton*>(name)->click();
    };
    IconOptionItem* fund = page.overview.tiles.at(0);
    // Moving a tile past either end of the list leaves it in place.
    click(fund, "moveUp");  // already first: stays
    QCOMPARE(page.overview.tiles.at(0), fund);
    click(fund, "moveDown");
    QCOMPARE(page.overview.tiles.at(1), fund);
    // The grid follows the list.
    int row, column, span_r, span_c;
    // A tile's grid cell follows its list index, so index 1 sits in column 1 of the first row.
    page.overview.grid->getItemPosition(page.overview.grid->indexOf(fund), &row, &column, &span_r,
                                        &span_c);
    QCOMPARE(column, 1);
    IconOptionItem* low_income = page.shortcuts.tiles.at(0);
    click(low_income, "moveDown");
    IconOptionItem* last = page.shortcuts.tiles.last();
    click(last, "moveDown");  // already last: stays
    QCOMPARE(page.shortcuts.tiles.last(), last);
    // The save stores the selected tiles in their new order: resident before fund, and 居民信息 before
    // 低保户.
    button(&page, "保存设置")->click();
    QCOMPARE(config_value("dashboard_cards"), QStringLiteral("[\"resident\", \"fund\"]"));
    QCOMPARE(config_value("shortcut_modules"), QStringLiteral("[\"居民信息\", \"低保户\"]"));
}

void TestHomePage::restoring_defaults_selects_every_card() {
    TestDataDir dir;
    init_db();
    store("dashboard_cards", R"(["fund"])");
    store("pie_chart_options", R"(["fund"])");
    store("village_map_title", "东村");
    ScriptedPrompts prompts;
    DashboardSettingsPage page;
    // Restoring asks first. With no answer queued, the prompt counts as No and nothing changes.
    button(&page, "恢复默认")->click();  // answered No
    QCOMPARE(config_value("dashboard_cards"), QStringLiteral("[\"fund\"]"));
    // Yes stores the defaults: all 22 cards and pie metrics, and 4 shortcuts per row, with every
    // tile selected. The tiles keep their current order and the map title stays as stored.
    prompts.answers << QMessageBox::Yes;
    button(&page, "恢复默认")->click();
    QCOMPARE(prompts.shown.last().text, QStringLiteral("已恢复默认首页设置"));
    QCOMPARE(get_dashboard_config().cards.size(), 22);
    QCOMPARE(get_dashboard_config().pie_opts.size(), 22);
    QCOMPARE(config_value("shortcuts_per_row"), QStringLiteral("4"));
    QCOMPARE(page.counter->text(), QStringLiteral("已选 22/8"));
    QCOMPARE(page.overview.tiles.at(0)->item_id, QStringLiteral("fund"));  // order kept
    QCOMPARE(selection(page.pie_groups.at(0).tiles), QList<bool>(5, true));
    QCOMPARE(village_map_title(), QStringLiteral("东村"));
}

void TestHomePage::uploading_a_map_image_keeps_the_marks() {
    TestDataDir dir;
    init_db();
    // A stored line mark with its own colour must survive an image upload.
    store(
        "village_map_data",
        R"({"annotations": [{"type": "line", "x": 0.1, "y": 0.1, "x2": 0.5, "y2": 0.5, "color": "#112233", "width": 4, "coord_type": "image"}]})");
    ScriptedPrompts prompts;
    DashboardSettingsPage page;
    HomePage home(QStringLiteral("禾邻通"));
    home.follow_settings(&page);
    QCOMPARE(page.map_status->text(), QStringLiteral("未上传图片"));

    QTemporaryDir files;
    QFile not_image(files.filePath("fake.png"));
    QVERIFY(not_image.open(QIODevice::WriteOnly));
    not_image.write("no picture here");
    not_image.close();
    // The file prompt answers in turn. The fake file comes first and is refused with a warning,
    // leaving the stored value unchanged; then comes a real 60 × 30 PNG.
    prompts.file_answers << not_image.fileName() << saved_png(files.path(), QSize(60, 30));
    const QString before = config_value("village_map_data");
    button(&page, "选择图片")->click();
    QCOMPARE(prompts.messages(), QStringList{"warning|提示|图片加载失败"});
    QCOMPARE(config_value("village_map_data"), before);

    button(&page, "选择图片")->click();
    QCOMPARE(prompts.shown.last().text, QStringLiteral("村居布局图片已上传，首页将自动刷新显示"));
    // The upload stores the image at 60 × 30 and keeps the existing mark with its colour. It also
    // updates the status text and the home page's canvas.
    const auto data = load_village_map();
    QVERIFY(data);
    QCOMPARE(QImage::fromData(data->image_png).size(), QSize(60, 30));
    QCOMPARE(data->marks.size(), 1);
    QCOMPARE(data->marks.at(0).color, QStringLiteral("#112233"));
    QCOMPARE(page.map_status->text(), QStringLiteral("✓ 已上传图片"));
    QCOMPARE(home.village_map->canvas->background().size(), QSize(60, 30));
}

void TestHomePage::old_mark_converted_and_stored_by_the_editor() {
    TestDataDir dir;
    init_db();
    store("village_map_data", OLD_TEXT_MARK);
    VillageMapCanvas canvas;
    // On a 400 × 200 canvas the legacy mark at pixel (100, 50) becomes (0.25, 0.25) as soon as it
    // is set.
    canvas.resize(400, 200);
    canvas.set_annotations(load_village_map()->marks);
    const MapMark mark = canvas.annotations().at(0);
    QVERIFY(mark.image_coords);
    QCOMPARE(QPointF(mark.x, mark.y), QPointF(0.25, 0.25));
    // Unchanged on screen, converted in the stored value at the next save.
    VillageMapFullScreenDialog editor(&canvas);
    // finish stores the canvas's marks, now flagged with coord_type image, at an unchanged
    // position.
    editor.finish();
    const auto data = load_village_map();
    QCOMPARE(QPointF(data->marks.at(0).x, data->marks.at(0).y), QPointF(0.25, 0.25));
    QVERIFY(config_value("village_map_data").contains("\"coord_type\": \"image\""));

    // The home map loads before it is laid out: the old mark waits for the canvas's real size.
    store("village_map_data", OLD_TEXT_MARK);
    // Created before it has a size, the widget keeps the mark in its legacy form. Once shown, it
    // converts the mark using the laid-out canvas size, so the expected fractions use the canvas's
    // actual width and height.
    VillageMapWidget map;
    QVERIFY(!map.canvas->annotations().at(0).image_coords);
    map.resize(400, 300);
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    const MapMark shown = map.canvas->annotations().at(0);
    QVERIFY(shown.image_coords);
    QCOMPARE(QPointF(shown.x, shown.y),
             QPointF(100.0 / map.canvas->width(), 50.0 / map.canvas->height()));
}

void TestHomePage::editor_draws_selects_and_deletes() {
    TestDataDir dir;
    init_db();
    ScriptedPrompts prompts;
    VillageMapCanvas home_canvas;
    home_canvas.resize(400, 300);
    // The editor works on its own canvas, reached through editor.canvas, rather than on
    // home_canvas.
    VillageMapFullScreenDialog editor(&home_canvas);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    VillageMapCanvas* canvas = editor.canvas;
    const QPoint centre = canvas->rect().center();

    button(&editor, "直线")->click();
    QCOMPARE(canvas->draw_mode(), QStringLiteral("line"));
    // A drag of 4 px draws nothing. The 60 px drag from centre − 100 to centre − 40 adds a line.
    drag(canvas, centre, centre + QPoint(4, 0));
    QVERIFY(canvas->annotations().isEmpty());  // 4 pixels: nothing
    drag(canvas, centre - QPoint(100, 0), centre - QPoint(40, 0));
    QCOMPARE(canvas->annotations().size(), 1);
    button(&editor, "直线")->click();  // the active tool again: no tool
    QCOMPARE(canvas->draw_mode(), QStringLiteral("none"));

    button(&editor, "矩形")->click();
    drag(canvas, centre - QPoint(30, 30), centre + QPoint(30, 30));
    button(&editor, "标注")->click();
    // Each click with the annotation tool asks for a text. The blank answer adds nothing, and the
    // second is trimmed to 村委会.
    prompts.text_answers << QStringLiteral("   ") << QStringLiteral(" 村委会 ");
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);  // blank: nothing
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(canvas->annotations().size(), 3);
    QCOMPARE(canvas->annotations().at(2).text, QStringLiteral("村委会"));
    QCOMPARE(canvas->annotations().at(1).type, QStringLiteral("rectangle"));
    // The dot is stored at the image fraction of the clicked point.
    QCOMPARE(QPointF(canvas->annotations().at(2).x, canvas->annotations().at(2).y),
             to_image_fraction(centre, canvas->display_rect()));

    prompts.clear();
    // Delete with nothing selected shows a hint instead of deleting.
    button(&editor, "删除选中")->click();
    QCOMPARE(prompts.messages(), QStringList{"info|提示|请先使用「选择」工具选中要删除的元素"});
    // The dot lies on the rectangle and was drawn later: it is the one selected.
    button(&editor, "选择")->click();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(canvas->selected(), QList<int>{2});
    // A Ctrl-click at centre − 70 hits the line, which runs from centre − 100 to centre − 40, and
    // adds index 0 to the selection. A second Ctrl-click removes it, and a third adds it back.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, centre - QPoint(70, 0));
    QCOMPARE(canvas->selected(), (QList<int>{2, 0}));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, centre - QPoint(70, 0));
    QCOMPARE(canvas->selected(), QList<int>{2});
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, centre - QPoint(70, 0));
    // Delete removes both selected marks, 2 and 0, which leaves the rectangle at index 0.
    QTest::keyClick(&editor, Qt::Key_Delete);
    QCOMPARE(canvas->annotations().size(), 1);
    QCOMPARE(canvas->annotations().at(0).type, QStringLiteral("rectangle"));
    // A click on empty canvas clears the selection.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(canvas->selected().isEmpty());

    button(&editor, "清空全部")->click();  // answered 取消
    QCOMPARE(canvas->annotations().size(), 1);
    // Ok confirms the clear.
    prompts.answers << QMessageBox::Ok;
    button(&editor, "清空全部")->click();
    QVERIFY(canvas->annotations().isEmpty());
}

void TestHomePage::wheel_zoom_stops_at_its_limits() {
    TestDataDir dir;
    init_db();
    VillageMapCanvas home_canvas;
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    home_canvas.set_background(image, QByteArray("png"));
    home_canvas.resize(300, 200);
    // The home canvas ignores the wheel; only the editor zooms.
    wheel(&home_canvas, home_canvas.rect().center(), 120);
    QCOMPARE(home_canvas.get_scale_percent(), QStringLiteral("100%"));  // no zoom on the home page
    VillageMapFullScreenDialog editor(&home_canvas);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QPoint at = editor.canvas->rect().center() + QPoint(50, 20);
    const QPointF under = to_image_fraction(at, editor.canvas->display_rect());
    // One notch zooms to 115% and keeps the image point under the mouse in place, within 1e-6.
    wheel(editor.canvas, at, 120);
    QCOMPARE(editor.scale_label->text(), QStringLiteral("115%"));
    const QPointF still = to_image_fraction(at, editor.canvas->display_rect());
    QVERIFY(qAbs(still.x() - under.x()) < 1e-6 && qAbs(still.y() - under.y()) < 1e-6);
    // Thirty more notches would pass 1000%, so the zoom stops there. Forty notches down stop at
    // 20%.
    for (int i = 0; i < 30; ++i) wheel(editor.canvas, at, 120);
    QCOMPARE(editor.scale_label->text(), QStringLiteral("1000%"));
    for (int i = 0; i < 40; ++i) wheel(editor.canvas, at, -120);
    QCOMPARE(editor.scale_label->text(), QStringLiteral("20%"));
    // Fit to window resets zoom and pan, so the display rectangle equals the unzoomed one for this
    // canvas and image.
    button(&editor, "适应窗口")->click();
    QCOMPARE(editor.scale_label->text(), QStringLiteral("100%"));
    QCOMPARE(editor.canvas->display_rect(),
             map_display_rect(QSizeF(editor.canvas->size()), QSizeF(300, 200)));
}

// reject discards an uploaded image, while Escape ends with the editor having stored it. On an
// editor opened over an unreadable stored value, finish without any change stores nothing.
void TestHomePage::leaving_the_editor_stores_or_discards() {
    TestDataDir dir;
    init_db();
    ScriptedPrompts prompts;
    QTemporaryDir files;
    store(
        "village_map_data",
        R"({"annotations": [{"type": "annotation", "x": 0.5, "y": 0.5, "text": "村委", "coord_type": "image"}]})");
    VillageMapWidget map;
    {
        // The window's close button discards.
        VillageMapFullScreenDialog editor(map.canvas);
        prompts.file_answers << saved_png(files.path(), QSize(80, 40));
        button(&editor, "上传图片")->click();
        // After reject, neither the stored value nor the home canvas has an image.
        editor.reject();
        QVERIFY(!load_village_map()->image_png.size());
        QVERIFY(map.canvas->background().isNull());
    }
    {
        VillageMapFullScreenDialog editor(map.canvas);
        prompts.file_answers << saved_png(files.path(), QSize(80, 40));
        button(&editor, "上传图片")->click();
        // Unlike reject, Escape leaves the editor with its changes stored: the 80 × 40 image is
        // saved and the existing mark is kept.
        QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(editor.stored());
    }
    const auto data = load_village_map();
    QCOMPARE(QImage::fromData(data->image_png).size(), QSize(80, 40));
    QCOMPARE(data->marks.size(), 1);
    QCOMPARE(data->marks.at(0).text, QStringLiteral("村委"));
    QCOMPARE(map.canvas->background().size(), QSize(80, 40));

    // A stored value that does not read is left alone unless something is changed.
    store("village_map_data", "{not json");
    // The unreadable stored value loads as no marks.
    map._load_from_db();
    QVERIFY(map.canvas->annotations().isEmpty());
    {
        VillageMapFullScreenDialog editor(map.canvas, nullptr, true);
        // With nothing changed, finish stores nothing, so the unreadable text stays exactly as it
        // was.
        editor.finish();
        QVERIFY(!editor.stored());
    }
    QCOMPARE(config_value("village_map_data"), QStringLiteral("{not json"));
}

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
