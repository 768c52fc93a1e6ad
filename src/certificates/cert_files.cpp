/*
 * Finds the certificate template and output folders, creating them when missing, and validates,
 * copies and seeds .docx templates. check_template_file tests the extension, readability, size and
 * file signature of a chosen file. copy_template_file then places the file in the templates folder
 * under a name that clashes with nothing, opens it as a document and keeps it only if it contains
 * placeholders; otherwise the copy is deleted. ensure_sample_template copies a shipped sample when
 * one exists and otherwise builds one. Problems come back as UiMessage values (kind, title, text),
 * not exceptions.
 */
#include "certificates/cert_files.h"

#include "core/clock.h"
#include "core/paths.h"
#include "office/docx_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// mkpath creates any missing parent folders as well.
QString folder_below(const QString& base, const QString& name) {
    const QString dir = base + QLatin1Char('/') + name;
    QDir().mkpath(dir);
    return dir;
}

UiMessage warning(const QString& title, const QString& text) {
    return {QStringLiteral("warning"), title, text};
}

QString unreadable_template() {
    return QStringLiteral("模板文件读取失败，请确认文件未损坏");
}
}  // namespace

QString cert_templates_dir() {
    return folder_below(get_writable_app_dir(), QStringLiteral("cert_templates"));
}

QString cert_output_dir() {
    return folder_below(get_writable_app_dir(), QStringLiteral("cert_output"));
}

// Chat output goes in a folder beside the database, not in the writable app folder that
// cert_output_dir uses.
QString chat_cert_output_dir() {
    return folder_below(DB_DIR(), QStringLiteral("cert_output"));
}

QStringList scan_placeholders(const DocxDocument& doc) {
    return doc.placeholders(false);
}

UiMessage check_template_file(const QString& path) {
    if (!path.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
        return warning(QStringLiteral("格式错误"), QStringLiteral("请选择 .docx 格式的Word文件"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return warning(QStringLiteral("读取失败"),
                       QStringLiteral("无法读取文件：") + file.errorString());
    if (file.size() > CERT_TEMPLATE_MAX_BYTES)
        return warning(QStringLiteral("文件过大"), QStringLiteral("模板文件不能超过10MB"));
    // A .docx file is a ZIP archive, so its first four bytes must be the ZIP local-file signature;
    // a file that was merely renamed to .docx fails here.
    if (file.read(4) != QByteArray("PK\x03\x04", 4))
        return warning(QStringLiteral("文件无效"),
                       QStringLiteral("该文件不是有效的Word文档（文件头校验失败）"));
    // A default-constructed UiMessage means the file passed every check.
    return {};
}

TemplateCopy copy_template_file(const QString& source, bool always_suffixed) {
    TemplateCopy out;
    const QFileInfo info(source);
    const QString dir = cert_templates_dir();
    QString target = dir + QLatin1Char('/') + info.fileName();
    // The base name and suffix come from completeBaseName and suffix, so "a.b.docx" keeps "a.b".
    // With S standing for the current epoch seconds, "x.docx" becomes "x_S.docx", then
    // "x_S_2.docx", "x_S_3.docx" and so on, until a name is free.
    if (always_suffixed || QFileInfo::exists(target)) {
        const QString base = info.completeBaseName();
        const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        const qint64 seconds = now_local().toSecsSinceEpoch();
        target = dir + QStringLiteral("/%1_%2%3").arg(base).arg(seconds).arg(extension);
        // Two uploads of one name within a second must not overwrite each other either.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = dir + QStringLiteral("/%1_%2_%3%4").arg(base).arg(seconds).arg(n).arg(extension);
    }
    QFile file(source);
    // The target never exists at this point, which matters because QFile::copy refuses to
    // overwrite.
    if (!file.copy(target)) {
        out.error = {QStringLiteral("error"), QStringLiteral("上传失败"),
                     QStringLiteral("上传模板时发生错误：") + file.errorString()};
        return out;
    }
    DocxDocument doc;
    QString error;
    // A copy that fails to open, or that has no placeholders, is deleted, so the templates folder
    // only keeps files that could be used.
    if (!doc.open(target, &error)) {
        discard_template_copy(target);
        out.error = warning(QStringLiteral("读取失败"), unreadable_template());
        return out;
    }
    out.fields = scan_placeholders(doc);
    if (out.fields.isEmpty()) {
        discard_template_copy(target);
        out.error = warning(QStringLiteral("无变量"),
                            always_suffixed
                                ? QStringLiteral("未在模板中识别到 {{变量名}} 格式的变量")
                                : QStringLiteral("未在模板中识别到 {{变量名}} 格式的变量，请检查模板内容。"));
        return out;
    }
    out.path = target;
    return out;
}

void discard_template_copy(const QString& path) {
    if (!path.isEmpty()) QFile::remove(path);
}

SampleTemplate ensure_sample_template() {
    const QString name = QString::fromUtf8(CERT_SAMPLE_NAME);
    const QString target = cert_templates_dir() + QLatin1Char('/') + name;
    // The resource folder is tried before the app folder, and the first shipped file found wins. A
    // candidate that is the target itself is skipped, so it is never deleted and then copied onto
    // itself. The old target is removed first because QFile::copy does not overwrite.
    for (const QString& dir : {get_resource_dir(), get_app_dir()}) {
        const QString shipped = dir + QLatin1Char('/') + name;
        if (!QFileInfo(shipped).isFile() || QFileInfo(shipped) == QFileInfo(target)) continue;
        QFile::remove(target);
        if (!QFile::copy(shipped, target)) return {QString(), QStringLiteral("无法复制 ") + shipped};
        return {target, QString()};
    }
    // With no shipped sample found, a sample is built whose {{…}} fields match the placeholder
    // format that copy_template_file scans for.
    DocxBuilder builder;
    DocxTextStyle title;
    title.bold = true;
    title.size_pt = 22;
    title.align = DocxAlign::CENTER;
    DocxTextStyle justified;
    justified.align = DocxAlign::JUSTIFY;
    DocxTextStyle right;
    right.align = DocxAlign::RIGHT;
    builder.add_paragraph(QStringLiteral("证  明"), title);
    builder.add_paragraph(QString());
    builder.add_paragraph(QStringLiteral("兹有我社区居民{{姓名}}，性别{{性别}}，身份证号{{身份证号}}，"
                                         "在我社区{{地址}}居住一年以上。"));
    builder.add_paragraph(QString());
    builder.add_paragraph(QStringLiteral("特此证明"), justified);
    for (int i = 0; i < 3; ++i) builder.add_paragraph(QString());
    builder.add_paragraph(QStringLiteral("{{开具单位}}"), justified);
    builder.add_paragraph(QStringLiteral("{{日期}}"), right);
    QString error;
    // The builder's save error text is returned in place of a path.
    if (!builder.save(target, &error)) return {QString(), error};
    return {target, QString()};
}
