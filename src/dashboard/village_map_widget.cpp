/*
 * Builds the home page's village map, which is a canvas filling the widget with a title tab
 * centred over its top edge. The constructor reads the stored map through _load_from_db and
 * records whether a stored value exists but failed to read. open_editor passes that flag to the
 * editing dialog and clears it once the dialog reports it stored a value. resizeEvent keeps the
 * canvas over the whole widget and re-centres the title, and set_text resizes the title to fit its
 * text.
 */
#include "dashboard/village_map_widget.h"

#include "dashboard/dashboard_config.h"
#include "dashboard/village_map_canvas.h"
#include "dashboard/village_map_dialog.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int TAB_SIDE_PADDING = 28;
constexpr int TAB_VERTICAL_PADDING = 8;
constexpr int TAB_INSET = 14;
constexpr int TAB_RADIUS = 12;

QFont title_font(const QFont& base) {
    QFont font = base;
    font.setPointSize(16);
    font.setBold(true);
    return font;
}
}  // namespace

VillageMapTitleOverlay::VillageMapTitleOverlay(const QString& text, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("villageMapTitle"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    set_text(text);
}

void VillageMapTitleOverlay::set_text(const QString& text) {
    m_text = text;
    const QFontMetrics metrics(title_font(font()));
    // Width is the text width plus 28 px on each side, so a 100 px title gives a 156 px tab; the
    // extra 6 px of height leaves room for the shadow offset and the strip that drawText leaves
    // out.
    setFixedSize(metrics.horizontalAdvance(m_text) + 2 * TAB_SIDE_PADDING,
                 metrics.height() + 2 * TAB_VERTICAL_PADDING + 6);
    update();
}

void VillageMapTitleOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto tab = [this](const QPointF& offset) {
        // Straight top edge; the sides slope in to a bottom edge inset on each side, with
        // rounded lower corners.
        const double w = width() - 2, h = height() - 3;
        QPainterPath path;
        path.moveTo(offset + QPointF(0, 0));
        path.lineTo(offset + QPointF(w, 0));
        path.lineTo(offset + QPointF(w - TAB_INSET + TAB_RADIUS / 2.0, h - TAB_RADIUS));
        path.quadTo(offset + QPointF(w - TAB_INSET, h),
                    offset + QPointF(w - TAB_INSET - TAB_RADIUS, h));
        path.lineTo(offset + QPointF(TAB_INSET + TAB_RADIUS, h));
        path.quadTo(offset + QPointF(TAB_INSET, h),
                    offset + QPointF(TAB_INSET - TAB_RADIUS / 2.0, h - TAB_RADIUS));
        path.closeSubpath();
        return path;
    };
    // The shadow is drawn first and 2 px lower, so the white tab painted over it leaves only the
    // shadow's lower rim visible.
    painter.fillPath(tab(QPointF(1, 2)), QColor(0, 0, 0, 35));
    painter.fillPath(tab(QPointF(1, 0)), QColor(255, 255, 255, 238));
    painter.setFont(title_font(font()));
    painter.setPen(QColor(0x1a, 0x2b, 0x4a));
    // The text rectangle excludes the bottom 6 px that set_text added, so the text centres on the
    // tab body rather than on the shadow.
    painter.drawText(QRect(0, 0, width(), height() - 6), Qt::AlignCenter, m_text);
}

VillageMapWidget::VillageMapWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("villageMap"));
    setMinimumHeight(280);
    canvas = new VillageMapCanvas(this, 12);
    canvas->setObjectName(QStringLiteral("villageMapCanvas"));
    title = new VillageMapTitleOverlay(village_map_title(), this);
    // A double click on the canvas is the only way the editor is opened from here.
    connect(canvas, &VillageMapCanvas::double_clicked, this, &VillageMapWidget::open_editor);
    _load_from_db();
}

void VillageMapWidget::_load_from_db() {
    const auto data = load_village_map();
    // A missing map is not unreadable; the flag is set only when nothing loaded although a value
    // is stored.
    m_unreadable = !data && has_stored_village_map();
    // Marks first, against the whole canvas, then the picture.
    canvas->set_annotations(data ? data->marks : QList<MapMark>());
    QImage image;
    if (data && !data->image_png.isEmpty()) image.loadFromData(data->image_png);
    // If the PNG bytes fail to decode, image stays null, but the raw bytes are still handed over
    // with it.
    canvas->set_background(image, data ? data->image_png : QByteArray());
}

void VillageMapWidget::load_title() {
    title->set_text(village_map_title());
    place_title();
}

void VillageMapWidget::open_editor() {
    VillageMapFullScreenDialog dialog(canvas, this, m_unreadable);
    // The flag clears only when the dialog is accepted and also says it wrote the stored value.
    if (dialog.exec() == QDialog::Accepted && dialog.stored()) m_unreadable = false;
}

void VillageMapWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    canvas->setGeometry(rect());
    place_title();
}

void VillageMapWidget::place_title() {
    // Integer centring. raise() keeps the title above the canvas, which shares its parent and
    // fills the same area.
    title->move((width() - title->width()) / 2, 0);
    title->raise();
}
