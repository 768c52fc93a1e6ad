#pragma once
// CSV as the registers exchange it: read UTF-8 (a byte-order mark accepted), quoted fields with
// commas, quotes and line breaks, CR LF or LF; written UTF-8 with a byte-order mark, comma,
// quotes only where needed, CR LF. Read as a stream: memory holds one row and a fixed buffer,
// whatever the file's size.

#include "office/table_rows.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

enum class CsvDecoding {
    STRICT,        // bytes that are not UTF-8, or NUL bytes, make the read fail
    DROP_INVALID,  // undecodable and NUL bytes are dropped (text extraction)
};

// Rows one at a time from a device open for reading.
class CsvReader {
public:
    // A row longer than this is no register row: the file is refused with its row number.
    static constexpr qsizetype MAX_ROW_BYTES = 1024 * 1024;

    explicit CsvReader(QIODevice& device, CsvDecoding decoding = CsvDecoding::STRICT);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The next row; false at the end of the file or on an error (error() then says which).
    bool next(QStringList& row);
    const QString& error() const { return m_error; }
    // File rows read so far (the row next() gave last is this one, counting from 1).
    qint64 row_number() const { return m_row_number; }

private:
    bool fill();
    bool end_field(QStringList& row);
    bool fail(const QString& error);

    QIODevice& m_device;
    const CsvDecoding m_decoding;
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_started = false;  // the byte-order mark was looked for
    bool m_ended = false;
    bool m_after_cr = false;  // an LF next belongs to the CR that ended the last row
    QByteArray m_field;
    qsizetype m_row_bytes = 0;
    qint64 m_row_number = 0;
    QString m_error;
};

// Splits CSV bytes into rows; fails on bad UTF-8 or NUL bytes (STRICT), a quote left open or a
// row over the limit.
std::optional<TableRows> parse_csv(const QByteArray& bytes, QString* error,
                                   CsvDecoding decoding = CsvDecoding::STRICT);
std::optional<TableRows> read_csv(const QString& path, QString* error,
                                  CsvDecoding decoding = CsvDecoding::STRICT);
// The file's rows one at a time, as they are read; false with the error when the file is no
// regular file or the reading fails (the rows before the failure were given).
using CsvRowSink = std::function<void(const QStringList& row)>;
bool read_csv_rows(const QString& path, QString* error, const CsvRowSink& sink,
                   CsvDecoding decoding = CsvDecoding::STRICT);

QByteArray csv_bytes(const TableRows& rows);
bool write_csv(const QString& path, const TableRows& rows, QString* error);
