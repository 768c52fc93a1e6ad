/*
 * Tells why a path cannot be read as a user's file, or returns empty when stat finds a regular
 * file.
 */
#include "office/input_file.h"

#include <QFile>
#include <sys/stat.h>

QString input_file_problem(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("文件不存在：") + path;
    if (!S_ISREG(info.st_mode)) return QStringLiteral("不是普通文件：") + path;
    return QString();
}
