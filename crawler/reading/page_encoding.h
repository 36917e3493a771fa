// The encoding a page is written in, for the crawl of today's web, found as the HTML standard's
// encoding sniffing finds it ("determining the character encoding"), in this order:
//  1. a byte-order mark (UTF-8, UTF-16LE, UTF-16BE), which is taken off;
//  2. the charset of the answer's Content-Type ("text/html; charset=Shift_JIS");
//  3. a <meta charset> or <meta http-equiv="Content-Type" content="…; charset=…"> that the
//     standard's prescan finds within the first 1024 bytes (one that crosses byte 1024 is not
//     found); a <meta> naming UTF-16 means UTF-8, and x-user-defined windows-1252;
//  4. UTF-8 when the whole body is valid UTF-8 (ASCII included), an incomplete last character of
//     a body cut at the page limit not counting against it;
//  5. else Shift_JIS, what browsers take for a Japanese reader.
// Labels are those of the Encoding Standard (text_encoding.h); a label it does not list is none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text_encoding.h"

namespace harvalo {

// A page's text and the encoding it was read in (its queries are written in it too).
struct PageText {
  std::u16string text;  // its line ends LF only, as the tokenizer reads them
  TextEncoding encoding = TextEncoding::kUtf8;
};

// `body` read in its encoding; `contentType` the answer's header (empty for none), `cut` whether
// the body was cut at the page limit.
PageText readPageText(std::string_view body, std::string_view contentType, bool cut);

// The encoding alone, and where its text starts (after a byte-order mark).
struct SniffedEncoding {
  TextEncoding encoding;
  size_t bomLength = 0;
};
SniffedEncoding sniffPageEncoding(std::string_view body, std::string_view contentType, bool cut);

// The encoding the charset parameter of a Content-Type names, if any ("text/css; charset=\"euc-jp\"").
std::optional<TextEncoding> charsetOfContentType(std::string_view contentType);

// The encoding a <meta> within `head` (the first 1024 bytes of a page) names, by the standard's
// prescan; nothing when none is found before the bytes end.
std::optional<TextEncoding> prescanForMeta(std::string_view head);

// Whether `bytes` are well-formed UTF-8; with `cut`, an incomplete character at the very end is
// allowed.
bool isValidUtf8(std::string_view bytes, bool cut);

// The bytes of a page the prescan looks at.
inline constexpr size_t kPrescanBytes = 1024;

}  // namespace harvalo
