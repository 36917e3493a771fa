// What each platform's converters do for text_encoding.cpp: the legacy encodings of the web (every
// one but UTF-8, UTF-16, Shift_JIS, replacement and x-user-defined, which are converted alike
// everywhere).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_encoding.h"

namespace harvalo {

// Bytes that are no character of the encoding become U+FFFD.
std::u16string decodeLegacy(std::string_view bytes, TextEncoding encoding);
// `text` (no lone surrogate) in the encoding; a character it cannot hold becomes "%26%23N%3B".
std::string encodeLegacy(std::u16string_view text, TextEncoding encoding);

// "&#N;" for a code point, percent-encoded: "%26%23N%3B".
std::string escapedCharacterReference(uint32_t codePoint);
// `text` with each lone surrogate made U+FFFD.
std::u16string withoutLoneSurrogates(std::u16string_view text);
std::u16string withoutLoneSurrogates(std::u16string text);

}  // namespace harvalo
