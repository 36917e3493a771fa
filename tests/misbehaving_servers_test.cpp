// Servers on 127.0.0.1 that misbehave: one that never answers, one that stalls mid-body, one that
// resets the connection, an endless body, a redirect loop, a redirect to a file: address, garbage
// instead of HTTP, a page of 10001 links, a 5 MB page of one line, an endless video, and bodies
// that trickle. The crawl goes on with the next page each time, nothing stored is lost, the page
// and download limits hold (set small here, as the test build may), and a click that comes while
// the crawl waits on a silent server is taken in that wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "cp932.h"
#include "crawler_fixture.h"
#include "program_runner.h"
#include "settings_file.h"
#include "store_check.h"
#include "url_store.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

// The misbehaving addresses, each followed by a plain page, and the pages of many links.
std::vector<std::string> writeSite(const TempFolder& site, bool withSlowOnes) {
  std::string many;
  for (int i = 1; i <= 9999; ++i) many += "<a href=\"d" + std::to_string(i) + ".gif\">\r\n";
  many += "<a href=\"kept.html\">\r\n<a href=\"dropped.html\">\r\n";  // the 10000th and the 10001st
  site.write("many.html", many);
  std::string oneLine = "<p>";
  for (int i = 0; i < 10; ++i) oneLine += std::string(500000, 'x') + "<a href=\"long" + std::to_string(i) + ".gif\">";
  oneLine += "<a href=\"fromlongline.html\"></p>";
  site.write("oneline.html", oneLine);
  std::vector<std::string> paths;
  std::vector<std::string> faults = {"/_/reset", "/_/endless", "/_/loop", "/_/redirect?to=file:///etc/passwd",
                                     "/_/garbage", "/many.html", "/oneline.html"};
  if (withSlowOnes) faults.insert(faults.begin(), {"/_/never", "/_/stall"});
  int n = 0;
  for (const auto& fault : faults) {
    paths.push_back(fault);
    std::string plain = "/plain" + std::to_string(++n) + ".html";
    site.write(plain.substr(1), "<a href=\"" + std::string(n == 1 ? "/_/endless?name=stream.mpg" : "photo.jpg") + "\">\r\n");
    paths.push_back(plain);
  }
  site.write("photo.jpg", std::string(30000, 'p'));
  return paths;
}

TEST(MisbehavingServersTest, TheCrawlGoesOnPastThemAndNothingStoredIsLost) {
  CrawlerFixture f;
  std::vector<std::string> paths = writeSite(f.site, true);
  f.writeSettings("10");
  {
    UrlStore store;
    store.openStore(f.folder.path());
    for (const auto& p : paths) store.insertUrl(fromUtf8(f.server.url(p)), u"0", nullptr, nullptr);
  }
  const std::string before = f.folder.read("keyurl.dat");

  CrawlLimits limits;  // several transfers in flight, as the crawler runs
  limits.maxPageBytes = size_t{8} << 20;  // a page of 8 MiB, a download of 1 MiB
  limits.maxDownloadBytes = int64_t{1} << 20;
  f.run(limits);

  // Every address was crawled in record order, the plain pages after each fault included, and
  // fetched (several transfers in flight, pages fetched ahead).
  const std::vector<std::string> crawled = f.crawlOrder();
  const std::vector<std::string> requests = f.server.requests();
  size_t at = 0;
  for (const auto& p : paths) {
    while (at < crawled.size() && crawled[at] != p) ++at;
    EXPECT_LT(at, crawled.size()) << p << " was not crawled in order";
    EXPECT_NE(std::find(requests.begin(), requests.end(), p), requests.end()) << p << " was not fetched";
  }
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_EQ(f.view.address, u"調査完了です！！");
  // The pages are held to the limit: the page file is at most what the limit lets in, plus CR LF.
  EXPECT_LE(f.folder.read("geturl.txt").size(), (size_t{8} << 20) + 2);

  // Nothing stored was lost: the old records are all there, visited; the 10000th link of the long
  // page was filed and the 10001st was not; the 5 MB line gave its link.
  const std::string after = f.folder.read("keyurl.dat");
  ASSERT_GE(after.size(), before.size());
  for (size_t r = 0; r < before.size(); r += 192) {
    EXPECT_EQ(after.substr(r + 13, 179), before.substr(r + 13, 179));
    EXPECT_EQ(after[r], '1');
  }
  StoreCheck check = checkStore(f.folder.file("keyurl.dat"));
  EXPECT_TRUE(check.whole());
  StoreEntries records = f.storeRecords();
  auto stored = [&](const std::string& path) {
    return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.second == f.server.url(path); });
  };
  EXPECT_TRUE(stored("/kept.html"));
  EXPECT_FALSE(stored("/dropped.html"));
  EXPECT_TRUE(stored("/fromlongline.html"));

  // The endless video was abandoned with nothing left behind; the plain photos were kept.
  bool streamKept = false;
  for (const auto& [name, bytes] : f.downloads()) {
    EXPECT_FALSE(FileDownloads::isPartialDownloadName(name)) << name;
    if (name.find("stream.mpg") != std::string::npos) streamKept = true;
  }
  EXPECT_FALSE(streamKept);
  EXPECT_EQ(f.crawler->state().keptCount, static_cast<long>(f.downloads().size()));
  EXPECT_GE(f.crawler->state().keptCount, 1);
}

