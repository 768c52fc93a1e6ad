/*
 * Reads JSON from a file through a sliding window. m_buf holds the unconsumed bytes from m_pos to
 * m_end, m_base is the file offset of the buffer's start, and have() compacts and refills the
 * window on demand. The parsing methods work at offsets from m_pos and consume by advancing it, so
 * any string_view or pointer into the buffer stays good only until the next refill. Containers are
 * tracked by one depth counter and one flag telling whether the innermost container has had an
 * item yet, which next_key and next_item use to demand commas. A caller walks
 * begin_object/next_key or begin_array/next_item, reads each value with read_scalar, read_json or
 * skip_value, and calls finish at the end.
 */
#include "core/json_reader.h"

#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for a byte that is not a hex digit, which read_hex4 treats as an error.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes one code point in one to four bytes: 0xE9 is below 0x800 and gives 0xC3 0xA9.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}
}  // namespace

// The message is stored as UTF-8 and decoded again by text().
JsonReadError::JsonReadError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

JsonReader::JsonReader(const QString& path, int max_depth, int chunk)
    : m_file(path), m_max_depth(max_depth), m_chunk(chunk) {
    if (!m_file.open(QIODevice::ReadOnly)) throw JsonReadError(m_file.errorString());
    m_buf.resize(size_t(m_chunk));
    // A byte order mark is skipped by starting at 3, so offsets still count its bytes.
    if (have(3) && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) m_pos = 3;
}

void JsonReader::fail(const QString& what) const {
    // The reported position is 1-based and is that of m_pos, which inside a string or number is
    // still its first byte.
    throw JsonReadError(what + QStringLiteral("（第 %1 字节）").arg(offset() + 1));
}

void JsonReader::too_long() const {
    fail(QStringLiteral("单个值超过 %1 MB").arg(MAX_TOKEN_BYTES >> 20));
}

