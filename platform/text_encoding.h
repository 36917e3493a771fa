// The text encodings of the web, for pages and stylesheets that come in their own: the encodings
// of the WHATWG Encoding Standard, found by the labels it lists. The converting itself is the
// platform's (iconv; MultiByteToWideChar and WideCharToMultiByte on Windows), never a table of ours.
// The data files are cp932 (cp932.h), whatever a page was written in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harvalo {

enum class TextEncoding {
  kUtf8,
  kIbm866,
  kIso8859_2,
  kIso8859_3,
  kIso8859_4,
  kIso8859_5,
  kIso8859_6,
  kIso8859_7,
  kIso8859_8,
  kIso8859_8I,
  kIso8859_10,
  kIso8859_13,
  kIso8859_14,
  kIso8859_15,
  kIso8859_16,
  kKoi8R,
  kKoi8U,
  kMacintosh,
  kWindows874,
  kWindows1250,
  kWindows1251,
  kWindows1252,
  kWindows1253,
  kWindows1254,
  kWindows1255,
  kWindows1256,
  kWindows1257,
  kWindows1258,
  kXMacCyrillic,
  kGbk,
  kGb18030,
  kBig5,
  kEucJp,
  kIso2022Jp,
  kShiftJis,
  kEucKr,
  kReplacement,  // labels of encodings a page must not be read in: its text is one U+FFFD
  kUtf16Be,
  kUtf16Le,
  kXUserDefined,
};

// The encoding a label names, as the standard's "get an encoding" finds it: ASCII whitespace
// around the label ignored, letters in either case ("Shift_JIS", " sjis", "Windows-31J" are one
// encoding; "latin1" and "iso-8859-1" are windows-1252). Nothing for a label the standard does not
// list.
std::optional<TextEncoding> encodingOfLabel(std::string_view label);

// The encoding's name in the standard ("UTF-8", "Shift_JIS", "windows-1252").
std::string_view encodingName(TextEncoding encoding);

// Decodes `bytes` (a byte-order mark, if any, already taken off). Never fails: bytes that are no
// character of the encoding become U+FFFD. Shift_JIS is Windows-31J, the table of code page 932 on
// every platform (cp932.h); every latin-1 label is windows-1252.
std::u16string decodeText(std::string_view bytes, TextEncoding encoding);

// The encoding a URL's query is written in for a document in `encoding` (the URL Standard's
// "get an output encoding"): UTF-8 for UTF-16 and for replacement, the encoding itself otherwise.
TextEncoding urlQueryEncoding(TextEncoding encoding);

// `text` in `encoding` (after urlQueryEncoding) for a URL's query, as the URL Standard's "percent-
// encode after encoding" writes it before its percent-encode set: a character the encoding cannot
// hold becomes "&#N;" (N its code point in decimal) percent-encoded, "%26%23N%3B". A lone surrogate
// is U+FFFD.
std::string encodeForUrl(std::u16string_view text, TextEncoding encoding);

// Appends a code point as UTF-16 (one unit, or a surrogate pair).
void appendCodePoint(std::u16string& out, uint32_t codePoint);

}  // namespace harvalo
