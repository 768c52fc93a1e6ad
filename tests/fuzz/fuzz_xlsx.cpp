// A whole file given to the xlsx reader (seeded with real workbooks).
#include "office/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    XlsxReader reader;
    QString error;
    if (!reader.open_bytes(bytes, &error)) return 0;
    for (int i = 0; i < reader.sheet_names().size(); ++i) reader.read_sheet(i, &error);
    return 0;
}
