#include "office/csv_file.h"

#include "office/input_file.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

namespace {
constexpr qsizetype CHUNK_BYTES = 64 * 1024;

bool is_special(char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\0';
}
}  // namespace

// Fields are split at ASCII bytes, which never occur inside a UTF-8 sequence, so each field is
// decoded on its own; a mark at a field's start is data (only the file's first is dropped).
struct CsvReader::Decoder {
    QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                  QStringDecoder::Flag::ConvertInitialBom};
};

CsvReader::CsvReader(QIODevice& device, CsvDecoding decoding)
    : m_device(device), m_decoding(decoding), m_decoder(std::make_unique<Decoder>()) {}

CsvReader::~CsvReader() = default;

bool CsvReader::fail(const QString& error) {
    if (m_error.isEmpty()) m_error = error;
    return false;
}

// More bytes after m_pos (those before it are let go); false at the end or on a read error.
bool CsvReader::fill() {
    if (m_ended || !m_error.isEmpty()) return false;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype have = m_buffer.size();
    m_buffer.resize(have + CHUNK_BYTES);
    const qint64 got = m_device.read(m_buffer.data() + have, CHUNK_BYTES);
    m_buffer.resize(have + std::max<qint64>(got, 0));
    if (got < 0) return fail(QStringLiteral("读取文件失败：") + m_device.errorString());
    if (got == 0) m_ended = true;
    return got > 0;
}

bool CsvReader::end_field(QStringList& row) {
    QString text = m_decoder->utf8.decode(m_field);
    if (m_decoder->utf8.hasError()) {
        if (m_decoding == CsvDecoding::STRICT)
            return fail(QStringLiteral("文件不是UTF-8编码，请另存为“CSV UTF-8”格式后再试"));
        m_decoder->utf8.resetState();
    }
    // Replacement characters stand for the undecodable bytes; drop them.
    if (m_decoding == CsvDecoding::DROP_INVALID) text.remove(QChar(0xFFFD));
    row << text;
    m_field.clear();
    return true;
}

bool CsvReader::next(QStringList& row) {
    row.clear();
    if (!m_error.isEmpty()) return false;
    if (!m_started) {
        m_started = true;
        while (m_buffer.size() < 3 && fill()) {
        }
        if (m_buffer.startsWith("\xEF\xBB\xBF")) m_pos = 3;
    }
    const qint64 number = m_row_number + 1;
    bool quoted = false;      // inside a quoted field
    bool was_quoted = false;  // the current field began with a quote
    bool row_has_content = false;
    qsizetype row_bytes = 0;
    m_field.clear();
    // Every byte of the row is counted, delimiters too: a file of commas alone would
    // otherwise make a row of countless empty fields.
    const auto count = [&](qsizetype bytes) {
        row_bytes += bytes;
        if (row_bytes <= MAX_ROW_BYTES) return true;
        return fail(QStringLiteral("第%1行超过1 MB，不是表格的一行（文件可能已损坏）").arg(number));
    };
    const auto nul_byte = [&] {
        if (m_decoding == CsvDecoding::STRICT)
            return fail(QStringLiteral("第%1行含有空字符（NUL），文件可能已损坏").arg(number));
        ++m_pos;
        return true;
    };
    while (m_pos < m_buffer.size() || fill()) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        const char c = data[m_pos];
        if (m_after_cr) {
            m_after_cr = false;
            if (c == '\n') {
                ++m_pos;
                continue;
            }
        }
        if (quoted) {
            if (c == '"') {
                if (!count(1)) return false;
                // A doubled quote is one quote of the text; the look at the next byte may
                // need more of the file.
                if (m_pos + 1 == size && !fill() && !m_error.isEmpty()) return false;
                const qsizetype after = m_pos + 1;
                if (after < m_buffer.size() && m_buffer.at(after) == '"') {
                    m_field += '"';
                    m_pos = after + 1;
                    if (!count(1)) return false;
                } else {
                    quoted = false;
                    m_pos = after;
                }
                continue;
            }
            if (c == '\0') {
                if (!nul_byte()) return false;
                continue;
            }
            qsizetype end = m_pos + 1;
            while (end < size && data[end] != '"' && data[end] != '\0') ++end;
            if (!count(end - m_pos)) return false;
            m_field.append(data + m_pos, end - m_pos);
            m_pos = end;
            continue;
        }
        if (c == '"' && m_field.isEmpty() && !was_quoted) {
            if (!count(1)) return false;
            quoted = was_quoted = true;
            row_has_content = true;
            ++m_pos;
            continue;
        }
        if (c == ',') {
            if (!count(1) || !end_field(row)) return false;
            was_quoted = false;
            row_has_content = true;
            ++m_pos;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++m_pos;
            m_after_cr = c == '\r';
            if ((row_has_content || !m_field.isEmpty()) && !end_field(row)) return false;
            m_row_number = number;
            return true;  // a blank line is an empty row, as Python's csv module gives
        }
        if (c == '\0') {
            if (!nul_byte()) return false;
            continue;
        }
        // Text up to the next byte that means something (a quote inside a field is text).
        qsizetype end = m_pos + 1;
        while (end < size && !is_special(data[end])) ++end;
        if (!count(end - m_pos)) return false;
        m_field.append(data + m_pos, end - m_pos);
        row_has_content = true;
        m_pos = end;
    }
    if (!m_error.isEmpty()) return false;
    if (quoted) return fail(QStringLiteral("CSV格式错误：引号没有闭合"));
    if (!row_has_content && m_field.isEmpty()) return false;
    if (!end_field(row)) return false;
    m_row_number = number;
    return true;
}

