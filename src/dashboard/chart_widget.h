#pragma once
// One chart of the home page: "数据对比" (bars) or "数据分布" (pie) over the configured metrics,
// drawn by the chart plugin. Without the plugin the chart says so and the page works on.

#include "dashboard/dashboard_data.h"

#include <QFrame>

class QLabel;
class QVBoxLayout;
class ChartKitPlugin;

// The chart plugin, loaded by the first call; null when it cannot be loaded (a later call tries
// again).
ChartKitPlugin* chart_kit();

class ChartWidget : public QFrame {
    Q_OBJECT

public:
    // "bar" or "pie".
    explicit ChartWidget(const QString& chart_type, QWidget* parent = nullptr);

    const QString chart_type;
    QStringList selected_ids;

    // Reads the configuration and the counts again and redraws.
    void refresh();
    // Redraws with metrics computed elsewhere (the home page's refresh); `selected` is the
    // configured list (empty means every card).
    void show_metrics(const QStringList& selected, const QList<ChartMetric>& metrics);

private:
    void set_body(QWidget* body);

    ChartKitPlugin* m_kit = nullptr;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_body_layout = nullptr;
    QWidget* m_body = nullptr;
};
