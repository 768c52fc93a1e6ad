/*
 * Escapes backslashes before % and _, so the added escapes are not doubled: a_b%c becomes
 * %a\_b\%c%.
 */
#include "core/like_pattern.h"

QString literal_contains_pattern(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
