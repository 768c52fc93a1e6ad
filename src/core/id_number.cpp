/*
 * Checks an identity-card number in a fixed order and returns at the first failure, with a reason
 * for the clerk: length, digits, last character, province code, birth date, check character. The
 * birth-date checks therefore also run on numbers whose check character is still wrong. A valid
 * result carries the birth date, a gender from the parity of the sequence digit, and the whole
 * years of age on the given or clock date. The file-local helpers assume their input has already
 * been shown to be ASCII digits.
 */
#include "core/id_number.h"

#include "core/clock.h"

#include <array>

namespace {
// The two-digit province codes of the national list (mainland, Taiwan, Hong Kong, Macao).
bool known_province(int code) {
    static constexpr std::array<int, 34> CODES = {11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34,
                                                  35, 36, 37, 41, 42, 43, 44, 45, 46, 50, 51, 52,
                                                  53, 54, 61, 62, 63, 64, 65, 71, 81, 82};
    // A linear search over the 34 codes of the list.
    for (const int known : CODES)
        if (known == code) return true;
    return false;
}

bool all_digits(QStringView text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    // An empty view would pass the loop, so it is rejected here.
    return !text.isEmpty();
}

int digit(QChar c) {
    return c.unicode() - '0';
}

// The check character of the first 17 digits: weights 2^(17-i) mod 11, remainder mapped.
QChar check_character(QStringView first17) {
    static constexpr std::array<int, 17> WEIGHTS = {7, 9, 10, 5, 8, 4, 2, 1, 6,
                                                    3, 7, 9, 10, 5, 8, 4, 2};
    static const char* const CHECK = "10X98765432";
    int sum = 0;
    // The remainder of the weighted sum indexes CHECK: a sum of 189 leaves 2, giving 'X'.
    for (int i = 0; i < 17; ++i) sum += digit(first17[i]) * WEIGHTS[size_t(i)];
    return QLatin1Char(CHECK[sum % 11]);
}

IdNumberCheck invalid(const QString& reason) {
    IdNumberCheck check;
    check.reason = reason;
    return check;
}
}  // namespace

QString IdNumberCheck::birth_text() const {
    return valid ? birth_date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString IdNumberCheck::age_text() const {
    return valid ? QString::number(age) : QString();
}

IdNumberCheck check_id_number(QStringView number, const QDate& today_in) {
    const QStringView text = number.trimmed();
    const qsizetype length = text.size();
    // The length is that of the trimmed text, so blanks around the number never change it.
    if (length != 18 && length != 15)
        return invalid(QStringLiteral("身份证号应为18位（旧号码15位），当前%1位").arg(length));
    const bool old_form = length == 15;
    // A 15-digit number must be digits throughout; an 18-digit one only in its first 17 places,
    // since its last place is checked next.
    const QStringView body = old_form ? text : text.first(17);
    if (!all_digits(body))
        return invalid(old_form ? QStringLiteral("15位身份证号只能由数字组成")
                                : QStringLiteral("身份证号前17位只能是数字"));
    if (!old_form) {
        const QChar last = text[17];
        if (!all_digits(text.sliced(17)) && last != QLatin1Char('X') && last != QLatin1Char('x'))
            return invalid(QStringLiteral("身份证号末位只能是数字或X"));
    }
    const int province = digit(text[0]) * 10 + digit(text[1]);
    // The first two digits form the province code, which must be on the list.
    if (text[0] < QLatin1Char('1') || text[0] > QLatin1Char('8') || !known_province(province))
        return invalid(QStringLiteral("地区码%1不是有效的省份代码").arg(text.first(2)));

    // The birth date's digits, read directly: a date parser per number costs an import dearly.
    const QStringView date_digits = old_form ? text.sliced(6, 6) : text.sliced(6, 8);
    // The birth date is YYMMDD from place 6 of an old number and YYYYMMDD of a new one; every
    // place is a digit by the check on body.
    const auto number_at = [&date_digits](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) value = value * 10 + digit(date_digits[i]);
        return value;
    };
    const int year_digits = old_form ? 2 : 4;
    // Old numbers are read as 19YY: the digits 85 give the year 1985.
    const int year = old_form ? 1900 + number_at(0, 2) : number_at(0, 4);
    // QDate rejects impossible days such as February 30, which leaves born invalid.
    const QDate born(year, number_at(year_digits, 2), number_at(year_digits + 2, 2));
    const auto birth = [&] {
        // The message always shows eight digits, with 19 put before an old number's six.
        return old_form ? QStringLiteral("19") + date_digits.toString() : date_digits.toString();
    };
    if (!born.isValid()) return invalid(QStringLiteral("出生日期%1不存在").arg(birth()));
    const QDate today = today_in.isValid() ? today_in : now_local().date();
    if (born > today) return invalid(QStringLiteral("出生日期%1晚于今天").arg(birth()));
    // Only an 18-digit number can reach this, since an old number always gives 19YY.
    if (born.year() < 1900) return invalid(QStringLiteral("出生日期%1早于1900年").arg(birth()));

    if (!old_form) {
        const QChar expected = check_character(body);
        // toUpper lets a lowercase x match the expected 'X'.
        if (text[17].toUpper() != expected)
            return invalid(QStringLiteral("校验位不符（号码中可能有输错的数字）"));
    }

    IdNumberCheck check;
    check.valid = true;
    check.birth_date = born;
    // The sequence digit is at place 14 of an old number and place 16 of a new one; odd means
    // male.
    check.gender = digit(text[old_form ? 14 : 16]) % 2 == 1 ? QStringLiteral("男")
                                                            : QStringLiteral("女");
    int age = today.year() - born.year();
    // One year less while this year's birthday is still ahead: born on the 15th of June and
    // checked on the 14th, the year difference is lowered by one.
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --age;
    check.age = age;
    return check;
}

QString masked_id_number(QStringView number) {
    // An 18-character number keeps 6 and 4 characters around the stars, giving 14 characters.
    if (number.size() <= 10) return number.toString();
    return number.first(6).toString() + QStringLiteral("****") + number.last(4).toString();
}
