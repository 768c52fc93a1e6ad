#pragma once
// CSV as the registers exchange it: read UTF-8 (a byte-order mark accepted), quoted fields with
// commas, quotes and line breaks, CR LF or LF; written UTF-8 with a byte-order mark, comma,
// quotes only where needed, CR LF.

#include "office/table_rows.h"

#include <QByteArray>
#include <QString>
#include <optional>

enum class CsvDecoding {
    STRICT,        // bytes that are not UTF-8 make the read fail
    DROP_INVALID,  // undecodable bytes are dropped (text extraction)
};

// Splits CSV bytes into rows; fails on bad UTF-8 (STRICT) or a quote left open.
std::optional<TableRows> parse_csv(const QByteArray& bytes, QString* error,
                                   CsvDecoding decoding = CsvDecoding::STRICT);
std::optional<TableRows> read_csv(const QString& path, QString* error,
                                  CsvDecoding decoding = CsvDecoding::STRICT);

QByteArray csv_bytes(const TableRows& rows);
bool write_csv(const QString& path, const TableRows& rows, QString* error);
