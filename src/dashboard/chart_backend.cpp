// The Qt Charts side of the home page's charts, built as a plugin (see chart_kit_plugin.h).
#include "dashboard/chart_kit_plugin.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace {
const QColor LABEL_COLOR(0x60, 0x62, 0x66);
const QColor TICK_COLOR(0x90, 0x93, 0x99);
const QColor LINE_COLOR(0xe0, 0xe0, 0xe0);

QFont sized_font(QWidget* widget, int point_size, bool bold = false) {
    QFont font = widget ? widget->font() : QFont();
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

QChart* plain_chart() {
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// The bar chart's view: the value of every bar above 0 written over it, placed again whenever
// the plot area moves.
class BarChartView : public QChartView {
public:
    BarChartView(QChart* chart, QAbstractSeries* series, QList<ChartBar> bars, QWidget* parent)
        : QChartView(chart, parent), m_series(series), m_bars(std::move(bars)) {
        const QFont font = sized_font(parent, 7);
        for (const ChartBar& bar : m_bars) {
            auto* label = new QGraphicsSimpleTextItem(QString::number(bar.value), chart);
            label->setFont(font);
            label->setBrush(QColor(0x30, 0x31, 0x33));
            label->setVisible(false);
            m_labels << label;
        }
        connect(chart, &QChart::plotAreaChanged, this, [this] { place_labels(); });
    }

private:
    void place_labels() {
        for (int i = 0; i < m_labels.size(); ++i) {
            QGraphicsSimpleTextItem* label = m_labels.at(i);
            if (m_bars.at(i).value <= 0) continue;
            const QPointF top =
                chart()->mapToPosition(QPointF(i, qreal(m_bars.at(i).value)), m_series);
            const QRectF box = label->boundingRect();
            label->setPos(top.x() - box.width() / 2, top.y() - box.height() - 1);
            label->setVisible(true);
        }
    }

    QAbstractSeries* m_series;
    QList<ChartBar> m_bars;
    QList<QGraphicsSimpleTextItem*> m_labels;
};

QChartView* finish(QChartView* view) {
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::white);
    return view;
}
}  // namespace

class QtChartKit : public QObject, public ChartKitPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HLT_CHART_KIT_PLUGIN_IID)
    Q_INTERFACES(ChartKitPlugin)

public:
    QWidget* create_bar_chart(const QList<ChartBar>& bars, QWidget* parent) override {
        QChart* chart = plain_chart();
        // One set per bar, holding its value at its own category only: every bar its colour.
        auto* series = new QStackedBarSeries();
        series->setBarWidth(0.55);
        QStringList categories;
        qint64 top = 0;
        for (int i = 0; i < bars.size(); ++i) {
            auto* set = new QBarSet(bars.at(i).label);
            for (int j = 0; j < bars.size(); ++j) *set << (i == j ? qreal(bars.at(i).value) : 0.0);
            set->setColor(bars.at(i).color);
            set->setBorderColor(bars.at(i).color);
            series->append(set);
            categories << bars.at(i).label;
            top = std::max(top, bars.at(i).value);
        }
        chart->addSeries(series);
        auto* x = new QBarCategoryAxis();
        x->append(categories);
        x->setLabelsAngle(-30);
        x->setLabelsFont(sized_font(parent, 8));
        x->setLabelsColor(LABEL_COLOR);
        x->setLinePenColor(LINE_COLOR);
        x->setGridLineVisible(false);
        auto* y = new QValueAxis();
        y->setLabelFormat(QStringLiteral("%d"));
        // Room above the highest bar for its value.
        y->setRange(0, top > 0 ? double(top) * 1.15 : 1.0);
        y->applyNiceNumbers();
        y->setLabelsFont(sized_font(parent, 9));
        y->setLabelsColor(TICK_COLOR);
        y->setLinePenColor(LINE_COLOR);
        y->setGridLineColor(QColor(0xf0, 0xf0, 0xf0));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        return finish(new BarChartView(chart, series, bars, parent));
    }

    QWidget* create_pie_chart(const QList<ChartBar>& wedges, QWidget* parent) override {
        QChart* chart = plain_chart();
        // Two series on one circle: the wedges with their names outside, and a clear copy that
        // writes each share inside.
        auto* pie = new QPieSeries();
        auto* shares = new QPieSeries();
        qint64 total = 0;
        for (const ChartBar& wedge : wedges) total += std::max<qint64>(0, wedge.value);
        for (const ChartBar& wedge : wedges) {
            if (wedge.value <= 0) continue;
            QPieSlice* slice = pie->append(wedge.label, qreal(wedge.value));
            slice->setColor(wedge.color);
            slice->setPen(QPen(Qt::white, 1.5));
            slice->setLabelVisible(true);
            slice->setLabelFont(sized_font(parent, 8));
            slice->setLabelColor(LABEL_COLOR);
            slice->setLabelArmLengthFactor(0.08);
            const QString percent =
                QString::number(double(wedge.value) * 100.0 / double(total), 'f', 0) +
                QLatin1Char('%');
            QPieSlice* share = shares->append(percent, qreal(wedge.value));
            share->setColor(Qt::transparent);
            share->setPen(Qt::NoPen);
            share->setLabelVisible(true);
            share->setLabelPosition(QPieSlice::LabelInsideNormal);
            share->setLabelFont(sized_font(parent, 7));
            share->setLabelColor(QColor(0x30, 0x31, 0x33));
        }
        for (QPieSeries* series : {pie, shares}) {
            series->setPieSize(0.62);
            // Counter-clockwise from the top.
            series->setPieStartAngle(0);
            series->setPieEndAngle(-360);
            chart->addSeries(series);
        }
        return finish(new QChartView(chart, parent));
    }
};

#include "chart_backend.moc"
