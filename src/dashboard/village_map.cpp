/*
 * Reads, writes and edits the village map, stored as one JSON text under a single sys_config key.
 * parse_village_map validates the text into VillageMapData, keeping an image only when it decodes
 * and dropping marks that parse_mark rejects; village_map_json writes it back through mark_json.
 * The load and store functions wrap this in database access that logs and returns nullopt or a
 * failing OpResult instead of throwing. The geometry helpers share one model: marks hold fractions
 * of the image, map_display_rect places the image on the canvas for a zoom and pan, and
 * conversion, hit testing and zoom_map_at all work through that rectangle.
 */
#include "dashboard/village_map.h"

#include "core/console.h"
#include "core/database.h"
#include "core/json_text.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {
const QString KEY_MAP_DATA = QStringLiteral("village_map_data");
using Json = nlohmann::ordered_json;

// These are the kinds that carry a second corner, x2 and y2.
bool is_shape(const QString& type) {
    return type == QLatin1String("line") || type == QLatin1String("arrow") ||
           type == QLatin1String("rectangle") || type == QLatin1String("circle");
}

// A finite number under `key`; nullopt when missing or of another kind.
std::optional<double> number_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    // NaN or infinity is treated as missing.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A mark needs a string type. A freehand mark needs a points array, point marks need x and y, and
// shapes also need x2 and y2. Any other type, or any missing coordinate, rejects the whole mark.
std::optional<MapMark> parse_mark(const Json& object) {
    if (!object.is_object() || !object.contains("type") || !object["type"].is_string())
        return std::nullopt;
    MapMark mark;
    mark.type = from_std(object["type"].get<std::string>());
    if (mark.type == QLatin1String("freehand")) {
        const auto points = object.find("points");
        if (points == object.end() || !points->is_array()) return std::nullopt;
        for (const Json& point : *points) {
            // One malformed point rejects the whole freehand mark. Array elements beyond the
            // second are ignored.
            if (!point.is_array() || point.size() < 2 || !point[0].is_number() ||
                !point[1].is_number())
                return std::nullopt;
            mark.points.append({point[0].get<double>(), point[1].get<double>()});
        }
    } else if (mark.is_point_mark() || is_shape(mark.type)) {
        const auto x = number_at(object, "x"), y = number_at(object, "y");
        if (!x || !y) return std::nullopt;
        mark.x = *x;
        mark.y = *y;
        if (is_shape(mark.type)) {
            const auto x2 = number_at(object, "x2"), y2 = number_at(object, "y2");
            if (!x2 || !y2) return std::nullopt;
            mark.x2 = *x2;
            mark.y2 = *y2;
        }
    } else {
        return std::nullopt;
    }
    // For each optional field, a wrong kind or an out-of-range value keeps MapMark's default, so
    // font_size 300 or width 0 is ignored.
    if (object.contains("text") && object["text"].is_string())
        mark.text = from_std(object["text"].get<std::string>());
    if (object.contains("color") && object["color"].is_string()) {
        const QString color = from_std(object["color"].get<std::string>());
        if (QColor::isValidColorName(color)) mark.color = color;
    }
    // int() truncates, so a font_size of 12.7 becomes 12.
    if (const auto size = number_at(object, "font_size"); size && *size >= 1 && *size <= 200)
        mark.font_size = int(*size);
    if (const auto width = number_at(object, "width"); width && *width >= 1 && *width <= 50)
        mark.width = int(*width);
    // Only the exact string "image" flags image fractions; any other value leaves the mark for
    // convert_legacy_marks.
    mark.image_coords = object.contains("coord_type") && object["coord_type"] == "image";
    return mark;
}

