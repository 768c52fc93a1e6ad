/*
 * Turns stored spreadsheet values into display text by fixed rules, so that values look the same
 * whatever file they came from. Number text keeps integer digits exactly and gives other numbers
 * their shortest round-trip float text. The date tests decide from a built-in format id or a
 * custom format code whether a number cell is a date. A date cell's serial is then rendered by
 * serial_date_text. String cells pass through the "_xHHHH_" decoder, and text being written passes
 * through the matching literal escaper.
 */
#include "office/cell_text.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
// Starts from to_chars' shortest scientific digits and rebuilds the notation by hand. For example,
// 123.45 comes out as "1.2345e+02", which gives digits "12345" and exponent 2.
std::string float_chars(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Shortest round-trip digits in scientific form: "d.ddde+XX".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string sci(buffer, result.ptr);
    std::string sign;
    if (!sci.empty() && sci.front() == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const size_t e_pos = sci.find('e');
    std::string digits = sci.substr(0, e_pos);
    // The digits after 'e' carry their sign, so atoi gives the signed power of ten, such as -5 for
    // "1e-05".
    const int exponent = std::atoi(sci.c_str() + e_pos + 1);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    std::string out = sign;
    // Fixed notation is used for exponents from -4 to 15. 0.1 (digits "1", exponent -1) gives
    // "0.1". 3.0 (digits "3", exponent 0) is padded to "3.0". 123.45 splits after three digits
    // into "123.45".
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
        } else if (int(digits.size()) <= exponent + 1) {
            out += digits + std::string(size_t(exponent + 1 - int(digits.size())), '0') + ".0";
        } else {
            out +=
                digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
        }
    } else {
        // Outside that range one digit leads and the exponent has at least two digits, so 1e-05
        // gives "1e-05" and 1e16 gives "1e+16".
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp_text[16];
        std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        out += exp_text;
    }
    return out;
}
}  // namespace

