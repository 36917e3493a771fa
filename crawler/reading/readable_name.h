// Names on disk a user can read, for the crawl of today's web. A media address is asked for in its
// ASCII form (web_address.h), and a file named from it would read "%E5%86%99%E7%9C%9F.jpg"; its
// name tail is therefore decoded as it was made:
//  - escapes to their characters in the encoding they were made in (a path's in UTF-8, a query's
//    in the page's encoding), and "&#N;" (what a query's encoding could not hold) to its character;
//    an escape that is no character of its encoding stays as written;
//  - the characters Windows refuses in a name (< > : " / \ | ? *, control characters, a trailing
//    dot or space) become "_", on every platform, so that both keep the same names;
//  - a name longer than 255 bytes of UTF-8 (what every file system takes) loses characters at the
//    end of its stem, before its suffix, whole characters only.
#pragma once

#include <string>
#include <string_view>

#include "text_encoding.h"

namespace harvalo {

// The characters an escaped text (a name tail of an ASCII address) stands for.
std::u16string decodedNameText(std::u16string_view text, TextEncoding encoding);

// `name` with every character Windows refuses in a file name made "_".
std::u16string withAcceptedCharacters(std::u16string_view name);

// The most bytes of UTF-8 a name may take on every file system the programs run on.
inline constexpr size_t kLongestNameBytes = 255;

// Whether `name` fits every file system: at most kLongestNameBytes bytes of UTF-8 (and so at most
// 255 UTF-16 units, the limit of Windows).
bool fitsEveryFileSystem(std::u16string_view name);

// Where a name's suffix begins: its last "." followed only by ASCII letters and digits; the
// name's length when it has none.
size_t suffixStart(std::u16string_view name);

// `name` cut to fit every file system: whole characters taken off the end of its stem, its suffix
// kept. `end` is kept too, after the stem and before the suffix (a number "-2"); empty for none.
std::u16string fittedName(std::u16string_view name, std::u16string_view end = {});

}  // namespace harvalo
