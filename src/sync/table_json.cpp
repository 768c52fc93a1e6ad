#include "sync/table_json.h"

#include "core/sqlite_db.h"
#include "core/text_hash.h"

#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {
// Byte classes for escaping: 0 copied as it is, 1 escaped, 2 starts a multi-byte sequence,
// 3 never valid in UTF-8.
struct ByteClasses {
    unsigned char of[256];
    constexpr ByteClasses() : of() {
        for (int c = 0; c < 256; ++c) {
            if (c < 0x20 || c == '"' || c == '\\')
                of[c] = 1;
            else if (c < 0x80)
                of[c] = 0;
            else if (c >= 0xC2 && c <= 0xF4)
                of[c] = 2;
            else
                of[c] = 3;
        }
    }
};
constexpr ByteClasses BYTE_CLASS;

// Length of the valid UTF-8 sequence at P whose lead byte is known to be 0xC2..0xF4 (0 when
// the sequence is broken, overlong or a surrogate).
inline size_t utf8_sequence(const unsigned char* p, size_t left) {
    const unsigned char c = p[0];
    if (c < 0xE0) return left >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    if (c < 0xF0) {
        if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
        return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (c == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
}

// Writes the escaped text at OUT, which has room for 6 bytes per input byte plus 2; returns
// the end.
char* write_json_string(char* out, const unsigned char* p, size_t length) {
    static const char HEX[] = "0123456789abcdef";
    *out++ = '"';
    size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        switch (BYTE_CLASS.of[c]) {
            case 0:
                *out++ = char(c);
                ++i;
                continue;
            case 2:
                if (const size_t n = utf8_sequence(p + i, length - i)) {
                    std::memcpy(out, p + i, n);
                    out += n;
                    i += n;
                    continue;
                }
                [[fallthrough]];
            case 3:
                std::memcpy(out, "\xEF\xBF\xBD", 3);  // a byte that starts no valid sequence
                out += 3;
                ++i;
                continue;
            default:
                break;
        }
        *out++ = '\\';
        switch (c) {
            case '"':
                *out++ = '"';
                break;
            case '\\':
                *out++ = '\\';
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = HEX[c >> 4];
                *out++ = HEX[c & 15];
        }
        ++i;
    }
    *out++ = '"';
    return out;
}

// A growing output buffer written through raw pointers: one capacity check per value
// instead of one per appended piece. With a sink it hands its content on whenever it holds
// FLUSH_BYTES, so a whole table never sits in memory.
class OutBuffer {
public:
    static constexpr size_t FLUSH_BYTES = 256 * 1024;

    OutBuffer() = default;
    explicit OutBuffer(const TableJsonSink* sink) : m_sink(sink) {}
    ~OutBuffer() { std::free(m_data); }
    // Room for at least N more bytes; returns the write position.
    char* room(size_t n) {
        if (m_sink && m_size > 0 && m_size + n > FLUSH_BYTES) flush();
        if (m_size + n > m_capacity) {
            size_t capacity = std::max<size_t>(m_capacity * 2, 1 << 16);
            while (capacity < m_size + n) capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(m_data, capacity));
            if (!grown) throw std::bad_alloc();
            m_data = grown;
            m_capacity = capacity;
        }
        return m_data + m_size;
    }
    void commit(char* end) { m_size = size_t(end - m_data); }
    void append(const char* text, size_t n) {
        std::memcpy(room(n), text, n);
        m_size += n;
    }
    std::string take() const { return std::string(m_data ? m_data : "", m_size); }
    // Hands the content to the sink; throws when the receiver is gone.
    void flush() {
        if (m_size && !(*m_sink)(m_data, m_size)) throw DbError(QStringLiteral("连接已断开"));
        m_size = 0;
    }

private:
    const TableJsonSink* m_sink = nullptr;
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

void append_double(OutBuffer& out, double value) {
    char buffer[64];
    if (value != value || value == __builtin_huge_val() || value == -__builtin_huge_val()) {
        out.append("null", 4);  // JSON has no NaN or infinity
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, size_t(result.ptr - buffer));
    out.append(text.data(), text.size());
    // Keep a real a real: 3.0 is written "3.0", as the other peers expect.
    if (text.find_first_of(".eEn") == std::string_view::npos) out.append(".0", 2);
}
}  // namespace

void append_json_string(std::string& out, const char* text, size_t length) {
    const size_t start = out.size();
    out.resize(start + length * 6 + 2);
    char* end =
        write_json_string(&out[start], reinterpret_cast<const unsigned char*>(text), length);
    out.resize(size_t(end - out.data()));
}

