/*
 * Turns an uploaded file's path into an UploadedText by checking, in order, that the file exists,
 * its size, its extension and then its extracted text. Extracted blocks are joined with newlines.
 * When extraction fails for pdf, doc, docx, xls or xlsx, a bracketed note becomes the text; for
 * the other accepted types it is an error. Blank text is an error, and text over MAX_TEXT_CHARS is
 * cut and marked. Any std::exception becomes a failure message.
 */
#include "documents/file_uploader.h"

#include "office/table_file.h"

#include <QFileInfo>
#include <exception>

namespace {
// Matched against the lower-cased suffix, so "REPORT.DOCX" is accepted.
const QStringList ACCEPTED = {QStringLiteral("txt"),  QStringLiteral("md"),
                              QStringLiteral("csv"),  QStringLiteral("pdf"),
                              QStringLiteral("doc"),  QStringLiteral("docx"),
                              QStringLiteral("xls"),  QStringLiteral("xlsx")};

// The note that stands in for the text when a reader fails.
QString reader_note(const QString& ext, const QString& error) {
    if (ext == QStringLiteral("pdf")) return QStringLiteral("【PDF读取失败：%1】").arg(error);
    if (ext == QStringLiteral("docx")) return QStringLiteral("【DOCX读取失败：%1】").arg(error);
    if (ext == QStringLiteral("doc"))
        return QStringLiteral("【DOC读取失败：%1，请将文件转换为docx后上传】").arg(error);
    if (ext == QStringLiteral("xlsx")) return QStringLiteral("【XLSX读取失败：%1】").arg(error);
    if (ext == QStringLiteral("xls"))
        return QStringLiteral("【XLS读取失败：%1，请将文件转换为xlsx后上传】").arg(error);
    // An empty result tells read_file to fail outright; txt, md and csv end up here.
    return QString();  // a text file that cannot be read is a plain failure
}

UploadedText failed(const QString& message) {
    return {QString(), message};
}
}  // namespace

UploadedText FileUploader::read_file(const QString& path) {
    try {
        const QFileInfo info(path);
        if (!info.exists()) return failed(QStringLiteral("文件不存在"));
        // The reported size is in whole megabytes, rounded down: 15,728,640 bytes shows as 15MB.
        if (info.size() > MAX_FILE_BYTES)
            return failed(QStringLiteral("文件过大（%1MB），最大支持10MB")
                              .arg(info.size() / 1024 / 1024));
        const QString ext = info.suffix().toLower();
        if (!ACCEPTED.contains(ext))
            return failed(QStringLiteral("不支持的文件格式：.%1，支持txt/md/csv/pdf/doc/docx/"
                                         "xls/xlsx")
                              .arg(ext));
        QString error;
        const auto blocks = read_text_blocks(path, &error);
        QString text;
        if (blocks) {
            text = blocks->join(QLatin1Char('\n'));
        } else {
            // For a failed pdf, doc, docx, xls or xlsx reader, the note carrying the reader's
            // error becomes the text, and the upload still succeeds.
            text = reader_note(ext, error);
            if (text.isEmpty()) return failed(QStringLiteral("读取文件失败：") + error);
        }
        // A reader note always has visible text, so only genuinely blank extraction reaches this
        // failure.
        if (text.trimmed().isEmpty()) return failed(QStringLiteral("文件内容为空或无法提取文本"));
        if (text.size() > MAX_TEXT_CHARS) {
            // Never cut a character outside the basic plane in half.
            const int keep = text.at(MAX_TEXT_CHARS - 1).isHighSurrogate() ? MAX_TEXT_CHARS - 1
                                                                         : MAX_TEXT_CHARS;
            text = text.left(keep) + QStringLiteral("\n...（文件内容过长，已截断）");
        }
        return {text, QString()};
    } catch (const std::exception& e) {
        return failed(QStringLiteral("读取文件失败：") + QString::fromUtf8(e.what()));
    }
}
