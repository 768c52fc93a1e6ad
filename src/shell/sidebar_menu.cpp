/*
 * Draws the white line icons of the sidebar's top items and paints the expand chevron over menu
 * rows. Each icon function only adds strokes on a 20 x 20 grid with the pen and brush its caller
 * set. ICONS maps a top item's text to one of them. sidebar_icon looks the text up, falls back to
 * a small circle, and renders the choice at two sizes into one QIcon. MenuDelegate lets the
 * standard delegate paint the row first, then draws an up or down chevron on rows that have
 * children, taking the expanded state from the tree view.
 */
#include "shell/sidebar_menu.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeView>
#include <QtMath>

namespace {
using Painter = void (*)(QPainter&);

// Coordinates are in the 20 x 20 icon grid; sidebar_icon scales them for the larger pixmap and
// sets NoBrush, so closed shapes stay outlines.
void house(QPainter& p) {
    p.drawPolyline(QPolygonF({{3, 10}, {10, 3.5}, {17, 10}}));
    p.drawPolyline(QPolygonF({{5, 8.5}, {5, 17}, {15, 17}, {15, 8.5}}));
    p.drawRect(QRectF(8.5, 12, 3, 5));
}
void folder(QPainter& p) {
    QPainterPath path;
    path.moveTo(3, 6);
    path.lineTo(3, 16);
    path.lineTo(17, 16);
    path.lineTo(17, 7.5);
    path.lineTo(10, 7.5);
    path.lineTo(8.5, 5);
    path.lineTo(3, 5);
    path.closeSubpath();
    p.drawPath(path);
}
void persons(QPainter& p) {
    p.drawEllipse(QPointF(10, 6.5), 2.3, 2.3);
    // Arc angles are in sixteenths of a degree counted counterclockwise from three o'clock, so 0
    // to 180 * 16 is the upper half of the circle.
    p.drawArc(QRectF(6, 10, 8, 8), 0, 180 * 16);
    p.drawEllipse(QPointF(4.5, 8), 1.7, 1.7);
    p.drawArc(QRectF(1.5, 11, 6, 6), 30 * 16, 150 * 16);
    p.drawEllipse(QPointF(15.5, 8), 1.7, 1.7);
    p.drawArc(QRectF(12.5, 11, 6, 6), 0, 150 * 16);
}
void flag(QPainter& p) {
    p.drawLine(QPointF(5, 3), QPointF(5, 17.5));
    QPainterPath path;
    path.moveTo(5, 4);
    path.cubicTo(9, 2, 11, 6.5, 16, 4.5);
    path.lineTo(16, 11);
    path.cubicTo(11, 13, 9, 8.5, 5, 10.5);
    p.drawPath(path);
}
void heart(QPainter& p) {
    QPainterPath path;
    path.moveTo(10, 16.5);
    path.cubicTo(2, 11, 2.5, 4, 6.5, 4);
    path.cubicTo(8.5, 4, 9.5, 5.5, 10, 6.5);
    path.cubicTo(10.5, 5.5, 11.5, 4, 13.5, 4);
    path.cubicTo(17.5, 4, 18, 11, 10, 16.5);
    p.drawPath(path);
}
void sun(QPainter& p) {
    p.drawArc(QRectF(6.5, 4, 7, 7), 0, 180 * 16);
    for (int angle : {20, 60, 90, 120, 160}) {
        const double r = qDegreesToRadians(double(angle));
        // Each ray runs from radius 5 to 6.8 around (10, 7.5); y is subtracted because screen y
        // grows downward, so 90 degrees gives a ray straight up, from (10, 2.5) to (10, 0.7).
        p.drawLine(QPointF(10 + 5 * qCos(r), 7.5 - 5 * qSin(r)),
                   QPointF(10 + 6.8 * qCos(r), 7.5 - 6.8 * qSin(r)));
    }
    p.drawLine(QPointF(3, 10), QPointF(17, 10));
    p.drawLine(QPointF(5, 13), QPointF(15, 13));
    p.drawLine(QPointF(7, 16), QPointF(13, 16));
}
void elder(QPainter& p) {
    p.drawEllipse(QPointF(8, 4.5), 2, 2);
    p.drawPolyline(QPolygonF({{8, 7}, {9, 11.5}, {7, 17.5}}));
    p.drawLine(QPointF(9, 11.5), QPointF(11, 17.5));
    p.drawPolyline(QPolygonF({{8.3, 8.5}, {12, 10.5}}));
    // the cane
    p.drawLine(QPointF(13.5, 10.5), QPointF(14.5, 17.5));
    p.drawArc(QRectF(11.5, 9, 2.5, 3), 0, 180 * 16);
}
void tree(QPainter& p) {
    p.drawEllipse(QRectF(4.5, 2.5, 11, 10));
    p.drawLine(QPointF(10, 12.5), QPointF(10, 17.5));
    p.drawLine(QPointF(10, 14.5), QPointF(12.5, 12));
    p.drawLine(QPointF(6, 17.5), QPointF(14, 17.5));
}
void star(QPainter& p) {
    QPolygonF points;
    // Ten points, 36 degrees apart from -90 (the top), alternate outer radius 7.5 on even i and
    // inner 3.2 on odd i; i = 0 gives the tip (10, 3).
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? 3.2 : 7.5;
        const double a = qDegreesToRadians(-90.0 + i * 36.0);
        points << QPointF(10 + r * qCos(a), 10.5 + r * qSin(a));
    }
    p.drawPolygon(points);
}
void coin(QPainter& p) {
    p.drawEllipse(QPointF(10, 10), 7, 7);
    p.drawPolyline(QPolygonF({{7.5, 6}, {10, 9}, {12.5, 6}}));
    p.drawLine(QPointF(10, 9), QPointF(10, 14.5));
    p.drawLine(QPointF(7.5, 10), QPointF(12.5, 10));
    p.drawLine(QPointF(7.5, 12.5), QPointF(12.5, 12.5));
}
void shield(QPainter& p) {
    QPainterPath path;
    path.moveTo(10, 2.5);
    path.lineTo(16, 5);
    path.cubicTo(16, 11, 14, 15, 10, 17.5);
    path.cubicTo(6, 15, 4, 11, 4, 5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawPolyline(QPolygonF({{7.3, 10}, {9.3, 12}, {12.8, 8}}));
}
void gear(QPainter& p) {
    p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
    QPolygonF outline;
    // 32 points, 11.25 degrees apart; phases 0 and 1 sit at radius 7.5 and phases 2 and 3 at 5.5,
    // giving eight teeth, each two points wide at the rim.
    for (int i = 0; i < 32; ++i) {
        const double a = qDegreesToRadians(i * 360.0 / 32);
        const int phase = i % 4;
        const double r = (phase == 0 || phase == 1) ? 7.5 : 5.5;
        outline << QPointF(10 + r * qCos(a), 10 + r * qSin(a));
    }
    p.drawPolygon(outline);
}
void circle(QPainter& p) {
    p.drawEllipse(QPointF(10, 10), 3.5, 3.5);
}

struct IconEntry {
    const char* text;
    Painter draw;
};
// Matched by exact text; order here is the order sidebar_icon_texts returns.
const IconEntry ICONS[] = {
    {"首页", house},     {"应用中心", folder}, {"居民管理", persons}, {"党建管理", flag},
    {"民政管理", heart}, {"乡村振兴", sun},    {"养老服务", elder},   {"农业农村", tree},
    {"军人事务", star},  {"三资管理", coin},   {"综合治理", shield},  {"系统管理", gear},
};
}  // namespace