namespace {
// Writes the rows of TABLE as a JSON list into OUT; returns the number of rows.
long long write_rows(SqliteConnection& conn, const std::string& table, OutBuffer& out) {
    const QString sql =
        QStringLiteral("SELECT * FROM %1").arg(quote_identifier(QString::fromStdString(table)));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn.handle(), utf8.constData(), utf8.size(), &stmt, nullptr) !=
        SQLITE_OK)
        throw DbError(conn.error_text());
    struct Finalizer {
        sqlite3_stmt* s;
        ~Finalizer() { sqlite3_finalize(s); }
    } finalizer{stmt};

    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> keys;  // '"name": ' ready to append
    for (int c = 0; c < columns; ++c) {
        std::string key;
        const char* name = sqlite3_column_name(stmt, c);
        append_json_string(key, name, std::strlen(name));
        key += ": ";
        keys.push_back(std::move(key));
    }
    out.append("[", 1);
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows) out.append(", ", 2);
        out.append("{", 1);
        for (int c = 0; c < columns; ++c) {
            const std::string& key = keys[size_t(c)];
            const int type = sqlite3_column_type(stmt, c);
            const unsigned char* text = nullptr;
            size_t length = 0;
            if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                // Blobs go out as their bytes read as text.
                text = sqlite3_column_text(stmt, c);
                length = size_t(sqlite3_column_bytes(stmt, c));
            }
            char* p = out.room(key.size() + 2 + length * 6 + 40);
            if (c) {
                *p++ = ',';
                *p++ = ' ';
            }
            std::memcpy(p, key.data(), key.size());
            p += key.size();
            switch (type) {
                case SQLITE_INTEGER:
                    p = std::to_chars(p, p + 24, sqlite3_column_int64(stmt, c)).ptr;
                    out.commit(p);
                    break;
                case SQLITE_FLOAT:
                    out.commit(p);
                    append_double(out, sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    std::memcpy(p, "null", 4);
                    out.commit(p + 4);
                    break;
                default:
                    out.commit(write_json_string(
                        p, text ? text : reinterpret_cast<const unsigned char*>(""), length));
            }
        }
        out.append("}", 1);
        ++rows;
    }
    if (rc != SQLITE_DONE) throw DbError(conn.error_text());
    out.append("]", 1);
    return rows;
}
}  // namespace

std::string table_rows_json(SqliteConnection& conn, const std::string& table,
                            long long* row_count) {
    OutBuffer out;
    const long long rows = write_rows(conn, table, out);
    if (row_count) *row_count = rows;
    return out.take();
}

namespace {
// The document {"table": ..., "count": n, "data": [...]} into OUT, inside one read
// transaction (the count is taken first and always matches the rows).
long long write_document(SqliteConnection& conn, const std::string& table, OutBuffer& out) {
    const bool own_transaction = !conn.in_transaction();
    if (own_transaction) conn.begin();  // one snapshot for the count and the rows
    try {
        const long long count =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1")
                            .arg(quote_identifier(QString::fromStdString(table))))
                .toLongLong();
        static constexpr char OPEN[] = "{\"table\": ";
        out.append(OPEN, sizeof OPEN - 1);
        std::string name;
        append_json_string(name, table.data(), table.size());
        out.append(name.data(), name.size());
        const std::string count_text = ", \"count\": " + std::to_string(count) + ", \"data\": ";
        out.append(count_text.data(), count_text.size());
        const long long rows = write_rows(conn, table, out);
        out.append("}", 1);
        if (own_transaction) conn.commit();
        if (rows != count) throw DbError(QStringLiteral("行数不一致"));
        return rows;
    } catch (...) {
        if (own_transaction) conn.rollback();
        throw;
    }
}
}  // namespace

long long stream_table_document(SqliteConnection& conn, const std::string& table,
                                const TableJsonSink& sink) {
    OutBuffer out(&sink);
    const long long rows = write_document(conn, table, out);
    out.flush();
    return rows;
}

std::string table_entity_tag(SqliteConnection& conn, const std::string& table) {
    DbStatement stmt(conn, QStringLiteral("SELECT * FROM %1")
                               .arg(quote_identifier(QString::fromStdString(table))));
    TextHash hash;
    const int columns = stmt.column_count();
    for (int c = 0; c < columns; ++c) hash.add(sqlite3_column_name(stmt.get(), c));
    long long rows = 0;
    while (stmt.step()) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            // The storage class too: 1 and "1" are different answers.
            const char kind = char('0' + sqlite3_column_type(stmt.get(), c));
            hash.add(&kind, 1);
            const std::string_view bytes = stmt.utf8(c);
            hash.add(bytes.data(), bytes.size());
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "\"%016llx-%lld\"", static_cast<unsigned long long>(hash.value()),
                  rows);
    return text;
}
