#include "residents/house_number.h"

#include <QChar>
#include <QStringList>

namespace {
// The digits a character stands for; null for characters that stay as they are.
const char* numeral_digits(char32_t c) {
    switch (c) {
        case U'零':
        case U'〇':
            return "0";
        case U'一':
            return "1";
        case U'二':
        case U'两':
            return "2";
        case U'三':
            return "3";
        case U'四':
            return "4";
        case U'五':
            return "5";
        case U'六':
            return "6";
        case U'七':
            return "7";
        case U'八':
            return "8";
        case U'九':
            return "9";
        case U'十':
            return "10";
        default:
            return nullptr;
    }
}

// One code point at text[pos]; len is its byte length. Invalid bytes stand for themselves.
char32_t decode(std::string_view text, size_t pos, size_t& len) {
    const auto b = static_cast<unsigned char>(text[pos]);
    size_t need = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 1;
    if (pos + need > text.size()) need = 1;
    len = need;
    if (need == 1) return b;
    char32_t c = b & (0xFF >> (need + 1));
    for (size_t i = 1; i < need; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return c;
}

// White space in Qt's sense. ASCII is decided here; other characters go to Qt's table only
// when their UTF-8 lead byte can start a Unicode space (U+0085, U+00A0, U+1680, U+2000-U+205F,
// U+3000), so a house number's "号" costs one comparison. A stray byte stands for itself, as
// decode() reads it.
bool is_space_at(std::string_view text, size_t pos, size_t& len) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
        len = 1;
        return b == ' ' || (b >= 0x09 && b <= 0x0D);
    }
    const char32_t c = decode(text, pos, len);
    return (len == 1 || b == 0xC2 || (b >= 0xE1 && b <= 0xE3)) && QChar::isSpace(c);
}


bool is_ascii_space(unsigned char b) {
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}
}  // namespace

void normalize_house_no_into(std::string_view value, std::string& out) {
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    // Surrounding white space.
    size_t begin = 0, end = value.size(), len = 0;
    while (begin < end) {
        if (bytes[begin] < 0x80) {
            if (!is_ascii_space(bytes[begin])) break;
            ++begin;
        } else {
            if (!is_space_at(value, begin, len)) break;
            begin += len;
        }
    }
    while (end > begin) {
        if (bytes[end - 1] < 0x80) {
            if (!is_ascii_space(bytes[end - 1])) break;
            --end;
            continue;
        }
        size_t start = end - 1;
        while (start > begin && (bytes[start] & 0xC0) == 0x80) --start;
        if (!is_space_at(value, start, len) || start + len != end) break;
        end = start;
    }
    // Runs of characters that stay are copied whole; blanks, ideographic spaces and numerals
    // end a run. Those characters are all ASCII or three bytes long with a lead byte from E3 to
    // E9, so other characters are stepped over without decoding.
    size_t run = begin;
    size_t pos = begin;
    while (pos < end) {
        const unsigned char byte = bytes[pos];
        if (byte < 0x80) {
            if (byte == ' ') {
                out.append(value.data() + run, pos - run);
                run = pos + 1;
            }
            ++pos;
        } else if (byte >= 0xE3 && byte <= 0xE9 && pos + 3 <= end) {
            const char32_t c = (char32_t(byte & 0x0F) << 12) |
                               (char32_t(bytes[pos + 1] & 0x3F) << 6) |
                               char32_t(bytes[pos + 2] & 0x3F);
            const char* digits = numeral_digits(c);
            if (digits || c == U'\u3000') {
                out.append(value.data() + run, pos - run);
                if (digits) out += digits;
                run = pos + 3;
            }
            pos += 3;
        } else {
            decode(value, pos, len);
            pos += len;
        }
    }
    if (run < end) out.append(value.data() + run, end - run);
}

std::string normalize_house_no_utf8(std::string_view value) {
    std::string result;
    normalize_house_no_into(value, result);
    return result;
}

QString normalize_house_no(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    return QString::fromStdString(
        normalize_house_no_utf8(std::string_view(utf8.constData(), size_t(utf8.size()))));
}

QString strip_house_no_label(const QString& value) {
    static const QStringList labels = {QStringLiteral("户主："), QStringLiteral("户主:"),
                                       QStringLiteral("门牌号："), QStringLiteral("门牌号:")};
    QString text = value.trimmed();
    for (const QString& label : labels)
        if (text.startsWith(label)) text.remove(0, label.size());
    return text;
}
