#include "core/logo.h"

#include "core/config_store.h"
#include "core/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

namespace {
// The configured file when it exists, else the first of `names` found in the program folder,
// then in the resource folder.
QString first_logo(const std::optional<QString>& configured, const QStringList& names) {
    if (configured && !configured->isEmpty()) {
        const QString path = resolve_app_file(*configured);
        if (QFileInfo(path).isFile()) return path;
    }
    for (const QString& dir : {get_app_dir(), get_resource_dir()})
        for (const QString& name : names) {
            const QString path = dir + QLatin1Char('/') + name;
            if (QFileInfo(path).isFile()) return path;
        }
    return QString();
}
}  // namespace

QString get_global_logo_path() {
    return logo_path_for(get_sys_config(QStringLiteral("app_icon_path")));
}

QString logo_path_for(const std::optional<QString>& configured) {
    return first_logo(configured, {QStringLiteral("default_logo.png")});
}

QString main_window_logo_path() {
    return first_logo(get_sys_config(QStringLiteral("app_icon_path")),
                      {QStringLiteral("zhihe_logo.png"), QStringLiteral("default_logo.png")});
}

namespace {
QImage decode_logo(const QString& path) {
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        QImageReader reader(path, QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) return image;
    }
    return QImage(path);
}

// The last logo read: the splash and the login dialog show the same file moments apart, read
// at start-up on two threads at once; the second waits for the first's decoding instead of
// decoding the file again.
struct LogoCache {
    QMutex mutex;
    QString path;
    QDateTime modified;
    qint64 size = -1;
    QImage image;
};
LogoCache& logo_cache() {
    static LogoCache cache;
    return cache;
}
}  // namespace

QImage read_logo_image(const QString& path) {
    if (path.isEmpty()) return QImage();
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    LogoCache& cache = logo_cache();
    QMutexLocker lock(&cache.mutex);
    if (cache.path == path && cache.modified == modified && cache.size == size &&
        !cache.image.isNull())
        return cache.image;
    const QImage image = decode_logo(path);
    cache.path = path;
    cache.modified = modified;
    cache.size = size;
    cache.image = image;
    return image;
}

QImage read_logo_image_or_builtin(const QString& path) {
    const QImage image = read_logo_image(path);
    return image.isNull() ? read_logo_image(QStringLiteral(":/default_logo.png")) : image;
}

QImage fit_logo(const QImage& image, int size) {
    return image.isNull() ? image
                          : image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
