/*
 * Copies user-chosen media files into the custom form files folder under fresh names, and decides
 * which paths count as importable media. copy_into_form_files opens the source and names the copy
 * from the caller's prefix, a random four-digit number and the source's extension. It creates that
 * file exclusively and streams the bytes across. It then carries over the source's modification
 * and access times and returns a reference of the folder name plus the new name, or an error text.
 */
#include "forms/form_files.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {
const QStringList MEDIA_EXTENSIONS = {
    QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
    QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("mp4"), QStringLiteral("avi"),
    QStringLiteral("mov"), QStringLiteral("wmv"), QStringLiteral("mkv"), QStringLiteral("flv")};

bool copy_contents(QFile& from, QFile& to, QString* error) {
    // Data moves in 1 MiB chunks: a read of 0 bytes is end of file, and a negative read or a short
    // write stops with that file's error.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = from.read(buffer.data(), buffer.size());
        if (got < 0) {
            *error = from.errorString();
            return false;
        }
        if (got == 0) return true;
        if (to.write(buffer.constData(), got) != got) {
            *error = to.errorString();
            return false;
        }
    }
}
}  // namespace

bool is_form_media_file(const QString& path) {
    return MEDIA_EXTENSIONS.contains(QFileInfo(path).suffix().toLower());
}

bool importable_form_file(const QString& path) {
    const QFileInfo info(path);
    // Empty and relative paths, symbolic links, non-regular files and non-media extensions are
    // refused. The suffix check ignores case, so PHOTO.JPG passes.
    return !path.isEmpty() && info.isAbsolute() && !info.isSymLink() && info.isFile() &&
           is_form_media_file(path);
}

FormFileCopy copy_into_form_files(const QString& source, const QString& prefix) {
    FormFileCopy result;
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly)) {
        result.error = from.errorString();
        return result;
    }
    const QString suffix = QFileInfo(source).suffix();
    // The extension only; a name of the source's own never reaches the folder.
    const QString extension =
        suffix.isEmpty() || suffix.contains(QLatin1Char('/')) ? QString() : QLatin1Char('.') + suffix;
    const QString folder = get_custom_form_files_dir();
    for (int attempt = 0; attempt < 200; ++attempt) {
        // The random part runs from 1000 to 9999. For example, prefix S_5_0 and draw 4821 give
        // S_5_0_4821.png for a png source.
        const QString name = QStringLiteral("%1_%2%3")
                                 .arg(prefix)
                                 .arg(QRandomGenerator::global()->bounded(1000, 10000))
                                 .arg(extension);
        QFile to(QDir(folder).filePath(name));
        // NewOnly refuses an existing name, so a copy never overwrites another file. An existing
        // name leads to a retry with a new number; any other open failure ends the copy.
        if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(to.fileName())) continue;  // the same name this second
            result.error = to.errorString();
            return result;
        }
        QString error;
        const bool copied = copy_contents(from, to, &error);
        to.close();
        if (!copied || to.error() != QFile::NoError) {
            result.error = error.isEmpty() ? to.errorString() : error;
            // A partial copy is removed so no half-written file stays in the folder.
            QFile::remove(to.fileName());
            return result;
        }
        const QFileInfo times(source);
        // The finished copy is reopened only to set its times; if it cannot be reopened, the copy
        // is still returned.
        if (to.open(QIODevice::ReadWrite)) {
            to.setFileTime(times.lastModified(), QFileDevice::FileModificationTime);
            to.setFileTime(times.lastRead(), QFileDevice::FileAccessTime);
        }
        result.reference = custom_form_files_name() + QDir::separator() + name;
        return result;
    }
    // Reached only after 200 generated names all already existed.
    result.error = QStringLiteral("无法生成不重复的文件名");
    return result;
}