// The window grows only for one long value, and no further than the limit of one value.
bool JsonReader::have(size_t n) {
    // The two extra bytes leave room for a string's quotes around a value of the maximum length.
    if (n > size_t(MAX_TOKEN_BYTES) + 2) too_long();
    while (m_end - m_pos < n) {
        if (m_eof) return false;
        // Moving the unconsumed bytes to the front invalidates every pointer and view into the
        // buffer.
        if (m_pos > 0) {  // keep only what is not consumed yet
            std::memmove(m_buf.data(), m_buf.data() + m_pos, m_end - m_pos);
            m_base += qint64(m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        // At least one chunk of free space is kept, so each read can fetch up to a chunk.
        if (m_buf.size() - m_end < size_t(m_chunk)) m_buf.resize(m_end + size_t(m_chunk));
        const qint64 got = m_file.read(m_buf.data() + m_end, qint64(m_buf.size() - m_end));
        if (got < 0) throw JsonReadError(m_file.errorString());
        // A read of zero bytes marks the end; the loop then returns false on its next turn.
        if (got == 0) m_eof = true;
        m_end += size_t(got);
    }
    return true;
}

char JsonReader::next_char() {
    for (;;) {
        // The returned character is not consumed; a NUL byte in the file also gives 0.
        if (m_pos == m_end && !have(1)) return 0;
        const char c = m_buf[m_pos];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return c;
        ++m_pos;
    }
}

void JsonReader::expect(char c) {
    if (next_char() != c) fail(QStringLiteral("应为“%1”").arg(QLatin1Char(c)));
    ++m_pos;
}

void JsonReader::push() {
    if (++m_depth > m_max_depth)
        throw JsonReadError(QStringLiteral("嵌套层数超过 %1 层").arg(m_max_depth));
    m_first = true;
}

void JsonReader::pop() {
    --m_depth;
    // One flag needs no stack: the closed container was itself an item of its parent, so the
    // parent has had one.
    m_first = false;
}

JsonReader::Token JsonReader::peek() {
    const char c = next_char();
    switch (c) {
        case '{':
            return Token::Object;
        case '[':
            return Token::Array;
        case '"':
            return Token::String;
        case 't':
        case 'f':
            return Token::Boolean;
        case 'n':
            return Token::Null;
        case 0:
            if (m_pos == m_end) fail(QStringLiteral("文件意外结束"));
            break;
        default:
            // Only the first character is looked at; the rest of a literal or number is checked by
            // the read that follows.
            if (c == '-' || is_digit(static_cast<unsigned char>(c))) return Token::Number;
    }
    fail(QStringLiteral("无效的字符"));
}

void JsonReader::begin_object() {
    expect('{');
    push();
}

bool JsonReader::next_key(std::string_view* key) {
    char c = next_char();
    if (c == '}') {
        ++m_pos;
        pop();
        return false;
    }
    // A comma consumed here and followed by a brace fails at the quote check, so a trailing comma
    // in an object is rejected.
    if (!m_first) {
        if (c != ',') fail(QStringLiteral("应为“,”或“}”"));
        ++m_pos;
        c = next_char();
    }
    if (c != '"') fail(QStringLiteral("应为带引号的键名"));
    // Kept apart: reading on to the colon may move the window.
    m_key.assign(read_string());
    *key = m_key;
    expect(':');
    m_first = false;
    return true;
}

void JsonReader::begin_array() {
    expect('[');
    push();
}

bool JsonReader::next_item() {
    const char c = next_char();
    if (c == ']') {
        ++m_pos;
        pop();
        return false;
    }
    if (!m_first) {
        if (c != ',') fail(QStringLiteral("应为“,”或“]”"));
        // Nothing after the comma is checked here; in [1,] the closing bracket then reaches peek
        // as an invalid character.
        ++m_pos;
    }
    m_first = false;
    return true;
}

// The length of the UTF-8 sequence at k, checked as RFC 3629 demands (no overlong forms, no
// surrogates, nothing past U+10FFFF).
size_t JsonReader::utf8_sequence(size_t k) {
    const unsigned char c = byte(k);
    size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // k is the lead byte's offset from m_pos, and the lead sets the second byte's range: after
    // 0xE0 it starts at 0xA0 against overlong forms, after 0xED it ends at 0x9F against
    // surrogates, and after 0xF4 it ends at 0x8F. Leads 0x80 to 0xC1 and above 0xF4 leave n at 0
    // and fail.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    }
    const auto bad = [this] { fail(QStringLiteral("字符串不是有效的UTF-8编码")); };
    if (n == 0 || !have(k + n)) bad();
    if (byte(k + 1) < low || byte(k + 1) > high) bad();
    for (size_t i = 2; i < n; ++i)
        if ((byte(k + i) & 0xC0) != 0x80) bad();
    return n;
}

std::string_view JsonReader::read_string() {
    // Fast path: no escape, the text is a view into the buffer.
    size_t k = 1;
    // k is an offset from m_pos and starts past the opening quote.
    for (;;) {
        // The pointers are taken after the refill, since have() may move the buffer.
        if (m_pos + k >= m_end && !have(k + 1)) fail(QStringLiteral("字符串没有结束"));
        const char* p = m_buf.data() + m_pos + k;
        const char* const end = m_buf.data() + m_end;
        // Runs over printable ASCII that needs no further check.
        while (p < end && static_cast<unsigned char>(*p) >= 0x20 &&
               static_cast<unsigned char>(*p) < 0x80 && *p != '"' && *p != '\\')
            ++p;
        k = size_t(p - (m_buf.data() + m_pos));
        // The window ran out mid-string: the next turn refills it and resumes at k.
        if (p == end) continue;
        const unsigned char c = byte(k);
        if (c == '"') {
            if (k - 1 > size_t(MAX_TOKEN_BYTES)) too_long();
            const std::string_view text(m_buf.data() + m_pos + 1, k - 1);
            // Consumes through the closing quote; the view lasts until the next refill.
            m_pos += k + 1;
            return text;
        }
        if (c == '\\') break;
        if (c < 0x20) fail(QStringLiteral("字符串中有未转义的控制字符"));
        // A multibyte character is validated and stepped over, staying on the fast path.
        k += utf8_sequence(k);
    }
    // With escapes: decoded into the scratch text.
    m_scratch.assign(m_buf.data() + m_pos + 1, k - 1);
    const auto read_hex4 = [this](size_t at) {
        if (!have(at + 4)) fail(QStringLiteral("字符串没有结束"));
        unsigned value = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int digit = hex_value(byte(at + i));
            if (digit < 0) fail(QStringLiteral("无效的\\u转义"));
            value = value * 16 + unsigned(digit);
        }
        return value;
    };
    // Decoding resumes at the first backslash; the bytes before it were copied into m_scratch as
    // they are.
    for (;;) {
        if (!have(k + 1)) fail(QStringLiteral("字符串没有结束"));
        const unsigned char c = byte(k);
        if (c == '"') {
            // Here the limit applies to the decoded length.
            if (m_scratch.size() > size_t(MAX_TOKEN_BYTES)) too_long();
            m_pos += k + 1;
            return m_scratch;
        }
        if (c < 0x20) fail(QStringLiteral("字符串中有未转义的控制字符"));
        if (c >= 0x80) {
            const size_t n = utf8_sequence(k);
            m_scratch.append(m_buf.data() + m_pos + k, n);
            k += n;
            continue;
        }
        if (c != '\\') {
            m_scratch.push_back(char(c));
            ++k;
            continue;
        }
        if (!have(k + 2)) fail(QStringLiteral("字符串没有结束"));
        const unsigned char escaped = byte(k + 1);
        k += 2;
        switch (escaped) {
            case '"':
            case '\\':
            case '/':
                m_scratch.push_back(char(escaped));
                break;
            case 'b':
                m_scratch.push_back('\b');
                break;
            case 'f':
                m_scratch.push_back('\f');
                break;
            case 'n':
                m_scratch.push_back('\n');
                break;
            case 'r':
                m_scratch.push_back('\r');
                break;
            case 't':
                m_scratch.push_back('\t');
                break;
            case 'u': {
                unsigned code = read_hex4(k);
                k += 4;
                // A low surrogate with no high one before it is rejected.
                if (code >= 0xDC00 && code <= 0xDFFF) fail(QStringLiteral("无效的\\u转义"));
                if (code >= 0xD800 && code <= 0xDBFF) {  // a surrogate pair
                    if (!have(k + 2) || byte(k) != '\\' || byte(k + 1) != 'u')
                        fail(QStringLiteral("无效的\\u转义"));
                    const unsigned low = read_hex4(k + 2);
                    if (low < 0xDC00 || low > 0xDFFF) fail(QStringLiteral("无效的\\u转义"));
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    k += 6;
                }
                append_utf8(m_scratch, code);
                break;
            }
            default:
                fail(QStringLiteral("无效的转义"));
        }
    }
}

void JsonReader::read_number(JsonScalar* out) {
    // First the run of characters a number may contain is measured, then the number's shape is
    // checked over that run. peek has already seen a digit or '-', so the run is never empty.
    size_t k = 0;
    for (;;) {
        if (m_pos + k == m_end && !have(k + 1)) break;
        const unsigned char c = byte(k);
        if (!is_digit(c) && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') break;
        ++k;
    }
    const char* const s = m_buf.data() + m_pos;
    const auto bad = [this] { fail(QStringLiteral("无效的数字")); };
    size_t i = 0;
    const auto digits = [&] {
        if (i >= k || !is_digit(static_cast<unsigned char>(s[i]))) bad();
        while (i < k && is_digit(static_cast<unsigned char>(s[i]))) ++i;
    };
    bool is_float = false;
    bool negative_exponent = false;
    if (s[i] == '-') ++i;
    // A leading zero stands alone: in "01" the 0 is taken, the 1 is left over, and the check
    // against k fails.
    if (i < k && s[i] == '0')
        ++i;
    else
        digits();
    if (i < k && s[i] == '.') {
        is_float = true;
        ++i;
        digits();
    }
    if (i < k && (s[i] == 'e' || s[i] == 'E')) {
        is_float = true;
        ++i;
        if (i < k && (s[i] == '+' || s[i] == '-')) negative_exponent = s[i++] == '-';
        digits();
    }
    // Leftovers such as the "-2" of "1-2" fail here.
    if (i != k) bad();
    if (!is_float) {
        // A whole number beyond int64, such as 9223372036854775808, makes from_chars fail and is
        // read as a double below.
        const auto result = std::from_chars(s, s + k, out->integer);
        if (result.ec == std::errc()) {
            out->kind = JsonScalar::Kind::Integer;
            m_pos += k;
            return;
        }
    }
    // Integers past 64 bits are kept as floating-point numbers.
    const auto result = std::from_chars(s, s + k, out->number);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range with a positive exponent is an error; with a negative exponent the value
        // becomes a zero that keeps the number's sign.
        if (!negative_exponent) fail(QStringLiteral("数字超出范围"));
        out->number = s[0] == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc()) {
        bad();
    }
    out->kind = JsonScalar::Kind::Float;
    m_pos += k;
}

void JsonReader::read_literal(std::string_view word) {
    // Only the word's bytes are compared; what follows, as in "truex", is left to the next read.
    if (!have(word.size()) || std::memcmp(m_buf.data() + m_pos, word.data(), word.size()) != 0)
        fail(QStringLiteral("无效的字面量"));
    m_pos += word.size();
}

void JsonReader::read_scalar(JsonScalar* out) {
    switch (peek()) {
        case Token::String:
            out->text.assign(read_string());
            out->kind = JsonScalar::Kind::String;
            break;
        case Token::Number:
            read_number(out);
            break;
        case Token::Boolean:
            // peek left m_pos on the first letter, so byte(0) tells true from false.
            out->boolean = byte(0) == 't';
            read_literal(out->boolean ? "true" : "false");
            out->kind = JsonScalar::Kind::Boolean;
            break;
        case Token::Null:
            read_literal("null");
            out->kind = JsonScalar::Kind::Null;
            break;
        case Token::Array:
        case Token::Object:
            // The container is read as a document within read_json's size limit and stored as
            // nlohmann's compact dump.
            out->text = read_json().dump();
            out->kind = JsonScalar::Kind::Composite;
            break;
    }
}

Json JsonReader::read_json() {
    return read_json_from(offset());
}

Json JsonReader::read_json_from(qint64 start) {
    // start stays the outermost value's offset in every nested call, so the limit counts bytes
    // from there and is checked each time a nested value begins.
    if (offset() - start > MAX_COMPOSITE_BYTES)
        fail(QStringLiteral("列表或对象超过 %1 MB").arg(MAX_COMPOSITE_BYTES >> 20));
    switch (peek()) {
        case Token::Object: {
            begin_object();
            Json object = Json::object();
            std::string_view key;
            while (next_key(&key)) {
                // The key is copied because the nested read overwrites m_key and may move the
                // buffer.
                std::string name(key);
                object[name] = read_json_from(start);  // a repeated key keeps its last value
            }
            return object;
        }
        case Token::Array: {
            begin_array();
            Json array = Json::array();
            while (next_item()) array.push_back(read_json_from(start));
            return array;
        }
        case Token::String:
            return Json(std::string(read_string()));
        default: {
            JsonScalar scalar;
            read_scalar(&scalar);
            switch (scalar.kind) {
                case JsonScalar::Kind::Integer:
                    return Json(scalar.integer);
                case JsonScalar::Kind::Float:
                    return Json(scalar.number);
                case JsonScalar::Kind::Boolean:
                    return Json(scalar.boolean);
                // Only Null reaches here: strings and containers were handled above.
                default:
                    return Json();
            }
        }
    }
}

// Walks the value without building anything; nesting is still bounded by max_depth, but no
// composite size limit applies.
void JsonReader::skip_value() {
    JsonScalar scalar;
    std::string_view key;
    switch (peek()) {
        case Token::Object:
            begin_object();
            while (next_key(&key)) skip_value();
            break;
        case Token::Array:
            begin_array();
            while (next_item()) skip_value();
            break;
        case Token::String:
            read_string();
            break;
        default:
            read_scalar(&scalar);
    }
}

void JsonReader::finish() {
    // next_char gives 0 both at the end and on a NUL byte; only the end leaves m_pos at m_end.
    if (next_char() != 0 || m_pos != m_end) fail(QStringLiteral("根值之后还有多余的内容"));
}
