// The pictures a stylesheet draws, for the crawl of today's web, read by the rules of CSS Syntax
// Level 3 (tokens, strings, escapes, comments; rules, at-rules and blocks), as a browser reads them:
//  - only properties that draw pictures are looked at: background, background-image, border-image,
//    border-image-source, list-style, list-style-image and content; fonts (@font-face) and masks
//    never;
//  - in their values, every url(…) (quoted or not) and every image-set() (and -webkit-image-set()),
//    whose options are handed on with their resolutions (1x, 2dppx, 192dpi) for the largest to be
//    chosen;
//  - @import names another stylesheet, whose pictures stand at its place (before the rules after
//    it); the rules inside @media, @supports, @layer and @container are read as any others, and
//    rules nested in rules too.
// Addresses are handed on as written: the caller joins them against the stylesheet's own address
// (a <style> or a style attribute: the page's).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text_encoding.h"

namespace harvalo {

class EventPump;

// One choice of an image-set(): its address and its resolution in dots per pixel ("2x" is 2; an
// option without one is 1).
struct CssImageOption {
  std::u16string url;
  double resolution = 1;
};
// A picture a rule draws: one url(), or the options of an image-set().
struct CssImage {
  std::vector<CssImageOption> options;
  bool imageSet = false;
};
// A stylesheet an @import names.
struct CssImport {
  std::u16string url;
};
using CssItem = std::variant<CssImage, CssImport>;

// The pictures and imports of a stylesheet, in its order. The window's events are processed as it
// reads.
std::vector<CssItem> readStylesheet(std::u16string_view css, EventPump& events);

// The pictures of the declarations of a style attribute ("background: url(a.jpg)").
std::vector<CssItem> readStyleAttribute(std::u16string_view declarations);

// A stylesheet's bytes as text, in its encoding as CSS Syntax decides it: a byte-order mark; else
// the charset of its Content-Type; else an @charset rule at its very start (one naming UTF-16 means
// UTF-8); else `environment` (the encoding of the page that links it); else UTF-8.
std::u16string decodeStylesheet(std::string_view bytes, std::string_view contentType,
                                std::optional<TextEncoding> environment);

}  // namespace harvalo
