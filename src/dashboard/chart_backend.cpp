// The Qt Charts side of the home page's charts, built as a plugin (see chart_kit_plugin.h).
//
// The texts are the plugin's own items, not Qt Charts' axis and slice labels: at the home page's
// size Qt elides close category names to "…", turns the shares inside the pie with their wedges
// and piles the names of small wedges on top of each other. Each text item carries its kind in
// data(CHART_TEXT_KIND) ("category", "value", "name", "share"); every bar and wedge tells its
// name and count on hover, also when its text had no room.
#include "dashboard/chart_kit_plugin.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsPathItem>
#include <QGraphicsSimpleTextItem>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>
#include <numeric>

namespace {
const QColor LABEL_COLOR(0x60, 0x62, 0x66);
const QColor VALUE_COLOR(0x30, 0x31, 0x33);
const QColor TICK_COLOR(0x90, 0x93, 0x99);
const QColor LINE_COLOR(0xe0, 0xe0, 0xe0);
const int CHART_TEXT_KIND = 0;
const qreal PIE_SIZE = 0.62;
// Space between the x axis and its names, and between a text and its neighbour.
const qreal GAP = 3.0;
// Above the series, which Qt Charts stacks over the chart's other children.
const qreal TEXT_Z = 100.0;

QFont sized_font(QWidget* widget, int point_size) {
    QFont font = widget ? widget->font() : QFont();
    font.setPointSize(point_size);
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

QGraphicsSimpleTextItem* text_item(const QString& text, const QFont& font, const QColor& color,
                                   const char* kind, QGraphicsItem* parent) {
    auto* item = new QGraphicsSimpleTextItem(text, parent);
    item->setFont(font);
    item->setBrush(color);
    item->setData(CHART_TEXT_KIND, QString::fromLatin1(kind));
    item->setZValue(TEXT_Z);
    item->setVisible(false);
    return item;
}

// The height of the ink of the tallest of TEXTS, less than the font's line box with its leading.
qreal ink_height(const QFont& font, const QList<ChartBar>& texts) {
    const QFontMetricsF metrics(font);
    qreal tallest = 0;
    for (const ChartBar& text : texts)
        tallest = std::max(tallest, metrics.tightBoundingRect(text.label).height());
    return tallest;
}

// How the bars' names are written: every STEP-th name, turned by ANGLE.
struct CategoryLayout {
    qreal angle = 30.0;
    int step = 1;
};

// Parallel names at an angle stand pitch·sin(angle) apart: 30° as the page draws them when that
// clears a line of ink, steeper when the bars stand close, upright at most; bars closer than a
// line of ink name every second (third …) bar, the others tell their name on hover.
CategoryLayout category_layout(qreal pitch, qreal ink) {
    const qreal line = ink + 0.5;
    pitch = std::max<qreal>(pitch, 1.0);
    if (pitch < line) return {90.0, int(std::ceil(line / pitch))};
    return {std::max<qreal>(30.0, qRadiansToDegrees(std::asin(line / pitch))), 1};
}

// The value axis: the smallest step of 1, 2, 2.5 or 5 × 10^k that reaches a little above TOP
// (room for the highest bar's value) in at most INTERVALS steps.
struct ValueScale {
    qreal step = 1;
    int intervals = 1;
};

ValueScale value_scale(qint64 top, int intervals) {
    const qreal reach = std::max<qreal>(1.0, qreal(top) * 1.12);
    qreal magnitude = std::pow(10.0, std::floor(std::log10(reach / intervals)));
    for (;; magnitude *= 10)
        for (const qreal factor : {1.0, 2.0, 2.5, 5.0}) {
            const qreal step = factor * magnitude;
            if (step < 1) continue;  // counts are whole numbers
            const int needed = int(std::ceil(reach / step));
            if (needed <= intervals) return {step, needed};
        }
}

// Keeps CANDIDATE when it lies inside ROOM clear of every rect in TAKEN, and adds it there.
bool claim(QList<QRectF>& taken, const QRectF& candidate, const QRectF& room) {
    if (!room.contains(candidate)) return false;
    const QRectF padded = candidate.adjusted(-1, -1, 1, 1);
    for (const QRectF& rect : taken)
        if (rect.intersects(padded)) return false;
    taken << candidate;
    return true;
}

// Indexes of VALUES, largest first (ties in their order): the big ones get their text first.
QList<int> largest_first(const QList<qint64>& values) {
    QList<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&values](int a, int b) { return values.at(a) > values.at(b); });
    return order;
}

