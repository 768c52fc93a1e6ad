// The Poppler side of PDF text extraction, built as a module that is loaded on the first PDF:
// Poppler and what it pulls in (Qt Gui, image and font libraries) are not loaded by every start
// of the program or the command-line tool.
#include <poppler-qt6.h>

#include <QFileInfo>
#include <QStringList>
#include <memory>

namespace {
// Poppler prints every parse complaint of a damaged file; the caller gets one error text.
void quiet(const QString&, const QVariant&) {}
}  // namespace

extern "C" Q_DECL_EXPORT bool hlt_pdf_page_texts(const QString* path, QStringList* pages,
                                                 QString* error) {
    static const bool silenced = (Poppler::setDebugErrorFunction(quiet, QVariant()), true);
    (void)silenced;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(*path);
    if (!document) {
        *error = QStringLiteral("不是有效的PDF文件或文件已损坏");
        return false;
    }
    if (document->isLocked()) {
        *error = QStringLiteral("PDF文件设有密码，无法读取");
        return false;
    }
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        *pages << (page ? page->text(QRectF()) : QString());
    }
    return true;
}
