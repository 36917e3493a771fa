// Link extraction and routing of an arbitrary page: no crash, every link routed to a download gives
// a name that stays inside the download folder or none (ending in its suffix when it is media by its
// path), and no media link is filed as a page.
#include <algorithm>
#include <cstdint>
#include <string>

#include "download_name.h"
#include "link_extraction.h"
#include "link_routing.h"
#include "scripted_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  static const char16_t* const kPages[] = {u"http://h.example/dir/index.html", u"https://s.example/d/",
                                           u"http://h.example/list.php?p=2", u""};
  if (size == 0) return 0;
  const std::u16string currentUrl = kPages[data[0] % 4];
  const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScriptedPlatform platform;
  PageLinks links;
  extractLinks(page, currentUrl, links, platform);
  RecentMediaLinks recent;
  LinkRoutes routes;
  const bool todaysKinds = data[0] / 12 % 2 == 1;
  routes.download = [todaysKinds](const std::u16string& link) {
    splitLink(link);
    std::optional<std::u16string> name = mediaFileName(link, todaysKinds, u"01-23-2004", 1235);
    if (name && (name->find(u'/') != std::u16string::npos || name->find(u'\0') != std::u16string::npos)) {
      __builtin_trap();
    }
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
  routeLinks(links, MediaChoice{data[0] / 4 % 3, todaysKinds}, recent, routes, platform);
  return 0;
}
