/*
 * Supplies the assistant's picture. avatar_source looks the image up once, and circular_avatar
 * turns it into a round pixmap for each requested size. When no image loads, circular_avatar draws
 * a blue disc bearing persona_initial instead. Both results live in function-local statics, so
 * later calls reuse them.
 */
#include "assistant/avatar_image.h"

#include "core/paths.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

const QString PERSONA_NAME = QStringLiteral("知禾");

QString persona_initial() {
    return PERSONA_NAME.right(1);
}

QPixmap avatar_source() {
    // The lambda runs only on the first call. The first candidate that loads wins, so a
    // zhihe_logo.png in the resource folder takes precedence over both default logos.
    static const QPixmap source = [] {
        const QDir resources(get_resource_dir());
        for (const QString& candidate :
             {resources.filePath(QStringLiteral("zhihe_logo.png")),
              resources.filePath(QStringLiteral("default_logo.png")),
              QStringLiteral(":/default_logo.png")}) {
            QPixmap pixmap;
            if (pixmap.load(candidate)) return pixmap;
        }
        return QPixmap();
    }();
    return source;
}

QPixmap circular_avatar(int size) {
    // Keyed by logical size, so each size is drawn once and every later call returns the stored
    // pixmap.
    static QHash<int, QPixmap> cache;
    const auto cached = cache.constFind(size);
    if (cached != cache.constEnd()) return *cached;

    const qreal ratio = 2.0;  // sharp on high-density screens as well
    // For a size of 40 the pixmap holds 80×80 device pixels but reports 40×40 through its device
    // pixel ratio.
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    const QPixmap source = avatar_source();
    if (!source.isNull()) {
        painter.setClipPath(circle);
        // Expanding keeps the aspect ratio while covering the whole square, and the overflow is
        // cut by the clip path. For example, a 200×100 source at size 40 scales to 160×80 device
        // pixels, which is 80×40 logical, drawn at x = -20.
        const QPixmap scaled = source.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
        const QSizeF logical = QSizeF(scaled.size()) / ratio;
        painter.drawPixmap(QRectF((size - logical.width()) / 2, (size - logical.height()) / 2,
                                  logical.width(), logical.height()),
                           scaled, QRectF(scaled.rect()));
    } else {
        painter.fillPath(circle, QColor(0x1E, 0x5A, 0xA8));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(qMax(8, size / 2));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, persona_initial());
    }
    painter.end();
    cache.insert(size, out);
    return out;
}
