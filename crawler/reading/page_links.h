// The links of the page being worked through: entries 1 to count, some of them empty. The list
// lives for the whole run and serves every page in turn; routing empties every entry it takes.
// With today's kinds chosen, the entries are the page's links in their ASCII form (web_address.h),
// and the pictures and videos the page shows follow in `embedded`: files to download, never page
// addresses, and the stylesheets whose pictures stand at their places (fetched before routing).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "media_kinds.h"
#include "text_encoding.h"

namespace harvalo {

// A file the page shows or names.
struct MediaLink {
  std::u16string address;  // its ASCII form
  // The encoding its query was written in, in which its name is read back: the page's for what
  // its tags say, UTF-8 for what its stylesheets and its JSON-LD say.
  TextEncoding queryEncoding = TextEncoding::kUtf8;
  // Its kind when it stands where only a picture or a video can (img, video, poster, og:image,
  // CSS url(), a full-size attribute …): an address there that names no kind is fetched all the
  // same, and its first bytes decide. Nothing: a file only by its suffix.
  std::optional<MediaKind> place;
  // A streamed video's playlist (media_kinds.h, namesAStream): fetched as one file.
  bool stream = false;
};

// A stylesheet of the page, by its ASCII address: its pictures stand at its place.
struct StylesheetLink {
  std::u16string address;
};

using EmbeddedLink = std::variant<MediaLink, StylesheetLink>;

struct PageLinks {
  static constexpr size_t kCapacity = 10000;
  std::vector<std::u16string> entries;  // entries[0 .. count-1]
  size_t count = 0;
  std::vector<EmbeddedLink> embedded;   // at most kCapacity
  TextEncoding encoding = TextEncoding::kUtf8;  // the page's: its links' queries are written in it
};

}  // namespace harvalo
