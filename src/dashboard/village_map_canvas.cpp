/*
 * Paints and edits the village map. The image is placed by display_rect, which cover-fits it and
 * then applies the zoom and pan in m_view, and on every paint each mark is turned from image
 * fractions back into canvas points. A mouse press branches on m_mode: select hit-tests and edits
 * m_selected, annotation and text ask for a label right away, and pan and the shape tools record
 * m_press and m_current, which moves update and the release turns into a pan end or a new mark.
 * Marks still in old canvas coordinates wait behind m_pending_legacy until the widget has a real
 * size, because converting them needs the canvas and the display rectangle.
 */
#include "dashboard/village_map_canvas.h"

#include "ui/prompts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Modes that create marks; choosing one of them, or pan, clears the selection, and these modes get
// a cross cursor.
const QStringList DRAWING_TOOLS = {QStringLiteral("annotation"), QStringLiteral("line"),
                                   QStringLiteral("rectangle"),  QStringLiteral("circle"),
                                   QStringLiteral("arrow"),      QStringLiteral("text")};
// The two-point tools made by dragging; only these get a dashed preview and become a mark on
// release, while annotation and text are made on the press.
const QStringList SHAPE_TOOLS = {QStringLiteral("line"), QStringLiteral("rectangle"),
                                 QStringLiteral("circle"), QStringLiteral("arrow")};

// A point `length` back from `end` along direction `angle` in radians; with angle 0, length 16 and
// end (100, 50), angle + 0.4 gives about (85.3, 43.8).
QPointF head_point(const QPointF& end, double angle, double length) {
    return end - QPointF(std::cos(angle) * length, std::sin(angle) * length);
}
}  // namespace

VillageMapCanvas::VillageMapCanvas(QWidget* parent, int corner_radius)
    : QWidget(parent), m_radius(corner_radius) {
    // Without tracking, move events arrive only while a button is held, which is the only time
    // mouseMoveEvent has a drag to follow.
    setMouseTracking(false);
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::ClickFocus);
}

void VillageMapCanvas::set_background(const QImage& image, const QByteArray& png) {
    m_image = image;
    // The bytes are kept only with a real image, so background_png() is empty whenever
    // background() is null.
    m_png = image.isNull() ? QByteArray() : png;
    update();
}

bool VillageMapCanvas::has_real_size() const {
    // Before the widget is shown or resized, size() need not be the size it will have, so
    // converting old marks against it would place them wrongly.
    return isVisible() || testAttribute(Qt::WA_Resized);
}

void VillageMapCanvas::set_annotations(const QList<MapMark>& marks) {
    m_marks = marks;
    m_selected.clear();
    m_pending_legacy = false;
    // One old mark is enough to convert, since convert_legacy_marks goes over the whole list.
    for (const MapMark& mark : m_marks)
        if (!mark.image_coords) m_pending_legacy = true;
    // Without a real size, the conversion waits for resizeEvent.
    if (has_real_size()) convert_pending();
    update();
}

void VillageMapCanvas::convert_pending() {
    if (!m_pending_legacy) return;
    convert_legacy_marks(m_marks, QSizeF(size()), display_rect());
    // Cleared so that a later resize does not convert the already converted marks a second time.
    m_pending_legacy = false;
}

void VillageMapCanvas::clear_annotations() {
    m_marks.clear();
    m_selected.clear();
    update();
}

void VillageMapCanvas::clear_selection() {
    m_selected.clear();
    update();
}

void VillageMapCanvas::delete_selected() {
    if (m_selected.isEmpty()) return;
    QList<int> order = m_selected;
    // Removing from the highest index down keeps the lower indices valid: for {1, 3}, 3 goes
    // first; removing 1 first would shift the mark at 3 to 2.
    std::sort(order.begin(), order.end(), std::greater<int>());
    for (int index : order)
        if (index >= 0 && index < m_marks.size()) m_marks.removeAt(index);
    m_selected.clear();
    update();
    // Deletions emit the same signal as additions, so a listener sees both as a change.
    emit annotation_added();
}

void VillageMapCanvas::set_draw_mode(const QString& mode) {
    m_mode = mode;
    // An unfinished drag is dropped, so a release after the switch creates no mark with the new
    // tool.
    m_press.reset();
    m_current.reset();
    // Select and none keep the selection.
    if (DRAWING_TOOLS.contains(mode) || mode == QLatin1String("pan")) m_selected.clear();
    if (mode == QLatin1String("pan"))
        setCursor(Qt::OpenHandCursor);
    else if (DRAWING_TOOLS.contains(mode))
        setCursor(Qt::CrossCursor);
    else
        setCursor(Qt::ArrowCursor);
    update();
}

void VillageMapCanvas::reset_view() {
    m_view = MapView();
    update();
    emit scale_changed(m_view.zoom);
}

