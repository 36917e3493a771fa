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

// The system's clock and the milliseconds `skipped`: a wait for a server's time with nothing else
// to do adds its time there and passes at once, so the crawl's order is that of the real waits,
// without waiting them out.
ServerManners::Clock fastForwardClock(std::shared_ptr<const int64_t> skipped);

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
  CurlHttpClient http;
  ScriptedPlatform platform;
  ScriptedCrawlerView view;
  std::unique_ptr<Crawler> crawler;
  // The clock of the waits for a server with today's web (the system's for a test of the waits).
 private:
  std::shared_ptr<int64_t> skipped_ = std::make_shared<int64_t>(0);

 public:
  ServerManners::Clock mannersClock = fastForwardClock(skipped_);
};

}  // namespace harvalo::testing
