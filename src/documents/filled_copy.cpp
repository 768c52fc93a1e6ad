/*
 * Only the last extension is dropped: "/a/form.v2.docx" with suffix "docx" gives
 * "/a/form.v2_已填充.docx".
 */
#include "documents/filled_copy.h"

#include <QDir>
#include <QFileInfo>

QString filled_copy_path(const QString& source, const QString& suffix) {
    const QFileInfo info(source);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("_已填充.") +
                                       suffix);
}
