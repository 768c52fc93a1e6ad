#pragma once
// Money in whole cents. Amounts are stored as real numbers or typed as text; adding them as
// binary floating point drifts (0.1 + 0.2), so every sum of the finance pages is taken in cents
// and shown from the exact result.

#include <QString>
#include <QVariant>
#include <optional>

// The largest amount the finance pages accept, in cents (one trillion yuan): sums of many such
// amounts stay far inside 64 bits.
constexpr qint64 MAX_AMOUNT_CENTS = 100'000'000'000'000LL;

// Reads an amount typed by a clerk: blanks around it ignored, full-width digits and signs read as
// their ASCII forms, commas accepted as thousands separators only in groups of three
// ("12,345.6"), a leading sign; more than two decimals round half away from zero. nullopt for an
// empty text, anything else (letters, exponents, "1,00"), or an amount beyond MAX_AMOUNT_CENTS.
std::optional<qint64> parse_cents(const QString& text);
// A stored value: a number as SQLite holds a REAL column (read through its shortest decimal
// form, so 1.005 is 1.01), or a text as parse_cents reads it.
std::optional<qint64> cents_from_value(const QVariant& value);

// "12,345.67" (thousands separators, two decimals, "-" before negatives).
QString format_cents(qint64 cents);
// "12345.67": the plain form of exports.
QString plain_cents(qint64 cents);
// The amount as a double for number cells and the REAL column (exact to the cent when shown).
inline double cents_to_double(qint64 cents) {
    return double(cents) / 100.0;
}
