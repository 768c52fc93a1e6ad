#include "office/pdf_text.h"

#include <poppler-qt6.h>
#include <QFileInfo>
#include <memory>

namespace {
// Poppler prints every parse complaint of a damaged file; the caller gets one error text.
void quiet(const QString&, const QVariant&) {}
}  // namespace

std::optional<QStringList> pdf_page_texts(const QString& path, QString* error) {
    static const bool silenced = (Poppler::setDebugErrorFunction(quiet, QVariant()), true);
    (void)silenced;
    auto fail = [&](const QString& message) -> std::optional<QStringList> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("文件不存在：") + path);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) return fail(QStringLiteral("不是有效的PDF文件或文件已损坏"));
    if (document->isLocked()) return fail(QStringLiteral("PDF文件设有密码，无法读取"));
    QStringList pages;
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        pages << (page ? page->text(QRectF()) : QString());
    }
    return pages;
}
