// The record scan of old .xls files (compound file container and BIFF records).
#include "office/xls_formulas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xls_formula_cells(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