QString share_text(qint64 value, qint64 total) {
    return QString::number(double(value) * 100.0 / double(total), 'f', 0) + QLatin1Char('%');
}

void show_tip(QWidget* view, bool shown, const QString& text) {
    if (shown)
        QToolTip::showText(QCursor::pos(), text, view);
    else
        QToolTip::hideText();
}

QChartView* finish(QChartView* view) {
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::white);
    return view;
}

// Bars with their names under the x axis, turned as steeply as their spacing needs, and the
// value of every bar above 0 over it where it does not run into a neighbour's.
class BarChartView : public QChartView {
public:
    BarChartView(QChart* chart, QAbstractSeries* series, QValueAxis* values, QList<ChartBar> bars,
                 QWidget* parent)
        : QChartView(chart, parent), m_series(series), m_axis(values), m_bars(std::move(bars)) {
        for (const ChartBar& bar : m_bars) m_top = std::max(m_top, bar.value);
        const QFont value_font = sized_font(parent, 7);
        const QFont name_font = sized_font(parent, 8);
        m_ink = ink_height(name_font, m_bars);
        for (const ChartBar& bar : m_bars) {
            m_values << text_item(QString::number(bar.value), value_font, VALUE_COLOR, "value",
                                  chart);
            m_names << text_item(bar.label, name_font, LABEL_COLOR, "category", chart);
        }
        connect(chart, &QChart::plotAreaChanged, this, [this] { place_labels(); });
    }

private:
    void place_labels() {
        const QRectF plot = chart()->plotArea();
        if (m_bars.isEmpty() || plot.width() <= 0) return;
        // A tick line every 28 pixels or more, so that a low chart does not cut its numbers.
        const ValueScale scale = value_scale(m_top, std::clamp(int(plot.height() / 28), 1, 4));
        if (m_axis->tickCount() != scale.intervals + 1 ||
            !qFuzzyCompare(m_axis->max(), scale.step * scale.intervals)) {
            m_axis->setRange(0, scale.step * scale.intervals);
            m_axis->setTickCount(scale.intervals + 1);
        }
        const CategoryLayout layout = category_layout(plot.width() / m_bars.size(), m_ink);
        const qreal angle = layout.angle;
        const qreal sine = std::sin(qDegreesToRadians(angle));
        const qreal cosine = std::cos(qDegreesToRadians(angle));
        qreal below = 0;
        for (const QGraphicsSimpleTextItem* name : m_names) {
            const QRectF box = name->boundingRect();
            below = std::max(below, box.width() * sine + box.height() * cosine);
        }
        // The room under the axis follows the turned names; the chart lays out again and
        // calls back with the plot area that leaves.
        QMargins margins = chart()->margins();
        const int bottom = int(std::ceil(below + 2 * GAP));
        if (std::abs(margins.bottom() - bottom) > 1) {
            margins.setBottom(bottom);
            chart()->setMargins(margins);
            return;
        }
        for (int i = 0; i < m_names.size(); ++i) {
            // Turned about the end of the name, which stands under its bar.
            QGraphicsSimpleTextItem* name = m_names.at(i);
            const QRectF box = name->boundingRect();
            const qreal x = chart()->mapToPosition(QPointF(i, 0), m_series).x();
            name->setTransform(
                QTransform().rotate(-angle).translate(-box.width(), -box.height() / 2));
            name->setPos(x, plot.bottom() + GAP + box.height() / 2 * cosine);
            name->setVisible(i % layout.step == 0);
        }
        // A long first name turned at a shallow angle reaches left of the chart: more room there.
        const qreal spill = chart()->rect().left() - m_names.first()->sceneBoundingRect().left();
        if (spill > 0) {
            margins.setLeft(margins.left() + int(std::ceil(spill)) + 2);
            chart()->setMargins(margins);
            return;
        }
        QList<qint64> values;
        for (const ChartBar& bar : m_bars) values << bar.value;
        QList<QRectF> taken;
        const QRectF room = chart()->rect();
        for (int i : largest_first(values)) {
            QGraphicsSimpleTextItem* label = m_values.at(i);
            label->setVisible(false);
            if (m_bars.at(i).value <= 0) continue;
            const QPointF top =
                chart()->mapToPosition(QPointF(i, qreal(m_bars.at(i).value)), m_series);
            const QRectF box = label->boundingRect();
            const QRectF at(top.x() - box.width() / 2, top.y() - box.height(), box.width(),
                            box.height());
            if (!claim(taken, at, room)) continue;
            label->setPos(at.topLeft());
            label->setVisible(true);
        }
    }

