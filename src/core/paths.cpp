#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
QMutex g_mutex;
QString g_override;
QString g_created;  // the data folder last made sure of, to skip the file-system check
QString g_app_dir_override;
QString g_probed_app_dir;  // the program folder last probed, and whether it took a file
bool g_probed_writable = false;

// Whether a file can be created in dir by this process. Trying is the only answer that holds
// for read-only mounts, access lists and permissions alike.
bool can_create_files_in(const QString& dir) {
    QTemporaryFile probe(dir + QStringLiteral("/.write_probe_XXXXXX"));
    return probe.open();
}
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
    {
        QMutexLocker lock(&g_mutex);
        if (!g_app_dir_override.isEmpty()) return g_app_dir_override;
    }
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

void set_app_dir_override(const QString& dir) {
    QMutexLocker lock(&g_mutex);
    g_app_dir_override = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString get_writable_app_dir() {
    const QString app_dir = get_app_dir();
    bool writable;
    {
        QMutexLocker lock(&g_mutex);
        if (g_probed_app_dir != app_dir) {
            g_probed_writable = can_create_files_in(app_dir);
            g_probed_app_dir = app_dir;
        }
        writable = g_probed_writable;
    }
    return writable ? app_dir : DB_DIR();
}

QString resolve_app_file(const QString& relative) {
    if (QDir::isAbsolutePath(relative)) return QDir::cleanPath(relative);
    const QString written = QDir::cleanPath(get_writable_app_dir() + QLatin1Char('/') + relative);
    if (QFileInfo::exists(written)) return written;
    return QDir::cleanPath(get_app_dir() + QLatin1Char('/') + relative);
}

QString custom_form_files_name() {
    return QStringLiteral("custom_form_files");
}

QString get_custom_form_files_dir() {
    const QString dir = get_writable_app_dir() + QLatin1Char('/') + custom_form_files_name();
    QDir().mkpath(dir);
    return dir;
}

QString get_resource_dir() {
    return get_app_dir() + QStringLiteral("/resources");
}
