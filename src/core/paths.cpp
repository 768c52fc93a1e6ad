#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_mutex;
QString g_override;
QString g_created;  // the data folder last made sure of, to skip the file-system check
}  // namespace

QString app_data_dir() {
    const QString appdata = qEnvironmentVariable("APPDATA");
    return QDir::cleanPath(appdata.isEmpty() ? QDir::homePath() : appdata);
}

QString DB_DIR() {
    QString dir;
    {
        QMutexLocker lock(&g_mutex);
        dir = g_override;
    }
    if (dir.isEmpty()) dir = app_data_dir() + QStringLiteral("/禾邻通");
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    QMutexLocker lock(&g_mutex);
    if (g_created != dir && QDir().mkpath(dir)) g_created = dir;
    return dir;
}

QString DB_NAME() {
    return DB_DIR() + QStringLiteral("/village.db");
}

void set_data_dir_override(const QString& dir) {
    QMutexLocker lock(&g_mutex);
    g_override = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

bool has_data_dir_override() {
    QMutexLocker lock(&g_mutex);
    return !g_override.isEmpty();
}

QString get_app_dir() {
#ifdef Q_OS_LINUX
    // The executable's folder, as the application object would give it, but known without
    // that object: start-up work on other threads asks for it while the application is still
    // being created.
    static const QString executable_dir =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!executable_dir.isEmpty()) return executable_dir;
#endif
    const QString dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

QString get_resource_dir() {
    return get_app_dir() + QStringLiteral("/resources");
}
