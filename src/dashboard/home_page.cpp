/*
 * Builds the home page inside a scroll area and rebuilds its data-driven parts on every refresh.
 * The constructor lays out the banner, the row of statistic cards, two charts, the village map,
 * the shortcuts grid and the duty list, then calls refresh_all. refresh_all loads one
 * DashboardData for the current viewer, rebuilds the cards and shortcut tiles from scratch, and
 * hands the chart and duty data to their widgets. Clicks open a module through open_page, which
 * does nothing without an AppContext. follow_settings links the settings page's signals to a
 * refresh and to the map widget's reloads.
 */
#include "dashboard/home_page.h"

#include "core/clock.h"
#include "core/enabled_modules.h"
#include "core/module_registry.h"
#include "dashboard/chart_widget.h"
#include "dashboard/dashboard_data.h"
#include "dashboard/dashboard_settings_page.h"
#include "dashboard/duty_widget.h"
#include "dashboard/village_map_widget.h"
#include "ui/app_context.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Shortcut tiles fill the grid row by row, so the tile at index 5 lands in row 1, column 1.
constexpr int SHORTCUTS_PER_ROW = 4;

// A one-line label of a statistic card that never cuts its text: where the card is narrower
// than the text (a six-digit count, or the smallest window), it is drawn in a smaller font.
class FittingLabel : public QLabel {
public:
    FittingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        // An ignored horizontal policy lets the layout make the label narrower than its text, and
        // paintEvent then shrinks the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    // QLabel's own painting is replaced entirely, so the label's alignment, indent and rich text
    // settings have no effect here.
    void paintEvent(QPaintEvent*) override {
        QFont shown = font();
        const qreal room = contentsRect().width();
        const qreal wide = QFontMetricsF(shown).horizontalAdvance(text());
        // The font is scaled by room / wide, so text 200 px wide with 150 px of room at 16 px
        // becomes 12 px. room > 0 skips labels that have no width yet, and the floor of 8 px or 6
        // pt can still leave very narrow text clipped.
        if (wide > room && room > 0) {
            // A font set in points reports a pixel size of -1, so its point size is scaled
            // instead.
            if (shown.pixelSize() > 0)
                shown.setPixelSize(std::max(8, int(shown.pixelSize() * room / wide)));
            else
                shown.setPointSizeF(std::max(6.0, shown.pointSizeF() * room / wide));
        }
        QPainter painter(this);
        painter.setFont(shown);
        painter.setPen(palette().color(foregroundRole()));
        // The text is always left-aligned and vertically centred within the contents rectangle.
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// takeAt(0) runs until it returns null. Only widget items are hidden and detached; every other
// item is just deleted.
void clear_layout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Out of the page at once; deleted later, as a click on it may be what refreshes.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// "rgba(r, g, b, 0.12)" of "#RRGGBB".
QString faint(const QString& color) {
    // QColor parses the hex name, so "#3b6fe0" becomes "rgba(59, 111, 224, 0.12)".
    const QColor c(color);
    return QStringLiteral("rgba(%1, %2, %3, 0.12)").arg(c.red()).arg(c.green()).arg(c.blue());
}
}  // namespace

ClickableFrame::ClickableFrame(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickableFrame::mousePressEvent(QMouseEvent* event) {
    // Only a left press emits clicked and is consumed, on press rather than release. Other buttons
    // get QFrame's normal handling.
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        return;
    }
    QFrame::mousePressEvent(event);
}

// The target page is also kept as the card's "target" property. The hover rule sits on the card
// itself, so each card's border uses its own colour.
ClickableFrame* create_stat_card(const QString& color, qint64 num, const QString& label,
                                 const QString& icon_text, const QString& target_page,
                                 const std::function<void(const QString&)>& open, QWidget* parent) {
    auto* card = new ClickableFrame(parent);
    card->setObjectName(QStringLiteral("statCard"));
    card->setProperty("target", target_page);
    card->setAttribute(Qt::WA_Hover);
    card->setStyleSheet(QStringLiteral("QFrame#statCard:hover { background-color: #f5f8ff; "
                                       "border: 1px solid %1; }")
                            .arg(color));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(icon_text, card);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; "
                                       "font-size: 20px;")
                            .arg(faint(color), color));
    row->addWidget(icon);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* name = new FittingLabel(label, card);
    name->setObjectName(QStringLiteral("statLabel"));
    column->addWidget(name);
    auto* number = new FittingLabel(QString::number(num), card);
    number->setObjectName(QStringLiteral("statNum"));
    column->addWidget(number);
    row->addLayout(column, 1);
    // open and target_page are captured by value so the handler outlives this call. An empty open
    // turns the click into a no-op.
    QObject::connect(card, &ClickableFrame::clicked, card, [open, target_page] {
        if (open) open(target_page);
    });
    return card;
}

