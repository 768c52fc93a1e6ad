#pragma once
// The village map: the picture scaled to cover the canvas, with the marks drawn over it. On
// the home page it is only shown; in the editing dialog the tools draw, select, pan and zoom.
// Marks are kept in fractions of the image, so they stay on their spot at any size or zoom.

#include "dashboard/village_map.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

class VillageMapCanvas : public QWidget {
    Q_OBJECT

public:
    // `corner_radius`: 12 on the home page, 8 in the dialog.
    explicit VillageMapCanvas(QWidget* parent = nullptr, int corner_radius = 12);

    // The picture and its PNG bytes as stored (a null image: none).
    void set_background(const QImage& image, const QByteArray& png);
    const QImage& background() const { return m_image; }
    const QByteArray& background_png() const { return m_png; }

    // Takes marks read from the database; old marks in canvas coordinates are converted
    // against the canvas as it is now (on its first real size when it has none yet). The
    // selection is cleared.
    void set_annotations(const QList<MapMark>& marks);
    const QList<MapMark>& annotations() const { return m_marks; }
    void clear_annotations();
    void delete_selected();
    const QList<int>& selected() const { return m_selected; }
    void clear_selection();

    // "none", "select", "pan", "annotation", "line", "rectangle", "circle", "arrow", "text".
    void set_draw_mode(const QString& mode);
    const QString& draw_mode() const { return m_mode; }
    void reset_view();
    QString get_scale_percent() const;
    const MapView& view() const { return m_view; }
    // Where the image lies now (the whole canvas without one).
    QRectF display_rect() const;

    QColor current_color = QColor(QStringLiteral("#EA4335"));
    int pen_width = 2;
    int font_size = 12;
    bool wheel_zoom = false;  // only in the editing dialog

signals:
    void annotation_added();  // a mark was added or deleted
    void double_clicked();    // a double click while no tool is active
    void scale_changed(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool has_real_size() const;
    void convert_pending();
    void add_point_mark(const QString& type, const QPointF& at);
    // `dashed`: the shape still being dragged.
    void draw_mark(QPainter& painter, const MapMark& mark, const QRectF& display,
                   bool dashed = false) const;
    void draw_selection(QPainter& painter, const MapMark& mark, const QRectF& display) const;

    int m_radius;
    QImage m_image;
    QByteArray m_png;
    QList<MapMark> m_marks;
    bool m_pending_legacy = false;
    QList<int> m_selected;
    QString m_mode = QStringLiteral("none");
    MapView m_view;
    std::optional<QPointF> m_press;    // start of a drag with a drawing tool or pan
    std::optional<QPointF> m_current;  // where that drag is now
};
