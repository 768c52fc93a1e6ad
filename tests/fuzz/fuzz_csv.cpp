// CSV: parsing never fails badly, and what we write reads back as the same rows.
#include "office/csv_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    for (CsvDecoding mode : {CsvDecoding::STRICT, CsvDecoding::DROP_INVALID}) {
        const auto rows = parse_csv(bytes, &error, mode);
        if (!rows) continue;
        const auto again = parse_csv(csv_bytes(*rows), &error);
        // A row that is one empty field and an empty row both write as a blank line pair; the
        // writer quotes the first, so every table must come back unchanged.
        if (!again || *again != *rows) std::abort();
    }
    return 0;
}
