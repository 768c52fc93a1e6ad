#pragma once
// A pull reader over a JSON file that holds only a small window of the file in memory: the
// caller walks the document value by value, so a file of any size is read in bounded memory.
// Strict JSON as nlohmann reads it (a UTF-8 byte order mark is allowed, the text must be UTF-8),
// with a limit on nesting and on the length of one string or number. Any fault throws
// JsonReadError.

#include <QFile>
#include <QString>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const QString& message);
    QString text() const { return QString::fromUtf8(what()); }
};

// A scalar value as read; a list or an object read as a scalar is kept as its JSON text.
struct JsonScalar {
    enum class Kind { Null, Boolean, Integer, Float, String, Composite };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;  // String: the decoded text; Composite: the JSON text (nlohmann's dump)
};

class JsonReader {
public:
    enum class Token { Null, Boolean, Number, String, Array, Object };
    static constexpr int DEFAULT_CHUNK = 1 << 20;
    // The longest string or number, in bytes: memory stays bounded whatever the file holds.
    static constexpr qint64 MAX_TOKEN_BYTES = qint64(64) << 20;
    // The longest list or object read as one value (read_scalar, read_json), in bytes of the file.
    static constexpr qint64 MAX_COMPOSITE_BYTES = qint64(8) << 20;

    // Throws when the file cannot be opened. `chunk` is the size of each read.
    JsonReader(const QString& path, int max_depth, int chunk = DEFAULT_CHUNK);

    // The kind of the next value.
    Token peek();
    void begin_object();
    // The next member's key, valid until the next call; false after the object's closing brace.
    bool next_key(std::string_view* key);
    void begin_array();
    // True when another item follows; false after the list's closing bracket.
    bool next_item();
    // The next value, of any kind (see JsonScalar).
    void read_scalar(JsonScalar* out);
    // The next value as a document; for small values only.
    nlohmann::ordered_json read_json();
    void skip_value();
    // Only whitespace may follow the root value.
    void finish();
    // Bytes of the file consumed so far.
    qint64 offset() const { return m_base + qint64(m_pos); }

private:
    [[noreturn]] void fail(const QString& what) const;
    [[noreturn]] void too_long() const;
    unsigned char byte(size_t k) const { return static_cast<unsigned char>(m_buf[m_pos + k]); }
    // Makes at least n bytes from m_pos available; false at the end of the file.
    bool have(size_t n);
    // The next character that is not whitespace; 0 at the end of the file.
    char next_char();
    void expect(char c);
    void push();
    void pop();
    nlohmann::ordered_json read_json_from(qint64 start);
    size_t utf8_sequence(size_t k);
    std::string_view read_string();
    void read_number(JsonScalar* out);
    void read_literal(std::string_view word);

    QFile m_file;
    int m_max_depth;
    int m_chunk;
    std::vector<char> m_buf;
    size_t m_pos = 0;
    size_t m_end = 0;
    qint64 m_base = 0;  // file offset of m_buf[0]
    bool m_eof = false;
    // Open lists and objects, and whether the innermost one has had an item yet.
    int m_depth = 0;
    bool m_first = true;
    std::string m_scratch;  // a string with escapes, decoded
    std::string m_key;
};
