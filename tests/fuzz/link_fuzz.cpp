// Link extraction and routing of an arbitrary page: no crash, and every link routed to a download
// gives a name that stays inside the download folder or none.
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
  routes.download = [](const std::u16string& link) {
    splitLink(link);
    std::optional<std::u16string> name = downloadName(link, u"01-23-2004", 1235);
    if (name && (name->find(u'/') != std::u16string::npos || name->find(u'\0') != std::u16string::npos)) {
      __builtin_trap();
    }
  };
  routes.storePage = [](const std::u16string&) {};
  routeLinks(links, static_cast<int16_t>(data[0] / 4 % 3), recent, routes, platform);
  return 0;
}
