// The Poppler side of PDF text extraction, built as a plugin (see pdf_text_plugin.h).
#include "office/pdf_text_plugin.h"

#include <poppler-qt6.h>

#include <QObject>
#include <memory>

namespace {
// Poppler prints every parse complaint of a damaged file; the caller gets one error text.
void quiet(const QString&, const QVariant&) {}
}  // namespace

class PopplerPdfText : public QObject, public PdfTextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HLT_PDF_TEXT_PLUGIN_IID)
    Q_INTERFACES(PdfTextPlugin)

public:
    PopplerPdfText() { Poppler::setDebugErrorFunction(quiet, QVariant()); }

    bool page_texts(const QString& path, QStringList* pages, QString* error) override {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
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
};

#include "pdf_backend.moc"
