// Addresses as the URL Standard forms them, for the crawl of today's web: the one ASCII form of an
// address that is asked for, filed in the store, compared for once a run and matched against a
// robots.txt. From an absolute address as resolveLink gives it (link_resolution.h: joined, the
// scheme and the host in small letters, the fragment gone), in the characters the page wrote:
//  - the host in its ASCII form: percent-decoded, then by UTS #46 (idna.h) when it holds other
//    letters ("写真.example.jp" gives "xn--g7qs82g.example.jp"); an IPv4 address in any of the
//    forms the standard reads as its four numbers ("0x7f.1" gives "127.0.0.1"); a host with a
//    character no host may hold is no address;
//  - the path percent-encoded as UTF-8 ("/写真 01.jpg" gives "/%E5%86%99%E7%9C%9F%2001.jpg");
//  - the query percent-encoded in the page's encoding (text_encoding.h: the bytes of Shift_JIS on
//    a Shift_JIS page, UTF-8 on a UTF-8 one), a character the encoding cannot hold as "&#N;";
//  - what the page wrote as an escape stays as written ("%e7" stays "%e7").
// Escapes made here are in capitals. Once a run, addresses are compared with every escape's hex
// in capitals (RFC 3986, 6.2.2.1), so "/%e7%8c%ab.jpg" and "/猫.jpg" are one address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text_encoding.h"

namespace harvalo {

// The ASCII form of `absolute` (an http or https address from resolveLink), its query written in
// `queryEncoding`; nothing when it is no address (a host that is none).
std::optional<std::string> formAddress(std::u16string_view absolute, TextEncoding queryEncoding);

// The ASCII form of an address as a record, a reservation or the address box holds it (in any form:
// characters a crawl without today's web filed as the page wrote them, or an ASCII form already),
// its query in UTF-8; nothing when it is no http or https address.
std::optional<std::string> formGivenAddress(std::u16string_view address);

// The bytes a page's address (from a record, a reservation or the box) is asked for under: with
// today's web its ASCII form (formGivenAddress), else, and for what is no http or https address,
// cp932 as the crawler holds it.
std::string askedPageAddress(std::u16string_view address, bool todaysWeb);

// An address as a kept file is marked with it (origin_mark.h): `asked`, the bytes a file or a page
// was asked for, without the user name and password of its authority and without its fragment,
// its query kept; a byte outside printable ASCII (a character a crawl without today's web asks for
// in cp932) and a space escaped.
std::string markedAddress(std::string_view asked);

// The form in which addresses are compared once a run: every escape's hex in capitals.
std::string comparedForm(std::string_view address);

// The bytes an escaped text stands for: each "%XX" one byte, every other character itself; a "%"
// that starts no escape stays.
std::string percentDecoded(std::string_view text);

}  // namespace harvalo
