#pragma once
// The call between PDF text extraction and its Poppler plugin, which is loaded on the first
// PDF: Poppler and what it pulls in (image and font libraries) are not loaded by every start of
// the program or the command-line tool.

#include <QString>
#include <QStringList>
#include <QtPlugin>

class PdfTextPlugin {
public:
    virtual ~PdfTextPlugin() = default;
    // The text of every page in order; false with a message for a damaged or locked file.
    // Each call opens its own document.
    virtual bool page_texts(const QString& path, QStringList* pages, QString* error) = 0;
};

#define HLT_PDF_TEXT_PLUGIN_IID "org.helintong.PdfText/1"
Q_DECLARE_INTERFACE(PdfTextPlugin, HLT_PDF_TEXT_PLUGIN_IID)
