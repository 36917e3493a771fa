// Conversion between the programs' Unicode text (UTF-16) and the cp932 bytes of the data files.
// Every cp932 character is one UTF-16 unit, so character positions in the data files and in the
// programs agree. Conversion is done by the C library's iconv, never by a table of our own.
#pragma once

#include <string>
#include <string_view>

namespace harvalo {

// Decodes cp932 bytes. Never fails: a byte that does not start a valid character becomes U+FFFD.
std::u16string fromCp932(std::string_view bytes);

// Encodes to cp932. Never fails: a character that cp932 cannot hold becomes "?".
std::string toCp932(std::u16string_view text);

// Whether `text` written as cp932 reads back as the same text: every character has a cp932 form of
// its own. Returns the position (from 0) of the first character that has none, or text.size().
size_t firstCharacterCp932Loses(std::u16string_view text);

// Encodes to cp932 and cuts the result to at most `maxBytes`, never in the middle of a double-byte
// character.
std::string toCp932Cut(std::u16string_view text, size_t maxBytes);

// UTF-8 (paths, program arguments, test literals) to and from UTF-16.
std::u16string fromUtf8(std::string_view bytes);
std::string toUtf8(std::u16string_view text);

}  // namespace harvalo
