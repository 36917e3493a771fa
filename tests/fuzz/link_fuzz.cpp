// Link extraction and routing of an arbitrary page, by the classic rules or as a browser reads it
// (today's kinds, in the encoding its bytes tell): no crash, every link routed to a download gives a
// name that stays inside the download folder or none (ending in its suffix when it is media by its
// path), no media link is filed as a page, and a page read as a browser reads it gives only http
// and https addresses in their ASCII form, each embedded file of a kind kept or of a place's.
#include <algorithm>
#include <cstdint>
#include <string>

#include "download_name.h"
#include "link_extraction.h"
#include "page_encoding.h"
#include "link_routing.h"
#include "scripted_platform.h"
#include "todays_links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  static const char16_t* const kPages[] = {u"http://h.example/dir/index.html", u"https://s.example/d/",
                                           u"http://h.example/list.php?p=2", u""};
  if (size == 0) return 0;
  const std::u16string currentUrl = kPages[data[0] % 4];
  const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScriptedPlatform platform;
  PageLinks links;
  const bool todaysKinds = data[0] / 12 % 2 == 1;
  const MediaOption option{data[0] / 4 % 3};
  if (todaysKinds) {
    extractTodaysLinks(readPageText(page, "", data[0] % 2 == 0), currentUrl, option, links, platform);
    auto absolute = [](const std::u16string& link) {
      const bool ascii = std::all_of(link.begin(), link.end(), [](char16_t c) { return c > 0x20 && c < 0x7F; });
      return ascii && (link.rfind(u"http://", 0) == 0 || link.rfind(u"https://", 0) == 0);
    };
    for (size_t i = 0; i < links.count; ++i) {
      if (!absolute(links.entries[i])) __builtin_trap();
    }
    for (const EmbeddedLink& embedded : links.embedded) {
      if (const auto* sheet = std::get_if<StylesheetLink>(&embedded)) {
        if (!absolute(sheet->address)) __builtin_trap();
        continue;
      }
      const MediaLink& file = std::get<MediaLink>(embedded);
      if (!absolute(file.address) || !(mediaKindOf(file.address, true) || (file.place && namesNoKind(file.address)))) {
        __builtin_trap();
      }
    }
  } else {
    extractLinks(page, currentUrl, links, platform);
  }
  RecentMediaLinks recent;
  LinkRoutes routes;
  routes.download = [todaysKinds](const MediaDownload& file) {
    const std::u16string& link = file.link;
    splitLink(link);
    std::optional<std::u16string> name =
        todaysKinds ? readableFileName(link, file.queryEncoding, file.byContent ? u".jpg" : u"", u"01-23-2004", 1235)
                    : mediaFileName(link, todaysKinds, u"01-23-2004", 1235);
    if (name && (name->find(u'/') != std::u16string::npos || name->find(u'\0') != std::u16string::npos)) {
      __builtin_trap();
    }
    if (file.byContent) return;  // named by its first bytes
    // A file kept for its path's suffix is named with that suffix, in small letters.
    std::optional<MediaMatch> media = mediaKindOf(link, todaysKinds);
    if (!media) __builtin_trap();
    if (name && media->byPath && name->substr(name->size() - std::min(name->size(), media->suffix.size())) != media->suffix) {
      __builtin_trap();
    }
  };
  routes.storePage = [todaysKinds](const std::u16string& link) {
    if (mediaKindOf(link, todaysKinds)) __builtin_trap();
  };
  routeLinks(links, MediaChoice{option, todaysKinds}, recent, routes, platform);
  return 0;
}
