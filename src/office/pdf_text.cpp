/*
 * Returns the text of each page of a PDF by handing the path to the hlt_pdf plugin, after checking
 * that the path is a usable input file.
 */
#include "office/pdf_text.h"

#include "core/program_plugin.h"
#include "office/input_file.h"
#include "office/pdf_text_plugin.h"

std::optional<QStringList> pdf_page_texts(const QString& path, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<QStringList> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) return fail(problem);
    // Loaded on the first PDF; the plugin object is thread-safe (one document per call).
    static PdfTextPlugin* const plugin = program_plugin<PdfTextPlugin>(QStringLiteral("hlt_pdf"));
    // The static keeps a failed load too, so every later call gives this message.
    if (!plugin) return fail(QStringLiteral("缺少PDF读取组件 hlt_pdf，无法读取PDF文件"));
    QStringList pages;
    QString message;
    if (!plugin->page_texts(path, &pages, &message)) return fail(message);
    return pages;
}
