#pragma once
// Text of PDF files through Poppler. Each call opens its own document, so calls from several
// threads never share one.

#include <QString>
#include <QStringList>
#include <optional>

// The text of every page, in page order (a page without text gives an empty entry).
std::optional<QStringList> pdf_page_texts(const QString& path, QString* error);
