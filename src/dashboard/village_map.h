#pragma once
// The village map's stored value (sys_config village_map_data: the image as Base64 PNG and the
// marks) and the geometry the map canvas and its editor share: where the image lies on the
// canvas, the conversion of marks between canvas pixels and fractions of the image, hit
// testing and zoom about a point.

#include "core/op_result.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

struct MapMark {
    // "annotation", "text", "line", "arrow", "rectangle", "circle", or "freehand" (old data).
    QString type;
    double x = 0, y = 0, x2 = 0, y2 = 0;
    QList<QPointF> points;  // freehand only
    QString text;
    QString color = QStringLiteral("#EA4335");
    int font_size = 12;
    int width = 2;
    bool image_coords = true;  // coord_type "image": fractions of the image

    bool is_point_mark() const;  // a dot with label or a text: one anchor
    bool operator==(const MapMark& other) const;
};

struct VillageMapData {
    QByteArray image_png;  // empty when there is no image
    QList<MapMark> marks;  // drawing order
};

// Reads a stored value. nullopt when it is not a JSON object; marks that cannot be read (an
// unknown type, coordinates missing or not numbers) are skipped and printed, and an image that
// is not valid Base64 counts as none.
std::optional<VillageMapData> parse_village_map(const QString& text);
// The stored form: {"annotations": [...], "image_base64": "..."}, the image only when there is
// one.
QString village_map_json(const VillageMapData& data);

// The stored value; nullopt when there is none or it does not read (printed).
std::optional<VillageMapData> load_village_map();
// Replaces the stored value; the message is the failure's text.
OpResult store_village_map(const VillageMapData& data);
// True when a non-empty value is stored, readable or not.
bool has_stored_village_map();
// Stores a new image and keeps the stored marks (none when the stored value does not read).
OpResult store_village_map_image(const QByteArray& png);

// The largest side an uploaded image keeps; larger images are scaled down before they are
// stored, so the configuration table does not carry tens of megabytes.
inline constexpr int MAX_MAP_IMAGE_SIDE = 4096;
// The image of a file as PNG bytes (scaled down to MAX_MAP_IMAGE_SIDE); empty when the file is
// no image or too large to decode.
QByteArray map_image_png_from_file(const QString& path);

// Where the image lies on a canvas: scaled to cover the canvas, centred, then scaled by `zoom`
// about its centre and moved by `pan`. The whole canvas without an image.
QRectF map_display_rect(const QSizeF& canvas, const QSizeF& image, double zoom = 1.0,
                        const QPointF& pan = QPointF());
QPointF to_image_fraction(const QPointF& canvas_point, const QRectF& display);
QPointF to_canvas_point(const QPointF& fraction, const QRectF& display);

// Marks of older versions in canvas coordinates (pixels, or fractions of the canvas) become
// fractions of the display rectangle; an old freehand line with two points or more becomes a
// straight line from its first to its last point.
void convert_legacy_marks(QList<MapMark>& marks, const QSizeF& canvas, const QRectF& display);

// The topmost mark under a canvas point; -1 for none.
int hit_test_marks(const QList<MapMark>& marks, const QRectF& display, const QPointF& point);

// The canvas box of a mark (for selection frames and hit testing); the anchor for point marks.
QRectF mark_canvas_box(const MapMark& mark, const QRectF& display);

struct MapView {
    double zoom = 1.0;
    QPointF pan;
};
inline constexpr double MAP_ZOOM_STEP = 1.15;
inline constexpr double MAP_MIN_ZOOM = 0.2;
inline constexpr double MAP_MAX_ZOOM = 10.0;
// The view after `steps` wheel steps (positive zooms in) at `mouse`, keeping the image point
// under the mouse there; nullopt when the zoom would change by less than 0.001 (at a limit).
std::optional<MapView> zoom_map_at(const MapView& view, int steps, const QPointF& mouse,
                                   const QSizeF& canvas, const QSizeF& image);
