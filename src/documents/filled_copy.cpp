#include "documents/filled_copy.h"

#include <QDir>
#include <QFileInfo>

QString filled_copy_path(const QString& source, const QString& suffix) {
    const QFileInfo info(source);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("_已填充.") +
                                       suffix);
}

QString refuse_overwriting_source(const QString& source, const QString& output) {
    const QFileInfo in(source), out(output);
    const bool same = (in.exists() && out.exists())
                          ? in.canonicalFilePath() == out.canonicalFilePath()
                          : in.absoluteFilePath() == out.absoluteFilePath();
    return same ? QStringLiteral("输出文件不能与模板文件相同") : QString();
}