QStringList sidebar_icon_texts() {
    QStringList out;
    for (const IconEntry& e : ICONS) out << QString::fromUtf8(e.text);
    return out;
}

QIcon sidebar_icon(const QString& text) {
    Painter draw = circle;
    // The scan has no early exit, so if a text appeared twice the later entry would win.
    for (const IconEntry& e : ICONS)
        if (text == QString::fromUtf8(e.text)) draw = e.draw;
    QIcon icon;
    // Drawn for the plain and the doubled pixel ratio so that it stays sharp on dense screens.
    for (int scale : {1, 2}) {
        // At scale 2 the pixmap is 40 x 40 and painter.scale maps the 20-unit grid onto it; QIcon
        // keeps both sizes and chooses by the size asked for.
        QPixmap pixmap(20 * scale, 20 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        QPen pen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        draw(painter);
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void MenuDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // Leaf rows, and rows with no model, keep only the standard painting.
    if (!index.model() || index.model()->rowCount(index) == 0) return;
    const auto* view = qobject_cast<const QTreeView*>(option.widget);
    const bool expanded = view && view->isExpanded(index);
    // The row spans the whole width (the branch area is hidden); the chevron sits 14 px from
    // the right edge of the viewport.
    const int right = view ? view->viewport()->width() : option.rect.right();
    // Example: a viewport 220 px wide gives cx = 202, so the 8-px-wide chevron spans x 198 to 206.
    // Without a tree view the row's own right edge is used.
    const double cx = right - 14 - 4;
    const double cy = option.rect.center().y() + 0.5;
    // Saved and restored so the pen and antialiasing set here do not carry into later rows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Expanded rows get a chevron pointing up (middle point at cy - 2); collapsed ones point down.
    if (expanded)
        painter->drawPolyline(QPolygonF({{cx - 4, cy + 2}, {cx, cy - 2}, {cx + 4, cy + 2}}));
    else
        painter->drawPolyline(QPolygonF({{cx - 4, cy - 2}, {cx, cy + 2}, {cx + 4, cy - 2}}));
    painter->restore();
}
