// Link extraction: every href value of a page becomes an absolute address. The page is not parsed
// as HTML; a fixed sequence of text rules runs over the page file and then over the list of links,
// each rule a full pass in this order:
//  1. every "ref=" or "REF=" in a line starts a link: the text after the character that follows
//     the "=" (normally the opening quote), without one more leading quote;
//  2. a link is cut to 180 characters;
//  3. cut before the first \ ; ( # space > " '; a link beginning with "mail" is dropped;
//  4. the base address is the page address, up to its last "/" when it ends in .htm or .html;
//  5. a link not beginning with "http" is joined to the base (a leading "/" is appended to the
//     base like any other relative link, not resolved against the host's root);
//  6. everything after the last ".htm" or ".html" is cut;
//  7. an address carried inside a link (the last "http://", "/ttp://", "https://" or "/ttps://"
//     from position 3 on, a leading "/" becoming "h"; then "&www.") is taken out, which also
//     repairs an unquoted absolute link, plain or secure.
// The window's events are processed throughout, so the stop button stays responsive.
#pragma once

#include <string>
#include <string_view>

#include "page_links.h"

namespace harvalo {

class EventPump;

// Fills `links` from the page file's bytes (cp932) for the page at `currentUrl`. At most 10000
// links are taken from one page; further occurrences are left out.
void extractLinks(std::string_view pageFile, std::u16string_view currentUrl, PageLinks& links, EventPump& events);

// The base address of a page (rule 4).
std::u16string baseAddressOf(std::u16string_view currentUrl);

}  // namespace harvalo