// The window answers while the crawl waits on a server that never answers: a click on the stop
// button that comes during the wait is taken in it, while the page is still on its way (the run
// then ends after that page, as after any page), and the next page is never begun.
TEST(MisbehavingServersTest, AClickWhileTheCrawlWaitsOnASilentServerIsTakenInThatWait) {
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    CrawlerFixture f(HttpTimeouts().withConnectMs(2000).withStallMs(1500));
    f.site.write("next.html", "the next page");
    f.writeSettings("0");
    f.reserve(f.server.url("/_/never"));
    {
      UrlStore store;
      store.openStore(f.folder.path());
      store.insertUrl(fromUtf8(f.server.url("/next.html")), u"0", nullptr, nullptr);
    }
    bool takenWhileItWaited = false;
    f.platform.onWait = [&] {
      const CrawlPage* page = f.crawler->pageInHand();
      if (!f.view.stopEnabled || page == nullptr || page->inFlight() == nullptr) return;
      const std::vector<std::string> requests = f.server.requests();
      if (std::find(requests.begin(), requests.end(), "/_/never") == requests.end()) return;
      f.crawler->stopClicked();
      takenWhileItWaited = !f.view.stopEnabled && f.crawler->pageInHand()->inFlight() != nullptr;
    };
    f.run(limits);
    EXPECT_TRUE(takenWhileItWaited);
    EXPECT_EQ(f.view.address, u"end");
    EXPECT_EQ(f.crawlOrder(), std::vector<std::string>{"/_/never"});
    EXPECT_EQ(f.storeRecords(), (StoreEntries{{"0", f.server.url("/next.html")}}));  // still queued
    EXPECT_TRUE(f.platform.messages.empty());
  }
}

TEST(MisbehavingServersTest, TheRealProgramSurvivesThem) {
  TempFolder site;
  TempFolder program;
  TestHttpServer server(site.path(), site.file("requests.log"));
  std::vector<std::string> paths = writeSite(site, false);
  installProgram(program.path(), "Harvalo");
  CrawlerSettings settings = defaultSettings(program.path(), u"01-23-2004");
  writeSettings(program.path(), settings);
  std::string store;
  {
    UrlStore s;
    s.openStore(program.path());
    for (const auto& p : paths) {
      if (p == "/_/endless") continue;  // 32 MiB: the engine test covers the limit with a small one
      s.insertUrl(fromUtf8(server.url(p)), u"0", nullptr, nullptr);
    }
  }
  ProgramRun run = runProgram(program.path(), "Harvalo", 120);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  StoreCheck check = checkStore(program.file("keyurl.dat"));
  EXPECT_TRUE(check.whole());
  EXPECT_EQ(check.queued, 0);
  std::vector<std::string> requests = server.requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "/plain7.html"), requests.end());
}

// A server that sends a byte now and then never lets the stall limit fire; the floor on the speed
// ends the transfer (here 1000 bytes a second over 2 seconds, as the HTTP contract tests it; the
// programs keep it over 60): the crawl leaves the page or the file, keeps nothing of it, and goes
// on to the next page.
struct Trickle {
  const char* name;
  bool image;  // an image link of the reserved page trickles; else the reserved page itself
};

void PrintTo(const Trickle& t, std::ostream* out) { *out << t.name; }

class TrickleTest : public ::testing::TestWithParam<Trickle> {};

TEST_P(TrickleTest, TheCrawlLeavesATricklingTransferAndGoesOn) {
  const Trickle& t = GetParam();
  // A byte every 0.2 s: an hour for the whole body.
  const std::string trickle = "/_/trickle?n=20000&every=0.2&x=a.jpg";
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    CrawlerFixture f(HttpTimeouts().withConnectMs(2000).withStallMs(1500).withLowSpeed(1000, 2));
    f.site.write("first.html", "<a href=\"" + f.server.url(trickle) + "\">\r\n<a href=\"next.html\">\r\n");
    f.site.write("next.html", "the next page");
    f.writeSettings("0");
    f.reserve(f.server.url(t.image ? "/first.html" : trickle));
    if (!t.image) {  // the page after the trickling one comes from the queue
      UrlStore store;
      store.openStore(f.folder.path());
      store.insertUrl(fromUtf8(f.server.url("/next.html")), u"0", nullptr, nullptr);
    }
    f.run(limits);
    EXPECT_TRUE(f.platform.messages.empty());
    EXPECT_EQ(f.view.address, u"調査完了です！！");
    const std::vector<std::string> requests = f.server.requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), trickle), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), "/next.html"), requests.end());
    EXPECT_TRUE(f.downloads().empty());  // an abandoned download leaves nothing
    EXPECT_EQ(f.folder.read("geturl.txt"), "the next page\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Transfers, TrickleTest,
                         ::testing::Values(Trickle{"page", false}, Trickle{"image", true}),
                         [](const ::testing::TestParamInfo<Trickle>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace harvalo
