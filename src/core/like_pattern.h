#pragma once
// Patterns for SQL LIKE built from text the clerk typed.

#include <QString>

// "%text%" with the text's own %, _ and \ taken literally, for "LIKE ? ESCAPE '\'".
QString literal_contains_pattern(const QString& text);
