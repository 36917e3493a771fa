// Host names in the ASCII form that DNS and the request line take, as the URL Standard's "domain to
// ASCII" forms them from a name a page wrote in its own letters: UTS #46 processing,
// non-transitional (ß and ς are letters of their own, written in Punycode, as browsers write them
// today), without the STD3 rules, "。" and its full-width kin as dots. libidn2 does it on Linux,
// IdnToAscii on Windows, with the same results on both (tests/idna_test.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harvalo {

// `domain` (already percent-decoded) as ASCII, in small letters: "写真.Example.jp" gives
// "xn--g7qs82g.example.jp". Nothing when it is no name UTS #46 accepts.
std::optional<std::string> domainToAscii(std::u16string_view domain);

}  // namespace harvalo