HomePage::HomePage(const QString& name, QWidget* parent, AppContext* context)
    : QWidget(parent), sys_name(name), m_context(context) {
    setObjectName(QStringLiteral("homePage"));
    // The page's parts need 1100 × 680; in a smaller window (the window's default on a
    // 1366 × 768 or 1600 × 900 screen) the page scrolls instead of being cut at the edge.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // A resizable widget lets the content grow with the viewport above its minimum; below the
    // minimum, scroll bars appear instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setMinimumSize(1100, 680);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(build_banner());
    layout->addWidget(build_overview());

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* charts = new QVBoxLayout();
    charts->setSpacing(12);
    bar_chart = new ChartWidget(QStringLiteral("bar"), this);
    bar_chart->setObjectName(QStringLiteral("barChart"));
    pie_chart = new ChartWidget(QStringLiteral("pie"), this);
    pie_chart->setObjectName(QStringLiteral("pieChart"));
    charts->addWidget(bar_chart, 1);
    charts->addWidget(pie_chart, 1);
    // The stretches 3, 4 and 3 split the row's width, giving the map 40 %.
    row->addLayout(charts, 3);
    village_map = new VillageMapWidget(this);
    row->addWidget(village_map, 4);
    auto* right = new QVBoxLayout();
    right->setSpacing(12);
    right->addWidget(build_shortcuts());
    duty = new DutyWidget(this);
    right->addWidget(duty, 1);
    row->addLayout(right, 3);
    // Stretch 1 gives this row all the height left after the banner and the cards.
    layout->addLayout(row, 1);
    // The map is not refreshed here; it loads through its own widget.
    refresh_all();
}

QWidget* HomePage::build_banner() {
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("welcomeBanner"));
    banner->setStyleSheet(QStringLiteral(
        "QFrame#welcomeBanner { border-radius: 10px; background: qlineargradient(x1:0, y1:0, "
        "x2:1, y2:0, stop:0 #3b6fe0, stop:1 #5b9bff); } QFrame#welcomeBanner QLabel { color: "
        "white; background: transparent; }"));
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(24, 14, 24, 14);
    column->setSpacing(4);
    m_welcome = new QLabel(banner);
    m_welcome->setObjectName(QStringLiteral("welcomeTitle"));
    m_welcome->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    column->addWidget(m_welcome);
    m_date = new QLabel(banner);
    m_date->setObjectName(QStringLiteral("welcomeDate"));
    column->addWidget(m_date);
    // Must run after both labels exist, because set_sys_name writes to them.
    set_sys_name(sys_name);
    return banner;
}

void HomePage::set_sys_name(const QString& name) {
    sys_name = name;
    m_welcome->setText(QStringLiteral("欢迎使用 ") + sys_name);
    // The weekday in English whatever the system language.
    const QDate today = now_local().date();
    m_date->setText(QStringLiteral("今天是 ") + today.toString(QStringLiteral("yyyy年MM月dd日")) +
                    QLatin1Char(' ') + QLocale(QLocale::English).dayName(today.dayOfWeek()) +
                    QStringLiteral("，祝您工作顺利！"));
}

QWidget* HomePage::build_overview() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 10, 16, 12);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("数据概览"), card);
    title->setObjectName(QStringLiteral("statGroupTitle"));
    header->addWidget(title);
    header->addStretch();
    total_label = new QLabel(card);
    total_label->setObjectName(QStringLiteral("totalLabel"));
    header->addWidget(total_label);
    column->addLayout(header);
    // Left empty here; each refresh_all fills it with one card per statistic.
    m_cards_row = new QHBoxLayout();
    m_cards_row->setSpacing(10);
    column->addLayout(m_cards_row);
    return card;
}

