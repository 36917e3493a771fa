// The tags of a page read as a browser's tokenizer reads them (the WHATWG HTML standard, section
// 13.2.5), for the crawl of today's web: start and end tags in page order, their names and the
// names of their attributes in small letters, attribute values quoted with " or ', or unquoted,
// with character references decoded (&amp; &#38; &#x26; and every named reference of the
// standard, the legacy ones without ";" as a browser takes them). Comments, doctypes, processing
// instructions and the text inside script, style, textarea, title, xmp, iframe, noembed and
// noframes give no tag (the text of a style or a script comes with its start tag); a tag the page
// ends inside gives none either. The content of noscript is
// read as markup, as a browser without scripts reads it (lazy-loading pages put their real
// pictures there). Carriage returns are line feeds, as after the standard's preprocessing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harvalo {

class EventPump;

struct HtmlAttribute {
  std::u16string name;
  std::u16string value;
};

struct HtmlTag {
  std::u16string name;
  bool end = false;
  std::vector<HtmlAttribute> attributes;  // the first of attributes of one name only, as a browser keeps
  // For the start tag of a style or a script: its text, up to its end tag, as it stands (no
  // character reference is decoded in it).
  std::u16string text;

  // The value of the attribute `wanted` (in small letters), or nothing.
  const std::u16string* attribute(std::u16string_view wanted) const;
};

// Calls `each` for every tag of `page`, in order. The window's events are processed as it reads.
void readTags(std::u16string_view page, const std::function<void(const HtmlTag&)>& each, EventPump& events);

// The HTML standard's preprocessing of a page's text, in place: CR LF and a lone CR become LF.
void makeLineEndsLf(std::u16string& text);

// Decodes the character references in `text` as in an attribute value ("&amp;" gives "&"; "&copy=" is
// left as it is, a legacy name followed by "=").
std::u16string decodeCharacterReferences(std::u16string_view text);

}  // namespace harvalo
