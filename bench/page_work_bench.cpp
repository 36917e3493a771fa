// Figure for the work on one page without the network: link extraction and routing of a 1 MB page
// with 10000 links, with the real event pump's cost (its processing does nothing here).
#include <chrono>
#include <cstdio>
#include <string>

#include "link_extraction.h"
#include "link_routing.h"
#include "throttled_event_pump.h"

using namespace harvalo;

int main() {
  // 10000 links of several forms, with text between them, about 1 MB in all.
  std::string page;
  const char* forms[] = {"<a href=\"photo%05d.html\">", "<a href='/gallery/img%05d.jpg'>", "<a href=item%05d.html>",
                         "<a href=\"http://www.site%05d.example.jp/index.html\">", "<a href=\"clip%05d.mpg\">",
                         "<a href=\"list.html?page=%05d#top\">", "<a href=\"doc%05d.pdf\">"};
  char link[128];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(link, sizeof link, forms[i % 7], i);
    page += link;
    page += "text of the link and a line of words around it, as pages have them</a><br>\r\n";
  }
  while (page.size() < 1'000'000) page += "<p>more text without any link in it at all, just words</p>\r\n";

  ThrottledEventPump events([] {});
  PageLinks links;
  RecentMediaLinks recent;
  long downloads = 0, pages = 0;
  LinkRoutes routes;
  routes.download = [&](const MediaDownload&) { ++downloads; };
  routes.storePage = [&](const std::u16string&) { ++pages; };

  const int rounds = 20;
  double best = 1e9, total = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    extractLinks(page, u"http://www.example.jp/dir/index.html", links, events);
    size_t count = links.count;
    routeLinks(links, MediaChoice{}, recent, routes, events);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ms);
    total += ms;
    if (r == 0) std::printf("page of %zu bytes: %zu links\n", page.size(), count);
  }
  std::printf("extraction and routing: %.1f ms per page (best %.1f ms, %d rounds); %ld downloads and %ld page "
              "links routed in all\n",
              total / rounds, best, rounds, downloads, pages);
  return 0;
}
