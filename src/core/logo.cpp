#include "core/logo.h"

#include "core/config_store.h"
#include "core/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

QString get_global_logo_path() {
    return logo_path_for(get_sys_config(QStringLiteral("app_icon_path")));
}

QString logo_path_for(const std::optional<QString>& configured) {
    const QString app_dir = get_app_dir();
    if (configured && !configured->isEmpty()) {
        const QString path = QDir::isAbsolutePath(*configured)
                                 ? *configured
                                 : QDir::cleanPath(app_dir + QLatin1Char('/') + *configured);
        if (QFileInfo(path).isFile()) return path;
    }
    for (const QString& dir : {app_dir, get_resource_dir()}) {
        const QString path = dir + QStringLiteral("/default_logo.png");
        if (QFileInfo(path).isFile()) return path;
    }
    return QString();
}

QImage read_logo_image(const QString& path) {
    if (path.isEmpty()) return QImage();
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        QImageReader reader(path, QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) return image;
    }
    return QImage(path);
}