    QAbstractSeries* m_series;
    QValueAxis* m_axis;
    QList<ChartBar> m_bars;
    qint64 m_top = 0;
    qreal m_ink = 0;
    QList<QGraphicsSimpleTextItem*> m_values;
    QList<QGraphicsSimpleTextItem*> m_names;
};

// A pie with each wedge's name outside on a short arm and its share inside at 0.75 of the
// radius, upright. Names and shares that would run into one drawn before them (larger wedges
// first) or out of the chart are left out.
class PieChartView : public QChartView {
public:
    PieChartView(QChart* chart, QList<ChartBar> wedges, QWidget* parent)
        : QChartView(chart, parent), m_wedges(std::move(wedges)) {
        const QFont name_font = sized_font(parent, 8);
        const QFont share_font = sized_font(parent, 7);
        for (const ChartBar& wedge : m_wedges) m_total += wedge.value;
        for (const ChartBar& wedge : m_wedges) {
            auto* arm = new QGraphicsPathItem(chart);
            arm->setPen(QPen(LABEL_COLOR, 0.8));
            arm->setZValue(TEXT_Z);
            arm->setVisible(false);
            m_arms << arm;
            m_names << text_item(wedge.label, name_font, LABEL_COLOR, "name", chart);
            m_shares << text_item(share_text(wedge.value, m_total), share_font, VALUE_COLOR,
                                  "share", chart);
        }
        connect(chart, &QChart::plotAreaChanged, this, [this] { place_labels(); });
    }

private:
    void place_labels() {
        const QRectF plot = chart()->plotArea();
        if (m_wedges.isEmpty() || plot.isEmpty()) return;
        const QPointF centre = plot.center();
        const qreal radius = std::min(plot.width(), plot.height()) / 2 * PIE_SIZE;
        const QRectF room = chart()->rect();
        QList<qint64> values;
        QList<qreal> middles;  // radians clockwise from the top, as the wedges run
        qint64 before = 0;
        for (const ChartBar& wedge : m_wedges) {
            values << wedge.value;
            middles << -2 * M_PI * (double(before) + double(wedge.value) / 2) / double(m_total);
            before += wedge.value;
        }
        QList<QRectF> taken_names;
        QList<QRectF> taken_shares;
        for (int i : largest_first(values)) {
            const QPointF direction(std::sin(middles.at(i)), -std::cos(middles.at(i)));
            place_name(i, centre + direction * radius, centre + direction * radius * 1.1,
                       direction.x() >= 0, room, taken_names);
            // Upright inside the wedge when the wedge is wide enough at that radius.
            QGraphicsSimpleTextItem* share = m_shares.at(i);
            const QRectF box = share->boundingRect();
            const qreal arc = 2 * M_PI * double(m_wedges.at(i).value) / double(m_total);
            QRectF at(QPointF(), box.size());
            at.moveCenter(centre + direction * radius * 0.75);
            share->setVisible(arc * radius * 0.75 >= box.width() && claim(taken_shares, at, room));
            share->setPos(at.topLeft());
        }
    }

