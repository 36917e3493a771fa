// The pictures and videos a page's schema.org data names, for the crawl of today's web: JSON-LD in
// <script type="application/ld+json">, read with nlohmann-json (Debian's, header-only, on every
// platform), never by hand:
//  - "image" as a text, a list, or an ImageObject (its contentUrl, else its url) is a picture;
//  - "contentUrl" of a VideoObject is a video, of an ImageObject a picture, of anything else a file
//    by its suffix only;
//  - "@graph" and every other object and list are walked into, in the order written (at most 32
//    deep); "thumbnailUrl" is never taken.
// A text that is no JSON gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media_kinds.h"

namespace harvalo {

struct StructuredMedia {
  std::u16string url;               // as written
  std::optional<MediaKind> place;   // where only a picture or a video stands; nothing: by its suffix
};

std::vector<StructuredMedia> readStructuredData(std::u16string_view json);

}  // namespace harvalo
