#pragma once
// The supporters column ("赡养抚养扶养人"): a JSON list of {name, idcard, relation} objects.

#include <QString>

// "无" for an empty, invalid, non-list or empty value; the only name (or "未知") for one entry;
// otherwise the first name followed by "等", the count and "人".
QString format_supporters_display(const QString& supporters_json);
