// LeadingNumber: the value of the decimal number at the start of a text, the one way any text of
// the data files or the windows is read as a number.
//
// Blanks (space, tab, line feed) are skipped wherever they stand, also between digits; an optional
// sign, digits with at most one decimal point, and an optional exponent are read; reading stops at
// the first other character. A text without digits there is 0. "26" 26, "12abc" 12, "150.5" 150.5,
// "1 50" 150, "abc" 0, "" 0.
#pragma once

#include <string_view>

namespace harvalo {

double LeadingNumber(std::u16string_view text);
// The same for single-byte text (cp932 bytes: no double-byte character can be part of a number).
double LeadingNumber(std::string_view bytes);

}  // namespace harvalo