QWidget* HomePage::build_shortcuts() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 10);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("快捷入口"), card);
    title->setObjectName(QStringLiteral("statGroupTitle"));
    header->addWidget(title);
    header->addStretch();
    auto* refresh_button = new QPushButton(QStringLiteral("刷新"), card);
    refresh_button->setObjectName(QStringLiteral("btnPlain"));
    // The shortcuts card's button reloads every data-driven part of the page, not only the
    // shortcuts.
    connect(refresh_button, &QPushButton::clicked, this, &HomePage::refresh_all);
    header->addWidget(refresh_button);
    column->addLayout(header);
    m_shortcut_grid = new QGridLayout();
    m_shortcut_grid->setSpacing(6);
    column->addLayout(m_shortcut_grid);
    return card;
}

void HomePage::follow_settings(QWidget* settings_page) {
    // qobject_cast yields null for any other widget or for a null pointer, so such a page is
    // silently ignored.
    auto* settings = qobject_cast<DashboardSettingsPage*>(settings_page);
    if (!settings) return;
    // A save can change the configuration and the map title, so both reload. The map image reloads
    // only on village_map_changed.
    connect(settings, &DashboardSettingsPage::dashboard_saved, this, [this] {
        refresh_all();
        village_map->load_title();
    });
    connect(settings, &DashboardSettingsPage::village_map_changed, village_map,
            &VillageMapWidget::_load_from_db);
}

DashboardViewer HomePage::viewer() const {
    // With a context, the viewer comes from the logged-in session. Without one, it falls back to
    // the enabled modules and every registered module name.
    if (m_context) return dashboard_viewer(m_context->session());
    return {get_enabled_modules(), true, module_names()};
}

void HomePage::open_page(const QString& name) {
    // Without a context, clicks on cards and shortcuts open nothing.
    if (m_context) m_context->navigator().open(name);
}

void HomePage::refresh_all() {
    // One load per refresh, so the cards, total, shortcuts, charts and duty list all come from the
    // same snapshot.
    const DashboardData data = load_dashboard(viewer());
    const auto open = [this](const QString& name) { open_page(name); };

    clear_layout(m_cards_row);
    // Each card gets stretch 1, so the cards share the row's width evenly.
    for (const StatCard& stat : data.cards)
        m_cards_row->addWidget(
            create_stat_card(stat.card.color, stat.count, stat.card.label, stat.card.icon(),
                             stat.card.target_module, open, this),
            1);
    total_label->setText(QStringLiteral("共 %1 条业务数据").arg(data.total));

    clear_layout(m_shortcut_grid);
    for (int i = 0; i < data.shortcuts.size(); ++i) {
        const ShortcutTile& shortcut = data.shortcuts.at(i);
        auto* tile = new ClickableFrame(this);
        tile->setObjectName(QStringLiteral("shortcutTile"));
        tile->setProperty("target", shortcut.module);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(3);
        auto* icon = new QLabel(shortcut.icon, tile);
        icon->setFixedSize(50, 50);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px; font-size: 22px;")
                                .arg(shortcut.color));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* name = new QLabel(shortcut.module, tile);
        // A fixed 58 px width with wrapping puts long module names on extra lines under the 50 px
        // icon instead of widening the tile.
        name->setFixedWidth(58);
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setStyleSheet(QStringLiteral("font-size: 12px; color: #475569;"));
        column->addWidget(name, 0, Qt::AlignHCenter);
        // Copied into a local so the lambda holds its own string rather than a reference into
        // data, which ends with this call.
        const QString target = shortcut.module;
        connect(tile, &ClickableFrame::clicked, this, [this, target] { open_page(target); });
        m_shortcut_grid->addWidget(tile, i / SHORTCUTS_PER_ROW, i % SHORTCUTS_PER_ROW);
    }
    // The placeholder sits at cell 0, 0 and is removed by the next refresh together with the other
    // grid items.
    if (data.shortcuts.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("暂无快捷入口"), this);
        none->setObjectName(QStringLiteral("hintText"));
        m_shortcut_grid->addWidget(none, 0, 0);
    }

    // Each chart gets its option list from the loaded configuration together with the values to
    // plot.
    bar_chart->show_metrics(data.config.bar_opts, data.bar);
    pie_chart->show_metrics(data.config.pie_opts, data.pie);
    // The duty list takes the roster from the same load instead of reading it again.
    duty->show_roster(data.duty);
}
