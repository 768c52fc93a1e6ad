#include "office/pdf_text.h"

#include "core/paths.h"

#include <QFileInfo>
#include <QLibrary>
#include <mutex>

namespace {
using PageTexts = bool (*)(const QString*, QStringList*, QString*);

// The PDF module beside the program (or in the build's program folder when run from tests);
// loaded once, on the first PDF.
PageTexts pdf_backend() {
    static std::once_flag once;
    static PageTexts function = nullptr;
    std::call_once(once, [] {
        for (const QString& dir : {get_app_dir(), QStringLiteral(HLT_MODULE_DIR)}) {
            QLibrary library(dir + QStringLiteral("/hlt_pdf"));
            if (!library.load()) continue;
            function = reinterpret_cast<PageTexts>(library.resolve("hlt_pdf_page_texts"));
            if (function) return;
        }
    });
    return function;
}
}  // namespace

std::optional<QStringList> pdf_page_texts(const QString& path, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<QStringList> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("文件不存在：") + path);
    const PageTexts page_texts = pdf_backend();
    if (!page_texts) return fail(QStringLiteral("缺少PDF读取组件 hlt_pdf，无法读取PDF文件"));
    QStringList pages;
    QString message;
    if (!page_texts(&path, &pages, &message)) return fail(message);
    return pages;
}
