// Links joined to their page as a browser joins them, for the crawl of today's web: a reference
// made absolute against its base by the algorithm of RFC 3986, section 5.2 ("/path" from the
// server's root, "//host/path" on the base's scheme, "../x" and "./x" resolved, "?q" on the base's
// path, "" the base itself), with what a browser's URL parser (the WHATWG URL standard) adds for
// http and https:
//  - leading and trailing spaces and control characters are removed, and tabs and line breaks
//    anywhere;
//  - "\" is "/" before the query;
//  - "http:x" on an http page is relative, as "x" (the RFC's non-strict reading), and on an https
//    page names the host x;
//  - the scheme and the host are written in small letters, the scheme's own port is left out, and
//    an empty path is "/";
//  - the fragment ("#…") is dropped.
// Only http and https addresses are links: a reference to mailto:, javascript:, data:, blob: or any
// other scheme, and one that is only a fragment, gives none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harvalo {

// `reference` made absolute against `base` (an absolute http or https address); nothing when it
// is no http or https link.
std::optional<std::u16string> resolveLink(std::u16string_view base, std::u16string_view reference);

}  // namespace harvalo
