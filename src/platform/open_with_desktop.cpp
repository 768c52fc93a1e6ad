/*
 * Hands an existing local path to the desktop as a file URL; anything else must parse strictly as
 * an http, https, file or mailto URL, and a file URL must point at something that exists.
 */
#include "platform/open_with_desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool open_with_desktop(const QString& path_or_url) {
    if (path_or_url.isEmpty()) return false;
    QFileInfo info(path_or_url);
    if (info.exists())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    const QUrl url(path_or_url, QUrl::StrictMode);
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("file"), QStringLiteral("mailto")};
    if (!url.isValid() || !schemes.contains(url.scheme().toLower())) return false;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    return QDesktopServices::openUrl(url);
}
