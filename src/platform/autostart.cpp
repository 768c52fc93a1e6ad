/*
 * Manages a per-user XDG autostart desktop entry. The path comes from the generic config location.
 * set_autostart writes or removes that file, and is_autostart_enabled only checks whether the file
 * exists. Writing goes through QSaveFile, so a failed write leaves any earlier entry untouched.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Quotes a path for the Exec key of a desktop entry.
QString quote_exec_argument(const QString& path) {
    // Backslash is escaped first, so the backslashes added for the later characters are not
    // escaped a second time; e.g. a$b becomes a\$b and is then returned quoted as "a\$b".
    QString escaped = path;
    for (const char* c : {"\\", "\"", "`", "$"})
        escaped.replace(QLatin1String(c), QLatin1Char('\\') + QLatin1String(c));
    // A literal percent sign is written doubled in Exec values.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
}  // namespace

QString autostart_entry_path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/helintong.desktop");
}

OpResult set_autostart(bool on, const QString& program) {
    const QString path = autostart_entry_path();
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path))
            return {false, QStringLiteral("无法删除 ") + path};
        return {true, QString()};
    }
    // mkpath also succeeds when the directory already exists, so only a real creation failure
    // returns here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {false, QStringLiteral("无法创建目录 ") + QFileInfo(path).absolutePath()};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {false, file.errorString()};
    const QString text = QStringLiteral(
                             "[Desktop Entry]\nType=Application\nName=禾邻通\nExec=%1\n"
                             "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                             .arg(quote_exec_argument(QFileInfo(program).absoluteFilePath()));
    file.write(text.toUtf8());
    // Until commit the text sits in a temporary file; commit moves it over the entry, so a reader
    // never sees a half-written file.
    if (!file.commit()) return {false, file.errorString()};
    return {true, QString()};
}

bool is_autostart_enabled() {
    return QFile::exists(autostart_entry_path());
}
