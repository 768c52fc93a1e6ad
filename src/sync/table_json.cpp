#include "sync/table_json.h"

#include "core/sqlite_db.h"

#include <charconv>
#include <cstring>
#include <sqlite3.h>

namespace {
// Length of the valid UTF-8 sequence at P (0 when it is not one).
size_t utf8_sequence(const unsigned char* p, size_t left) {
    const unsigned char c = p[0];
    size_t need;
    unsigned int min;
    if (c >= 0xC2 && c <= 0xDF) need = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) need = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) need = 4, min = 0x10000;
    else return 0;
    if (left < need) return 0;
    unsigned int code = c & (0xFF >> (need + 1));
    for (size_t i = 1; i < need; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return need;
}

void append_double(std::string& out, double value) {
    char buffer[64];
    if (value != value || value == __builtin_huge_val() || value == -__builtin_huge_val()) {
        out += "null";  // JSON has no NaN or infinity
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, size_t(result.ptr - buffer));
    out.append(text);
    // Keep a real a real: 3.0 is written "3.0", as the other peers expect.
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}
}  // namespace

void append_json_string(std::string& out, const char* text, size_t length) {
    static const char HEX[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    out += '"';
    size_t run = 0;  // start of the current run of bytes copied unchanged
    size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const size_t n = utf8_sequence(p + i, length - i);
            if (n) {
                i += n;
                continue;
            }
        }
        out.append(text + run, i - run);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 15];
            } else {
                out += "\xEF\xBF\xBD";  // a byte that starts no valid sequence
            }
        }
        ++i;
        run = i;
    }
    out.append(text + run, length - run);
    out += '"';
}

std::string table_rows_json(SqliteConnection& conn, const std::string& table, long long* row_count) {
    const QString sql = QStringLiteral("SELECT * FROM %1")
                            .arg(quote_identifier(QString::fromStdString(table)));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn.handle(), utf8.constData(), utf8.size(), &stmt, nullptr) != SQLITE_OK)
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
    std::string out = "[";
    out.reserve(1 << 16);
    long long rows = 0;
    int rc;
    char number[32];
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows) out += ", ";
        out += '{';
        for (int c = 0; c < columns; ++c) {
            if (c) out += ", ";
            out += keys[size_t(c)];
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: {
                const auto r = std::to_chars(number, number + sizeof number,
                                             sqlite3_column_int64(stmt, c));
                out.append(number, size_t(r.ptr - number));
                break;
            }
            case SQLITE_FLOAT: append_double(out, sqlite3_column_double(stmt, c)); break;
            case SQLITE_NULL: out += "null"; break;
            default: {  // text, and blobs as their bytes read as text
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                append_json_string(out, text ? text : "", size_t(sqlite3_column_bytes(stmt, c)));
            }
            }
        }
        out += '}';
        ++rows;
    }
    if (rc != SQLITE_DONE) throw DbError(conn.error_text());
    out += ']';
    if (row_count) *row_count = rows;
    return out;
}