QString float_text(double value) {
    const std::string text = float_chars(value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString number_cell_text(std::string_view stored) {
    std::string text;
    if (!append_number_cell_text(stored, text)) return QString();
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Leading and trailing spaces, tabs and line breaks are trimmed first, so a number that is only
// blanks, or only a sign, is not a number. In that case `out` is not touched.
bool append_number_cell_text(std::string_view stored, std::string& out) {
    // Surrounding blanks are not part of the number.
    while (!stored.empty() && (stored.front() == ' ' || stored.front() == '\t' ||
                               stored.front() == '\n' || stored.front() == '\r'))
        stored.remove_prefix(1);
    while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\t' ||
                               stored.back() == '\n' || stored.back() == '\r'))
        stored.remove_suffix(1);
    if (stored.empty()) return false;
    // Text without '.', 'e' or 'E' is kept as a string of digits and never becomes a double, so
    // long IDs lose no digits.
    const bool integer_like = stored.find_first_of(".eE") == std::string_view::npos;
    if (integer_like) {
        // Digits of any length (an 18-digit ID stays exact), leading zeros and "+" dropped.
        size_t pos = 0;
        bool negative = false;
        if (stored[0] == '-' || stored[0] == '+') {
            negative = stored[0] == '-';
            pos = 1;
        }
        if (pos == stored.size()) return false;
        for (size_t i = pos; i < stored.size(); ++i)
            if (stored[i] < '0' || stored[i] > '9') {
                // "inf", "nan" and the like: read as a float.
                goto as_float;
            }
        while (pos + 1 < stored.size() && stored[pos] == '0') ++pos;
        // Leading zeros were skipped but one digit is always kept, so "007" gives "7" and "-000"
        // gives "0". A minus is written only for a nonzero value, so "-0" gives "0", and "+12"
        // gives "12".
        if (negative && !(stored.size() - pos == 1 && stored[pos] == '0')) out += '-';
        out.append(stored.substr(pos));
        return true;
    }
as_float:
    const std::string text(stored);
    char* end = nullptr;
    // The whole trimmed text must parse, so "1.50" gives "1.5" while "1.5abc" fails. strtod also
    // accepts "inf" and "nan", which float_chars spells "inf" and "nan".
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return false;
    out += float_chars(value);
    return true;
}

bool is_date_format_id(int id) {
    // 27-36 and 50-58 are the date formats Excel shows under Chinese, Japanese and Korean
    // settings ("yyyy年m月d日" is 31); files from such an Excel carry no code for them.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
           (id >= 50 && id <= 58);
}

// Only the first ';' section is read. One date or time letter outside quotes and brackets is
// enough, so "yyyy-mm-dd" is a date at its first 'y', while "0.00" and "[Red]0" are not.
bool is_date_format_code(const QString& code) {
    const QString section = code.section(QLatin1Char(';'), 0, 0);
    bool in_quote = false;
    bool in_bracket = false;
    QString bracket;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (in_quote) {
            if (c == QLatin1Char('"')) in_quote = false;
            continue;
        }
        if (in_bracket) {
            if (c == QLatin1Char(']')) {
                in_bracket = false;
                // Elapsed-time brackets ([h], [mm], [ss]) are time formats; colours and locale
                // codes are not.
                const QString inner = bracket.toLower();
                // A bracket counts only when every character in it is the same one of h, m or s,
                // as in "[h]" or "[mm]"; "[Red]" or a locale code lets the scan go on.
                if (!inner.isEmpty() && (inner.count(QLatin1Char('h')) == inner.size() ||
                                         inner.count(QLatin1Char('m')) == inner.size() ||
                                         inner.count(QLatin1Char('s')) == inner.size()))
                    return true;
            } else {
                bracket += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            in_quote = true;
        } else if (c == QLatin1Char('[')) {
            in_bracket = true;
            bracket.clear();
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;  // escaped or padding character
        } else {
            // Letters are compared in lower case, so "YYYY" and "yyyy" both count.
            switch (c.toLower().unicode()) {
                case 'd':
                case 'm':
                case 'y':
                case 'h':
                case 's':
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

QString serial_date_text(double serial, bool date1904) {
    // Negative, infinite, NaN and over-limit serials give empty text and not a made-up date.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return QString();
    double day_part = std::floor(serial);
    // The fraction is rounded to whole seconds, so 0.5 gives "12:00:00". A fraction that rounds to
    // 86400 seconds moves to the next day at 00:00:00 rather than showing 24:00:00.
    long long seconds = std::llround((serial - day_part) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        day_part += 1;
    }
    const int h = int(seconds / 3600), m = int(seconds / 60 % 60), s = int(seconds % 60);
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(h, 2, 10, QLatin1Char('0'))
                             .arg(m, 2, 10, QLatin1Char('0'))
                             .arg(s, 2, 10, QLatin1Char('0'));
    // In the 1900 system day 0 has no calendar date, so a value below one day is shown as a time
    // only; in the 1904 system day 0 is a real date.
    if (!date1904 && day_part == 0) return time;
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(day_part));
    } else {
        // Serial 60 is the 29 February 1900 that never was: days before it are one later.
        qint64 days = qint64(day_part);
        if (days < 60) days += 1;
        date = QDate(1899, 12, 30).addDays(days);
    }
    if (!date.isValid()) return QString();
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time;
}

namespace {
// The unit of an escape "_xHHHH_" starting at `at`, or -1 when none starts there.
int escape_at(const QString& text, qsizetype at) {
    // Needs all seven characters, '_' 'x' four hex digits '_', so "_x41_" or "_x00G1_" is not an
    // escape and stays as it is.
    if (at + 7 > text.size() || text.at(at) != u'_' || text.at(at + 1) != u'x' ||
        text.at(at + 6) != u'_')
        return -1;
    int unit = 0;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}
}  // namespace

// Text without "_x" is returned as is. Otherwise each valid escape becomes one UTF-16 unit and any
// other character is copied, so "a_x000D_b" gives 'a', a carriage return, 'b'.
QString decode_cell_escapes(const QString& stored) {
    if (!stored.contains(QLatin1String("_x"))) return stored;
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size();) {
        const int unit = escape_at(stored, i);
        if (unit < 0) {
            text += stored.at(i++);
        } else {
            text += QChar(char16_t(unit));
            i += 7;
        }
    }
    return text;
}

// Only the leading underscore of a literal escape is replaced, and its 'x' and digits are copied
// on the next turns. So "_x0041_" is stored as "_x005F_x0041_", which decodes back to "_x0041_".
QString escape_cell_literals(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    QString stored;
    stored.reserve(text.size() + 7);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escape_at(text, i) >= 0)
            stored += QLatin1String("_x005F_");
        else
            stored += text.at(i);
    }
    return stored;
}
