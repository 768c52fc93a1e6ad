// The input is document.xml of a package: reading, placeholder replacement across runs, cell
// writing and row copies on whatever tree it makes.
#include "office/docx_document.h"
#include "stored_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray zip = stored_zip({{"word/document.xml", xml}});
    DocxDocument doc;
    QString error;
    if (!doc.open_bytes(zip, &error)) return 0;
    doc.blocks();
    doc.placeholders();
    doc.replace_texts({{"{{ab}}", "新值"}, {"x", ""}, {"{{", "{{{{"}});
    for (int t = 0; t < doc.table_count(); ++t) {
        const TableRows rows = doc.table_rows(t);
        for (int r = 0; r < rows.size(); ++r) {
            doc.set_cell_text(t, r, 0, QStringLiteral("a\nb"));
            doc.set_cell_text(t, r, 1, QStringLiteral("c"), DocxDocument::CellWrite::PLAIN);
        }
        doc.append_row_copy(t, 0);
        doc.table_rows(t);
    }
    return 0;
}
