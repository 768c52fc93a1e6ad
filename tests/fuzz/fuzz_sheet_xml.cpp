// The input split at the first NUL byte: worksheet XML, then shared-strings XML; packed into a
// workbook with a date style so that every cell path is reachable.
#include "office/xlsx_reader.h"
#include "stored_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Everything before the first NUL is the worksheet and everything after it the shared strings;
    // with no NUL the whole input is the sheet and a fixed one-string table is used.
    const qsizetype nul = input.indexOf('\0');
    const QByteArray sheet = nul < 0 ? input : input.left(nul);
    const QByteArray strings =
        nul < 0 ? QByteArray("<sst><si><t>a</t></si></sst>") : input.mid(nul + 1);
    // The relationships link the workbook to s.xml, t.xml and y.xml; style index 1 uses the custom
    // yyyy-mm-dd format 170 and index 2 the built-in id 14, so cells can carry date styles.
    const QByteArray zip = stored_zip({
        {"_rels/.rels",
         "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook><workbookPr date1904=\"0\"/><sheets><sheet name=\"S\" "
         "r:id=\"s\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"s\" Type=\"x/worksheet\" Target=\"s.xml\"/>"
         "<Relationship Id=\"t\" Type=\"x/sharedStrings\" Target=\"t.xml\"/>"
         "<Relationship Id=\"y\" Type=\"x/styles\" Target=\"y.xml\"/></Relationships>"},
        {"xl/y.xml",
         "<styleSheet><numFmts><numFmt numFmtId=\"170\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf "
         "numFmtId=\"14\"/></cellXfs></styleSheet>"},
        {"xl/s.xml", sheet},
        {"xl/t.xml", strings},
    });
    XlsxReader reader;
    QString error;
    // The sheet is read only when the package opens; the rows and the error are discarded, because
    // the fuzzer only watches for crashes.
    if (reader.open_bytes(zip, &error)) reader.read_sheet(0, &error);
    return 0;
}
