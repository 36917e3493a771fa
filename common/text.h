// Small text helpers shared by the data files and the programs. Text is UTF-16; every cp932
// character is one unit, so positions count characters as the data files do.
#pragma once

#include <string>
#include <string_view>

namespace harvalo {

// Leading and trailing space characters (U+0020 only) removed.
std::u16string_view trimmedView(std::u16string_view text);
std::u16string trimmed(std::u16string_view text);
std::string_view trimmedBytes(std::string_view bytes);
// Leading and trailing spaces and tabs removed (a header's value, a line of a robots.txt).
std::string_view trimmedBlanks(std::string_view bytes);

// Whether `text` ends in `suffix`, character for character.
bool endsWith(std::u16string_view text, std::u16string_view suffix);
// The same with the letters A to Z of `text` taken as small ones; `suffix` is in small letters.
bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix);

// An ASCII literal as UTF-16.
std::u16string asciiText(std::string_view ascii);
// A whole number in decimal digits.
std::u16string decimalText(long long value);

}  // namespace harvalo
