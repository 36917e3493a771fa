// A crawler engine in a temporary program folder with the scripted platform and window, and a
// test HTTP server on 127.0.0.1 serving a second temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "crawler.h"
#include "http_curl.h"
#include "scripted_crawler_view.h"
#include "scripted_platform.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace harvalo::testing {

class CrawlerFixture {
 public:
  // The HTTP client's time limits are short: a test waits out no default.
  explicit CrawlerFixture(const HttpTimeouts& timeouts = HttpTimeouts().withConnectMs(2000).withStallMs(1000));

  // Settings with the download folder `downloads` in the program folder and the size floor; line 7
  // as given (kinds=today chooses today's kinds of video and image).
  void writeSettings(const std::string& floorKb, int mediaOption = -1, const std::u16string& line7 = u"");
  // The reservation file with `address` in line 1.
  void reserve(const std::string& address);
  // Runs a crawler to its end.
  void run(CrawlLimits limits = {});

  // The files of the download folder, by name, with their contents.
  std::vector<std::pair<std::string, std::string>> downloads() const;
  std::string downloadFolder() const { return folder.file("downloads"); }
  // The store's records as mark and trimmed address.
  StoreEntries storeRecords() const;
  // The paths of the pages the crawl fetched, in the crawl's order (the addresses its address box
  // showed), whatever the order of the requests on the wire.
  std::vector<std::string> crawlOrder(const ScriptedCrawlerView& of) const;
  std::vector<std::string> crawlOrder() const { return crawlOrder(view); }

  TempFolder folder;
  TempFolder site;
  TestHttpServer server;
  // Its clock is the HTTP client's and the crawl's: a wait for a server's time with nothing else to
  // do passes at once, so the crawl's order is that of the real waits, without waiting them out.
  ScriptedPlatform platform;
  CurlHttpClient http;
  ScriptedCrawlerView view;
  std::unique_ptr<Crawler> crawler;
};

}  // namespace harvalo::testing
