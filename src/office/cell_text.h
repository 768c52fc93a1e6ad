#pragma once
// How stored spreadsheet values become the text the rest of the program sees. One set of rules
// for xlsx, xls and template reading, so that an imported ID number or date looks the same
// whichever file it came from.

#include <QString>
#include <string>
#include <string_view>

// Shortest text that reads back to the same double, in the form Python prints floats: "0.1",
// "3.0", "1e-05", "1.1010119900101123e+17" (fixed notation for 1e-4 <= |x| < 1e16).
QString float_text(double value);

// Text of a number cell from its stored text: integer-looking text (no ".", "e" or "E") gives
// its digits, anything else float_text of its value. Empty when the text is not a number.
QString number_cell_text(std::string_view stored);
// The same appended to out (ASCII); false, and out unchanged, when the text is not a number.
bool append_number_cell_text(std::string_view stored, std::string& out);

// True when a number format shows a date or time: built-in ids 14-22 and 45-47 (and the East
// Asian built-in date ids 27-36 and 50-58), or a custom
// format with d, m, y, h or s outside quotes, brackets and escapes (first section only).
bool is_date_format_id(int builtin_id);
bool is_date_format_code(const QString& code);

// A spreadsheet serial date as "YYYY-MM-DD HH:MM:SS" (rounded to the second); a value below one
// day in the 1900 system is a time of day and gives "HH:MM:SS". Empty when out of range.
QString serial_date_text(double serial, bool date1904);

// Excel's escapes in string cells: "_xHHHH_" stands for the UTF-16 unit HHHH. Writers keep
// control characters such as a carriage return that way, and "_x005F_" is an underscore that
// would otherwise start an escape. decode gives the cell's text; escape_literals makes a text
// read back as written by escaping the underscore of every literal "_xHHHH_" in it (control
// characters are left to the writer).
QString decode_cell_escapes(const QString& stored);
QString escape_cell_literals(const QString& text);
