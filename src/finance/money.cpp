#include "finance/money.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

std::optional<qint64> parse_cents(const QString& text) {
    // NFKC turns full-width digits, signs, commas and points into their ASCII forms.
    QString s = text.normalized(QString::NormalizationForm_KC).trimmed();
    s.replace(QChar(0x2212), QLatin1Char('-'));  // the minus sign of typeset text
    static const QRegularExpression FORM(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:,\\d{3})+|\\d+)?(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch match = FORM.match(s);
    if (!match.hasMatch()) return std::nullopt;
    QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    whole.remove(QLatin1Char(','));
    qsizetype zeros = 0;
    while (zeros + 1 < whole.size() && whole.at(zeros) == QLatin1Char('0')) ++zeros;
    whole.remove(0, zeros);
    if (whole.size() > 13) return std::nullopt;  // beyond any accepted amount
    qint64 cents = whole.toLongLong() * 100;
    const QString two = (fraction + QStringLiteral("00")).left(2);
    cents += two.toLongLong();
    // Half away from zero: the third decimal decides; the sign is applied after.
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5')) ++cents;
    if (cents > MAX_AMOUNT_CENTS) return std::nullopt;
    return match.captured(1) == QStringLiteral("-") ? -cents : cents;
}

std::optional<qint64> cents_from_value(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double amount = value.toDouble();
            // Most stored amounts are whole cents. When k/100 reads back as this double, it is
            // the shortest decimal form: below 10^13 doubles lie closer than a cent, so no other
            // number of at most two decimals reads back as the same double.
            if (std::abs(amount) <= double(MAX_AMOUNT_CENTS) / 100) {
                const double cents = std::round(amount * 100);
                if (cents / 100 == amount) return qint64(cents);
            }
            return parse_cents(QString::number(amount, 'f', QLocale::FloatingPointShortest));
        }
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::ULongLong:
        case QMetaType::UInt: {
            const qint64 whole = value.toLongLong();
            if (whole > MAX_AMOUNT_CENTS / 100 || whole < -MAX_AMOUNT_CENTS / 100)
                return std::nullopt;
            return whole * 100;
        }
        default:
            return value.isNull() ? std::nullopt : parse_cents(value.toString());
    }
}

QString plain_cents(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString format_cents(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString whole = QString::number(magnitude / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, QLatin1Char(','));
    return (cents < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