namespace {
bool read_device_rows(QIODevice& device, QString* error, CsvDecoding decoding,
                      const CsvRowSink& sink) {
    CsvReader reader(device, decoding);
    QStringList row;
    while (reader.next(row)) sink(row);
    if (reader.error().isEmpty()) return true;
    if (error) *error = reader.error();
    return false;
}

std::optional<TableRows> all_rows(QIODevice& device, QString* error, CsvDecoding decoding) {
    TableRows rows;
    if (!read_device_rows(device, error, decoding, [&rows](const QStringList& row) { rows << row; }))
        return std::nullopt;
    return rows;
}
}  // namespace

std::optional<TableRows> parse_csv(const QByteArray& bytes, QString* error, CsvDecoding decoding) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return all_rows(buffer, error, decoding);
}

bool read_csv_rows(const QString& path, QString* error, const CsvRowSink& sink,
                   CsvDecoding decoding) {
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法打开文件：") + file.errorString();
        return false;
    }
    return read_device_rows(file, error, decoding, sink);
}

std::optional<TableRows> read_csv(const QString& path, QString* error, CsvDecoding decoding) {
    TableRows rows;
    if (!read_csv_rows(path, error, [&rows](const QStringList& row) { rows << row; }, decoding))
        return std::nullopt;
    return rows;
}

QByteArray csv_bytes(const TableRows& rows) {
    QString out;
    for (const QStringList& row : rows) {
        // A lone empty field is written quoted so that it reads back as one field.
        if (row.size() == 1 && row.first().isEmpty()) out += QStringLiteral("\"\"");
        for (int i = 0; i < row.size(); ++i) {
            if (i) out += QLatin1Char(',');
            const QString& cell = row.at(i);
            if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
                cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
                QString escaped = cell;
                escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                out += QLatin1Char('"') + escaped + QLatin1Char('"');
            } else {
                out += cell;
            }
        }
        out += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool write_csv(const QString& path, const TableRows& rows, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("无法写入文件：") + file.errorString();
        return false;
    }
    file.write(csv_bytes(rows));
    if (!file.commit()) {
        if (error) *error = QStringLiteral("无法写入文件：") + file.errorString();
        return false;
    }
    return true;
}