// Writes only the fields parse_mark reads for the type: freehand gets points instead of x and y,
// point marks get text and font_size, other marks get width, and coord_type appears only for image
// coordinates.
Json mark_json(const MapMark& mark) {
    Json object;
    object["type"] = to_std(mark.type);
    if (mark.type == QLatin1String("freehand")) {
        Json points = Json::array();
        for (const QPointF& point : mark.points) points.push_back({point.x(), point.y()});
        object["points"] = points;
    } else {
        object["x"] = mark.x;
        object["y"] = mark.y;
    }
    if (is_shape(mark.type)) {
        object["x2"] = mark.x2;
        object["y2"] = mark.y2;
    }
    if (mark.is_point_mark()) {
        object["text"] = to_std(mark.text);
        object["font_size"] = mark.font_size;
    } else {
        object["width"] = mark.width;
    }
    object["color"] = to_std(mark.color);
    if (mark.image_coords) object["coord_type"] = "image";
    return object;
}

// A decoded image's bytes only when it is a readable image; a broken value gives none.
QByteArray checked_png(const std::string& base64) {
    // Strict decoding, so any invalid base64 character yields no image rather than partial bytes.
    const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.isEmpty()) return QByteArray();
    QBuffer buffer;
    buffer.setData(result.decoded);
    QImageReader reader(&buffer);
    // canRead only checks that the format is recognised; the decoded bytes are returned unchanged,
    // not re-encoded.
    if (!reader.canRead()) return QByteArray();
    return result.decoded;
}
}  // namespace

bool MapMark::is_point_mark() const {
    return type == QLatin1String("annotation") || type == QLatin1String("text");
}

bool MapMark::operator==(const MapMark& o) const {
    return type == o.type && x == o.x && y == o.y && x2 == o.x2 && y2 == o.y2 &&
           points == o.points && text == o.text && color == o.color && font_size == o.font_size &&
           width == o.width && image_coords == o.image_coords;
}

std::optional<VillageMapData> parse_village_map(const QString& text) {
    const auto parsed = json_loads(text);
    // Unparsable text or a non-object gives nullopt. An object with neither key gives empty data.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    VillageMapData data;
    // A broken image value leaves image_png empty instead of failing the whole map.
    if (parsed->contains("image_base64") && (*parsed)["image_base64"].is_string())
        data.image_png = checked_png((*parsed)["image_base64"].get<std::string>());
    if (parsed->contains("annotations") && (*parsed)["annotations"].is_array()) {
        int skipped = 0;
        for (const Json& item : (*parsed)["annotations"]) {
            if (auto mark = parse_mark(item))
                data.marks.append(*mark);
            else
                ++skipped;
        }
        // Unreadable marks are counted and logged once, and the remaining marks still load.
        if (skipped)
            console_print(QStringLiteral("[村居布局] 跳过 %1 个无法读取的标注").arg(skipped));
    }
    return data;
}

QString village_map_json(const VillageMapData& data) {
    Json object;
    Json marks = Json::array();
    for (const MapMark& mark : data.marks) marks.push_back(mark_json(mark));
    object["annotations"] = marks;
    // The key is omitted when there is no image, so a map with only marks has no image_base64.
    if (!data.image_png.isEmpty()) object["image_base64"] = data.image_png.toBase64().toStdString();
    return json_dumps(object);
}