    void place_name(int i, const QPointF& edge, const QPointF& elbow, bool right,
                    const QRectF& room, QList<QRectF>& taken) {
        QGraphicsSimpleTextItem* name = m_names.at(i);
        const QRectF box = name->boundingRect();
        const QPointF end = elbow + QPointF(right ? 4 : -4, 0);
        QRectF at(QPointF(), box.size());
        at.moveCenter(QPointF(right ? end.x() + GAP + box.width() / 2
                                    : end.x() - GAP - box.width() / 2,
                              elbow.y()));
        const bool shown = claim(taken, at, room);
        name->setVisible(shown);
        name->setPos(at.topLeft());
        QPainterPath path(edge);
        path.lineTo(elbow);
        path.lineTo(end);
        m_arms.at(i)->setPath(path);
        m_arms.at(i)->setVisible(shown);
    }

    QList<ChartBar> m_wedges;
    qint64 m_total = 0;
    QList<QGraphicsPathItem*> m_arms;
    QList<QGraphicsSimpleTextItem*> m_names;
    QList<QGraphicsSimpleTextItem*> m_shares;
};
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
        x->setLabelsVisible(false);  // the view writes the names
        x->setLinePenColor(LINE_COLOR);
        x->setGridLineVisible(false);
        auto* y = new QValueAxis();
        y->setLabelFormat(QStringLiteral("%d"));
        // Room above the highest bar for its value; the view sets ticks to the chart's height.
        const ValueScale scale = value_scale(top, 4);
        y->setRange(0, scale.step * scale.intervals);
        y->setTickCount(scale.intervals + 1);
        y->setLabelsFont(sized_font(parent, 9));
        y->setLabelsColor(TICK_COLOR);
        y->setLinePenColor(LINE_COLOR);
        y->setGridLineColor(QColor(0xf0, 0xf0, 0xf0));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        auto* view = new BarChartView(chart, series, y, bars, parent);
        QObject::connect(series, &QStackedBarSeries::hovered, view,
                         [view, bars](bool shown, int index, QBarSet*) {
                             if (index < 0 || index >= bars.size()) return;
                             show_tip(view, shown,
                                      QStringLiteral("%1：%2").arg(bars.at(index).label).arg(
                                          bars.at(index).value));
                         });
        return finish(view);
    }

    QWidget* create_pie_chart(const QList<ChartBar>& wedges, QWidget* parent) override {
        QChart* chart = plain_chart();
        auto* pie = new QPieSeries();
        QList<ChartBar> shown;
        qint64 total = 0;
        for (const ChartBar& wedge : wedges) {
            if (wedge.value <= 0) continue;
            shown << wedge;
            total += wedge.value;
            QPieSlice* slice = pie->append(wedge.label, qreal(wedge.value));
            slice->setColor(wedge.color);
            slice->setPen(QPen(Qt::white, 1.5));
            slice->setLabelVisible(false);  // the view writes names and shares
        }
        pie->setPieSize(PIE_SIZE);
        // Counter-clockwise from the top.
        pie->setPieStartAngle(0);
        pie->setPieEndAngle(-360);
        chart->addSeries(pie);
        auto* view = new PieChartView(chart, shown, parent);
        QObject::connect(pie, &QPieSeries::hovered, view, [view, total](QPieSlice* slice, bool on) {
            show_tip(view, on,
                     QStringLiteral("%1：%2（%3）")
                         .arg(slice->label())
                         .arg(qint64(slice->value()))
                         .arg(share_text(qint64(slice->value()), total)));
        });
        return finish(view);
    }
};

#include "chart_backend.moc"
