// A whole file given to the docx reader and editor (seeded with real documents).
#include "office/docx_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    DocxDocument doc;
    QString error;
    if (!doc.open_bytes(bytes, &error)) return 0;
    doc.blocks();
    doc.placeholders();
    for (int t = 0; t < doc.table_count(); ++t) doc.table_rows(t);
    doc.replace_texts({{"{{a}}", "x"}});
    return 0;
}
