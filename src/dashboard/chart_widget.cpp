/*
 * Builds one home-page chart card: a header with a title and a count of selected metrics, above a
 * body that is replaced on every redraw. The chart plugin is fetched once per widget in the
 * constructor. Without it the body is a grey notice, and refresh and show_metrics return at once.
 * refresh reads the configuration and counts through its own connection, then passes them to
 * show_metrics, which turns metrics into ChartBar values and asks the plugin for a bar or pie
 * view.
 */
#include "dashboard/chart_widget.h"

#include "core/database.h"
#include "core/program_plugin.h"
#include "dashboard/chart_kit_plugin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChartKitPlugin* chart_kit() {
    // Only a successful load is cached; after a null result the next call asks program_plugin
    // again.
    static ChartKitPlugin* loaded = nullptr;
    if (!loaded) loaded = program_plugin<ChartKitPlugin>(QStringLiteral("hlt_charts"));
    return loaded;
}

namespace {
QLabel* grey_text(const QString& text, int point_size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: #909399; font-size: %1pt; background: white;").arg(point_size));
    return label;
}
}  // namespace

ChartWidget::ChartWidget(const QString& type, QWidget* parent) : QFrame(parent), chart_type(type) {
    setObjectName(QStringLiteral("card"));
    setMinimumHeight(160);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(chart_type == QLatin1String("pie") ? QStringLiteral("数据分布")
                                                                : QStringLiteral("数据对比"),
                             this);
    title->setObjectName(QStringLiteral("statGroupTitle"));
    header->addWidget(title);
    header->addStretch();
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("hintText"));
    header->addWidget(m_count);
    layout->addLayout(header);
    m_body_layout = new QVBoxLayout();
    m_body_layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body_layout, 1);
    m_kit = chart_kit();
    if (!m_kit) set_body(grey_text(QStringLiteral("图表组件加载失败"), 10, this));
}

void ChartWidget::set_body(QWidget* body) {
    if (m_body) {
        // Out of the chart at once; deleted later.
        m_body->hide();
        // Reparenting also takes the old body out of m_body_layout, so only the new body takes up
        // space.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = body;
    m_body->setObjectName(QStringLiteral("chartBody"));
    m_body_layout->addWidget(m_body);
}

void ChartWidget::refresh() {
    if (!m_kit) return;
    std::unique_ptr<SqliteConnection> conn;
    try {
        conn = open_db();
    } catch (const std::exception&) {
        // Counted as 0 below, as every failing count is.
    }
    const DashboardConfig config = conn ? get_dashboard_config(*conn) : default_dashboard_config();
    const QStringList& selected =
        chart_type == QLatin1String("pie") ? config.pie_opts : config.bar_opts;
    // conn keeps ownership and is declared before counter, so it outlives every use of counter in
    // this call.
    TableCounter counter(conn.get());
    show_metrics(selected, chart_metrics(selected, counter));
}

void ChartWidget::show_metrics(const QStringList& selected, const QList<ChartMetric>& metrics) {
    if (!m_kit) return;
    // An empty selection stands for every card, so with nothing configured the header counts all
    // 22 cards.
    selected_ids = selected.isEmpty() ? dashboard_card_ids() : selected;
    m_count->setText(QStringLiteral("共 %1 项").arg(selected_ids.size()));
    const bool pie = chart_type == QLatin1String("pie");
    // A pie that pie_is_empty rejects gets the same prompt as having no metrics at all.
    if (metrics.isEmpty() || (pie && pie_is_empty(metrics))) {
        set_body(grey_text(QStringLiteral("请在首页设置中选择指标"), 11, this));
        return;
    }
    QList<ChartBar> bars;
    for (const ChartMetric& metric : metrics)
        bars.append({metric.label, metric.count, QColor(metric.color)});
    // The plugin's view is parented to this frame, then set_body swaps it in for the previous
    // body.
    set_body(pie ? m_kit->create_pie_chart(bars, this) : m_kit->create_bar_chart(bars, this));
}
