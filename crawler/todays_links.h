// The links of a page as today's web writes them, for the crawl with today's kinds chosen (settings
// line 7). The page's tags are read as a browser reads them (html_tags.h) and every value is made
// absolute as a browser makes it (link_resolution.h), against the page's address or the first
// <base href> of the page:
//  1. Links: the href of every tag, in page order (at most PageLinks::kCapacity).
//  2. Embedded media, after them, in page order (at most as many again): the pictures and videos
//     the page shows, one file for each element, never a page address:
//     - img, video, embed, and source inside video or picture, give the largest candidate of their
//       srcset or data-srcset (by its "w" descriptor, else its "x", a candidate without one being
//       "1x") that is a kind kept; else the first of data-src, data-lazy-src, data-original and src
//       that is one. A kind kept: a video or image by today's kinds (media_kinds.h) that the media
//       option does not drop; a data: or blob: value never is one.
//     - A picture gives one file: its img's, or when that gives none, its first source's.
//     - A video gives its own file, or when it has none, its first source's.
//     - A picture or video inside an <a> whose href is itself a file of the same kind is its
//       thumbnail, and is passed over: the link gives the full-size file.
//     - A source anywhere else (audio) gives nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page_links.h"
#include "settings_file.h"

namespace harvalo {

class EventPump;

// One candidate of a srcset: its address and its descriptor.
struct SrcsetCandidate {
  std::u16string url;
  enum class Descriptor { kNone, kWidth, kDensity } descriptor = Descriptor::kNone;
  double value = 0;  // the width in pixels, or the density
};

// The candidates of a srcset attribute, in order, by the standard's algorithm ("parse a srcset
// attribute"): a URL holds no space and may hold commas ("a.jpg?x=1,2 640w" is one candidate); a
// candidate whose descriptors cannot be read is left out.
std::vector<SrcsetCandidate> parseSrcset(std::u16string_view srcset);

// Fills `links` from the page file's bytes (cp932) for the page at `pageUrl`; `mediaOption` as in
// the settings (1 drops videos, 2 drops images).
void extractTodaysLinks(std::string_view pageFile, std::u16string_view pageUrl, MediaOption mediaOption, PageLinks& links,
                        EventPump& events);

}  // namespace harvalo
