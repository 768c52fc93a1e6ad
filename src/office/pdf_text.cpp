#include "office/pdf_text.h"

#include "core/program_plugin.h"
#include "office/pdf_text_plugin.h"

#include <QFileInfo>

std::optional<QStringList> pdf_page_texts(const QString& path, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<QStringList> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("文件不存在：") + path);
    // Loaded on the first PDF; the plugin object is thread-safe (one document per call).
    static PdfTextPlugin* const plugin = program_plugin<PdfTextPlugin>(QStringLiteral("hlt_pdf"));
    if (!plugin) return fail(QStringLiteral("缺少PDF读取组件 hlt_pdf，无法读取PDF文件"));
    QStringList pages;
    QString message;
    if (!plugin->page_texts(path, &pages, &message)) return fail(message);
    return pages;
}
