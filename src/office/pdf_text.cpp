#include "office/pdf_text.h"

#include "core/program_module.h"
#include "office/input_file.h"

namespace {
using PageTexts = bool (*)(const QString*, QStringList*, QString*);

// The PDF module, loaded on the first PDF.
PageTexts pdf_backend() {
    static const auto function = reinterpret_cast<PageTexts>(
        program_module_function(QStringLiteral("hlt_pdf"), "hlt_pdf_page_texts"));
    return function;
}
}  // namespace

std::optional<QStringList> pdf_page_texts(const QString& path, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<QStringList> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) return fail(problem);
    const PageTexts page_texts = pdf_backend();
    if (!page_texts) return fail(QStringLiteral("缺少PDF读取组件 hlt_pdf，无法读取PDF文件"));
    QStringList pages;
    QString message;
    if (!page_texts(&path, &pages, &message)) return fail(message);
    return pages;
}