QString VillageMapCanvas::get_scale_percent() const {
    // For example, zoom 1.15 gives "115%".
    return QString::number(std::lround(m_view.zoom * 100)) + QLatin1Char('%');
}

QRectF VillageMapCanvas::display_rect() const {
    return map_display_rect(QSizeF(size()), m_image.isNull() ? QSizeF() : QSizeF(m_image.size()),
                            m_view.zoom, m_view.pan);
}

void VillageMapCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    convert_pending();
}

void VillageMapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The clip keeps the image and the marks, which may extend past the canvas when covering or
    // zoomed, inside the rounded corners.
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QColor(0xf5, 0xf7, 0xfa));
    // Computed once per paint and shared by every mark, so all of them use the same view.
    const QRectF display = display_rect();
    if (m_image.isNull()) {
        painter.setPen(QColor(0x90, 0x93, 0x99));
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("请上传村居平面图/卫星图\n双击进入编辑模式"));
    } else {
        painter.drawImage(display, m_image);
    }
    // List order is drawing order, so later marks lie on top; save and restore keep one mark's
    // pen, brush and font from leaking into the next.
    for (int i = 0; i < m_marks.size(); ++i) {
        painter.save();
        draw_mark(painter, m_marks.at(i), display);
        if (m_selected.contains(i)) draw_selection(painter, m_marks.at(i), display);
        painter.restore();
    }
    // Pan also sets m_press but is not a shape tool, so it draws no preview; the preview goes
    // through fractions and back, as the final mark will.
    if (m_press && m_current && SHAPE_TOOLS.contains(m_mode)) {
        MapMark preview;
        preview.type = m_mode;
        const QPointF a = to_image_fraction(*m_press, display);
        const QPointF b = to_image_fraction(*m_current, display);
        preview.x = a.x();
        preview.y = a.y();
        preview.x2 = b.x();
        preview.y2 = b.y();
        preview.color = current_color.name();
        preview.width = pen_width;
        painter.save();
        draw_mark(painter, preview, display, true);
        painter.restore();
    }
}

void VillageMapCanvas::draw_mark(QPainter& painter, const MapMark& mark, const QRectF& display,
                                 bool dashed) const {
    const QColor color(mark.color);
    const QPointF a = to_canvas_point({mark.x, mark.y}, display);
    // Point marks use only the anchor; x2 and y2 are not read.
    if (mark.is_point_mark()) {
        QFont font = painter.font();
        font.setPointSize(mark.font_size);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(color);
        if (mark.type == QLatin1String("annotation")) {
            painter.setBrush(color);
            painter.drawEllipse(a, 5, 5);
            // The label starts 8 px right of the dot's centre, clear of its 5 px radius, and 4 px
            // down so its baseline sits near the dot's middle.
            painter.drawText(a + QPointF(8, 4),
                             mark.text.isEmpty() ? QStringLiteral("标注") : mark.text);
        } else {
            // The anchor is the text's baseline start.
            painter.drawText(a, mark.text.isEmpty() ? QStringLiteral("文字") : mark.text);
        }
        return;
    }
    painter.setPen(QPen(color, mark.width, dashed ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    if (mark.type == QLatin1String("freehand")) {
        // Old freehand data is drawn as a straight line from its first to its last point, the
        // shape convert_legacy_marks makes of it.
        if (mark.points.size() < 2) return;
        painter.drawLine(to_canvas_point(mark.points.first(), display),
                         to_canvas_point(mark.points.last(), display));
        return;
    }
    const QPointF b = to_canvas_point({mark.x2, mark.y2}, display);
    if (mark.type == QLatin1String("line") || mark.type == QLatin1String("arrow")) {
        painter.drawLine(a, b);
        if (mark.type == QLatin1String("arrow")) {
            const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
            // The head grows with the line width: width 2 gives 16 px.
            const double length = 12 + 2 * mark.width;
            // The head is filled with a thin pen so a thick line width does not blunt its tip.
            painter.setPen(QPen(color, 1));
            painter.setBrush(color);
            QPolygonF head;
            head << b << head_point(b, angle + 0.4, length) << head_point(b, angle - 0.4, length);
            painter.drawPolygon(head);
        }
    } else if (mark.type == QLatin1String("rectangle")) {
        // normalized() keeps a drag up or to the left from giving a negative width or height.
        painter.drawRect(QRectF(a, b).normalized());
    } else if (mark.type == QLatin1String("circle")) {
        painter.drawEllipse(QRectF(a, b).normalized());
    }
}

void VillageMapCanvas::draw_selection(QPainter& painter, const MapMark& mark,
                                      const QRectF& display) const {
    QPen pen(QColor(0x4A, 0x7B, 0xD5), 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF box = mark_canvas_box(mark, display);
    // A point mark's box is only its anchor, so a fixed 80 by 30 frame is drawn from 10 px left of
    // and 15 px above it.
    if (mark.is_point_mark())
        painter.drawRect(QRectF(box.left() - 10, box.top() - 15, 80, 30));
    else
        painter.drawRect(box.adjusted(-5, -5, 5, 5));
}

void VillageMapCanvas::add_point_mark(const QString& type, const QPointF& at) {
    const bool annotation = type == QLatin1String("annotation");
    const auto answer = prompts().get_text(
        this, annotation ? QStringLiteral("添加标注") : QStringLiteral("添加文字"),
        annotation ? QStringLiteral("请输入标注文字：") : QStringLiteral("请输入文字内容："));
    // A cancelled prompt or blank text adds nothing; the stored text is trimmed.
    if (!answer || answer->trimmed().isEmpty()) return;
    MapMark mark;
    mark.type = type;
    const QPointF f = to_image_fraction(at, display_rect());
    mark.x = f.x();
    mark.y = f.y();
    mark.text = answer->trimmed();
    mark.color = current_color.name();
    mark.font_size = font_size;
    m_marks.append(mark);
    update();
    emit annotation_added();
}

void VillageMapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    try {
        if (m_mode == QLatin1String("select")) {
            const int hit = hit_test_marks(m_marks, display_rect(), at);
            if (event->modifiers() & Qt::ControlModifier) {
                // Ctrl toggles: removeOne drops the hit when it was selected, otherwise it is
                // appended; a Ctrl-click on empty space leaves the selection alone.
                if (hit >= 0 && !m_selected.removeOne(hit)) m_selected.append(hit);
            } else {
                // A plain click replaces the selection, and on empty space it clears it.
                m_selected.clear();
                if (hit >= 0) m_selected.append(hit);
            }
            update();
        } else if (m_mode == QLatin1String("annotation") || m_mode == QLatin1String("text")) {
            add_point_mark(m_mode, at);
        } else if (m_mode == QLatin1String("pan") || SHAPE_TOOLS.contains(m_mode)) {
            m_press = at;
            // m_current starts at the press, so panning moves by the deltas from there.
            m_current = at;
            if (m_mode == QLatin1String("pan")) setCursor(Qt::ClosedHandCursor);
        }
    } catch (const std::exception&) {
        // Any exception during the press leaves no half-started drag.
        m_press.reset();
        m_current.reset();
    }
}

void VillageMapCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!m_press) return;
    const QPointF at = event->position();
    if (m_mode == QLatin1String("pan")) {
        // The image moves by the mouse's step since the last event: from (100, 100) to (110, 95)
        // adds (10, -5) to the pan, and the marks follow as fractions of the display.
        m_view.pan += at - *m_current;
    }
    m_current = at;
    update();
}

void VillageMapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // The release of another button does not end a drag.
    if (!m_press || event->button() != Qt::LeftButton) return;
    const QPointF start = *m_press;
    const QPointF end = event->position();
    // Cleared before the branches, so every path ends the drag.
    m_press.reset();
    m_current.reset();
    if (m_mode == QLatin1String("pan")) {
        setCursor(Qt::OpenHandCursor);
        update();
        return;
    }
    // A click or a tiny drag adds no shape.
    if (std::hypot(end.x() - start.x(), end.y() - start.y()) > 5) {
        // A drag of (3, 4) is exactly 5 px and adds nothing; (4, 4), about 5.66 px, adds a mark.
        const QRectF display = display_rect();
        const QPointF a = to_image_fraction(start, display), b = to_image_fraction(end, display);
        MapMark mark;
        mark.type = m_mode;
        mark.x = a.x();
        mark.y = a.y();
        mark.x2 = b.x();
        mark.y2 = b.y();
        mark.color = current_color.name();
        mark.width = pen_width;
        m_marks.append(mark);
        emit annotation_added();
    }
    update();
}

void VillageMapCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // With no tool, a left double click asks for the editor; otherwise the double click counts as
    // another press, so annotation and text prompt again.
    if (m_mode == QLatin1String("none") && event->button() == Qt::LeftButton)
        emit double_clicked();
    else
        mousePressEvent(event);
}

void VillageMapCanvas::wheelEvent(QWheelEvent* event) {
    // Otherwise the base class takes the event, which leaves it unaccepted for the parent.
    if (!wheel_zoom || m_image.isNull()) return QWidget::wheelEvent(event);
    const int delta = event->angleDelta().y();
    // Whole notches of 120 give their count; smaller deltas from fine-grained devices count as one
    // step in their direction: 240 gives 2, 40 gives 1, -30 gives -1.
    const int steps = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
    const auto view =
        zoom_map_at(m_view, steps, event->position(), QSizeF(size()), QSizeF(m_image.size()));
    // Accepted even at a zoom limit, so the wheel does not reach a parent.
    event->accept();
    // At a limit the view is unchanged: no repaint and no signal.
    if (!view) return;
    m_view = *view;
    update();
    emit scale_changed(m_view.zoom);
}