std::optional<VillageMapData> load_village_map() {
    try {
        auto conn = open_db();
        const auto row = conn->query_one(
            QStringLiteral("SELECT value FROM sys_config WHERE key = ?"), {KEY_MAP_DATA});
        // A missing row, an empty value and a read or parse failure all return nullopt, so callers
        // cannot tell these cases apart.
        if (!row || row->text(0).isEmpty()) return std::nullopt;
        auto data = parse_village_map(row->text(0));
        if (!data) console_print(QStringLiteral("[村居布局] 保存的数据无法读取"));
        return data;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[村居布局] 读取失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

OpResult store_village_map(const VillageMapData& data) {
    try {
        auto conn = open_db();
        // REPLACE INTO overwrites the key's one row, so every store replaces the whole map, marks
        // and image together.
        conn->exec(QStringLiteral("REPLACE INTO sys_config (key, value) VALUES (?, ?)"),
                   {KEY_MAP_DATA, village_map_json(data)});
        return {true, QString()};
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[村居布局] 保存失败: ") + QString::fromUtf8(e.what()));
        return {false, QString::fromUtf8(e.what())};
    }
}

bool has_stored_village_map() {
    try {
        auto conn = open_db();
        return !conn->scalar(QStringLiteral("SELECT value FROM sys_config WHERE key = ?"),
                             {KEY_MAP_DATA})
                    .toString()
                    .isEmpty();
    } catch (const std::exception&) {
        // Any database error counts as no stored map.
        return false;
    }
}

OpResult store_village_map_image(const QByteArray& png) {
    // Keeps the stored marks and replaces only the image. If the stored value is missing or
    // unreadable, the marks start empty and are overwritten.
    VillageMapData data = load_village_map().value_or(VillageMapData());
    data.image_png = png;
    return store_village_map(data);
}

QByteArray map_image_png_from_file(const QString& path) {
    QImageReader reader(path);
    // Applies the image's stored orientation while reading.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaled while decoding, so a huge picture never needs its full-size pixels in memory.
    if (size.isValid() && std::max(size.width(), size.height()) > MAX_MAP_IMAGE_SIDE)
        reader.setScaledSize(
            size.scaled(MAX_MAP_IMAGE_SIDE, MAX_MAP_IMAGE_SIDE, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // An unreadable file, or a failed PNG encode below, returns empty bytes.
    if (image.isNull()) return QByteArray();
    // A second check for readers that did not know the size beforehand or did not honour the
    // scaled size.
    if (std::max(image.width(), image.height()) > MAX_MAP_IMAGE_SIDE)
        image = image.scaled(MAX_MAP_IMAGE_SIDE, MAX_MAP_IMAGE_SIDE, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return QByteArray();
    return png;
}

QRectF map_display_rect(const QSizeF& canvas, const QSizeF& image, double zoom,
                        const QPointF& pan) {
    // Without a usable image or canvas, the whole canvas is returned.
    if (image.isEmpty() || canvas.isEmpty()) return QRectF(QPointF(0, 0), canvas);
    // The larger ratio makes the image cover the canvas at zoom 1, cropping one side. An image of
    // 1000 × 500 on a canvas of 800 × 600 gives base 1.2 and a 1200 × 600 rectangle that overflows
    // by 200 px on the left and on the right.
    const double base = std::max(canvas.width() / image.width(), canvas.height() / image.height());
    const QSizeF size = image * base * zoom;
    const QPointF centre = QPointF(canvas.width() / 2, canvas.height() / 2) + pan;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

QPointF to_image_fraction(const QPointF& p, const QRectF& d) {
    // A degenerate rectangle maps every point to 0, 0.
    if (d.width() <= 0 || d.height() <= 0) return QPointF();
    // This is the inverse of to_canvas_point: a point at the rectangle's centre gives 0.5, 0.5.
    return {(p.x() - d.left()) / d.width(), (p.y() - d.top()) / d.height()};
}

QPointF to_canvas_point(const QPointF& f, const QRectF& d) {
    return {d.left() + f.x() * d.width(), d.top() + f.y() * d.height()};
}

// Rewrites marks still in canvas coordinates into image fractions of the given display rectangle,
// and flags them so a second call skips them. A freehand mark with two or more points becomes a
// straight line from its first point to its last, so its inner points are lost.
void convert_legacy_marks(QList<MapMark>& marks, const QSizeF& canvas, const QRectF& display) {
    if (canvas.isEmpty()) return;
    // A value above 1 is a pixel position on the canvas; others are already canvas fractions.
    const auto to_image = [&](double x, double y) {
        // On an 800 px wide canvas, x 400 becomes 0.5, while 0.5 stays 0.5. Exactly 1 is read as a
        // fraction.
        const double fx = x > 1 ? x / canvas.width() : x;
        const double fy = y > 1 ? y / canvas.height() : y;
        return to_image_fraction({fx * canvas.width(), fy * canvas.height()}, display);
    };
    for (MapMark& mark : marks) {
        if (mark.image_coords) continue;
        // Both corners are converted for every type, even where the second corner is unused.
        const QPointF first = to_image(mark.x, mark.y), second = to_image(mark.x2, mark.y2);
        mark.x = first.x();
        mark.y = first.y();
        mark.x2 = second.x();
        mark.y2 = second.y();
        for (QPointF& point : mark.points) point = to_image(point.x(), point.y());
        if (mark.type == QLatin1String("freehand") && mark.points.size() >= 2) {
            mark.type = QStringLiteral("line");
            mark.x = mark.points.first().x();
            mark.y = mark.points.first().y();
            mark.x2 = mark.points.last().x();
            mark.y2 = mark.points.last().y();
            mark.points.clear();
        }
        mark.image_coords = true;
    }
}

// Freehand marks get the span of their points, and point marks a zero-size box at their anchor.
// Shapes are normalized so corners given right to left or bottom to top still give a positive
// size.
QRectF mark_canvas_box(const MapMark& mark, const QRectF& display) {
    if (mark.type == QLatin1String("freehand")) {
        QRectF box;
        for (const QPointF& point : mark.points) {
            const QPointF p = to_canvas_point(point, display);
            box = box.isNull() ? QRectF(p, QSizeF(0, 0)) : box.united(QRectF(p, QSizeF(0, 0)));
        }
        return box;
    }
    const QPointF first = to_canvas_point({mark.x, mark.y}, display);
    if (mark.is_point_mark()) return QRectF(first, QSizeF(0, 0));
    return QRectF(first, to_canvas_point({mark.x2, mark.y2}, display)).normalized();
}

// Searches from the last mark back, so a later mark wins over an earlier one that overlaps it.
// Returns -1 when nothing is hit.
int hit_test_marks(const QList<MapMark>& marks, const QRectF& display, const QPointF& point) {
    constexpr double TOLERANCE = 8;
    for (int i = int(marks.size()) - 1; i >= 0; --i) {
        const MapMark& mark = marks.at(i);
        if (mark.is_point_mark()) {
            const QPointF anchor = to_canvas_point({mark.x, mark.y}, display);
            // Point marks are hit anywhere in a 56 × 36 box centred on the anchor.
            if (std::abs(point.x() - anchor.x()) < 28 && std::abs(point.y() - anchor.y()) < 18)
                return i;
        } else if (mark.type == QLatin1String("freehand")) {
            for (const QPointF& p : mark.points) {
                const QPointF c = to_canvas_point(p, display);
                if (std::abs(point.x() - c.x()) <= TOLERANCE &&
                    std::abs(point.y() - c.y()) <= TOLERANCE)
                    return i;
            }
        } else if (mark_canvas_box(mark, display)
                       .adjusted(-TOLERANCE, -TOLERANCE, TOLERANCE, TOLERANCE)
                       .contains(point)) {
            return i;
        }
    }
    return -1;
}

std::optional<MapView> zoom_map_at(const MapView& view, int steps, const QPointF& mouse,
                                   const QSizeF& canvas, const QSizeF& image) {
    // Returns nullopt for zero steps or an empty image or canvas.
    if (steps == 0 || image.isEmpty() || canvas.isEmpty()) return std::nullopt;
    // Each step multiplies the zoom by MAP_ZOOM_STEP, and negative steps zoom out, all clamped to
    // the allowed range.
    const double zoom =
        std::clamp(view.zoom * std::pow(MAP_ZOOM_STEP, steps), MAP_MIN_ZOOM, MAP_MAX_ZOOM);
    // Already at a limit, so the view is left unchanged.
    if (std::abs(zoom - view.zoom) < 0.001) return std::nullopt;
    // The image fraction that lies under the mouse before the zoom.
    const QPointF fraction =
        to_image_fraction(mouse, map_display_rect(canvas, image, view.zoom, view.pan));
    // The rectangle at the new zoom and no pan, then moved so the fraction lands on the mouse.
    const QRectF unpanned = map_display_rect(canvas, image, zoom);
    const QPointF landed = to_canvas_point(fraction, unpanned);
    // The pan moves that fraction back under the mouse. Canvas and image 800 × 600 zoomed from 1
    // to 2 with the mouse at 600, 300 gives fraction 0.75, 0.5, which lands at 800, 300, so the
    // pan becomes -200, 0.
    return MapView{zoom, mouse - landed};
}
