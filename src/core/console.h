#pragma once
// Console output of storage and protocol helpers ("[前缀] message"), UTF-8 on stdout.

#include <QString>

void console_print(const QString& line);
