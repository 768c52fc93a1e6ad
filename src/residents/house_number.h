#pragma once

#include <QString>
#include <string>
#include <string_view>

// The comparison form of a house number: surrounding white space removed, inner blanks and
// ideographic spaces removed, Chinese numerals turned into digits ("十" always into "10", so
// 十二号 gives 102号). Nothing else changes.
QString normalize_house_no(const QString& value);
// The same on UTF-8 text, for loops over many stored rows that need no QString.
std::string normalize_house_no_utf8(std::string_view value);
// The same into out (replacing its content), so that a loop reuses one buffer.
void normalize_house_no_into(std::string_view value, std::string& out);

// A house number as some forms write it, "户主：3号" or "门牌号:3号": the text after such a
// leading label (surrounding white space removed first); other text as it is.
QString strip_house_no_label(const QString& value);
