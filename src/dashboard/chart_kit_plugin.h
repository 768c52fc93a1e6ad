#pragma once
// The call between the home page's charts and their Qt Charts plugin, which is loaded when the
// first chart is built: program start does not load Qt Charts (and its graphics scene code).

#include <QColor>
#include <QList>
#include <QString>
#include <QtPlugin>

class QWidget;

struct ChartBar {
    QString label;
    qint64 value = 0;
    QColor color;
};

class ChartKitPlugin {
public:
    virtual ~ChartKitPlugin() = default;
    // A chart view of the values: bars, or wedges of a pie (every value above 0 is a wedge);
    // labels in the application's font.
    virtual QWidget* create_bar_chart(const QList<ChartBar>& bars, QWidget* parent) = 0;
    virtual QWidget* create_pie_chart(const QList<ChartBar>& wedges, QWidget* parent) = 0;
};

#define HLT_CHART_KIT_PLUGIN_IID "org.helintong.ChartKit/1"
Q_DECLARE_INTERFACE(ChartKitPlugin, HLT_CHART_KIT_PLUGIN_IID)
