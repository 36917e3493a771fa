// Servers on 127.0.0.1 that misbehave: one that never answers, one that stalls mid-body, one that
// resets the connection, an endless body, a redirect loop, a redirect to a file: address, garbage
// instead of HTTP, a page of 10001 links, a 5 MB page of one line, and an endless video. The crawl
// goes on with the next page each time, the window keeps answering, nothing stored is lost, and
// the page and download limits hold (set small here, as the test build may).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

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

TEST(MisbehavingServersTest, TheCrawlGoesOnAndTheWindowKeepsAnswering) {
  CrawlerFixture f;
  std::vector<std::string> paths = writeSite(f.site, true);
  f.writeSettings("10");
  {
    UrlStore store;
    store.openStore(f.folder.path());
    for (const auto& p : paths) store.insertUrl(fromUtf8(f.server.url(p)), u"0", nullptr, nullptr);
  }
  const std::string before = f.folder.read("keyurl.dat");

  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  double longestGap = 0;
  f.platform.onEveryYield = [&] {
    Clock::time_point now = Clock::now();
    longestGap = std::max(longestGap, std::chrono::duration<double>(now - last).count());
    last = now;
  };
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
  EXPECT_LT(longestGap, 0.5) << "the window waited too long for its events";
  std::printf("longest wait of the window for its events: %.0f ms\n", longestGap * 1000);
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_EQ(f.view.address, u"調査完了です！！");
  // The endless page is held to the limit: its page file is what the limit let in, plus CR LF.
  EXPECT_LE(f.crawler->state().pageText.size(), size_t{8} << 20);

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

// A server that sends a byte a second never lets the 30-second stall limit fire; the floor on the
// speed (1000 bytes a second, over 60 seconds in a row) ends the transfer. The real program, with
// its own limits: the crawl leaves the page or the file within 70 seconds and goes on.
struct Trickle {
  const char* name;
  bool image;  // an image link of the reserved page trickles; else the reserved page itself
};

void PrintTo(const Trickle& t, std::ostream* out) { *out << t.name; }

class TrickleTest : public ::testing::TestWithParam<Trickle> {};

TEST_P(TrickleTest, TheCrawlLeavesATricklingTransferWithinAMinuteAndGoesOn) {
  const Trickle& t = GetParam();
  TempFolder site, program, downloads;
  TestHttpServer server(site.path(), site.file("requests.log"));
  const std::string trickle = "/_/trickle?n=20000&every=1&x=a.jpg";
  site.write("first.html", "<a href=\"" + server.url(trickle) + "\">\r\n<a href=\"next.html\">\r\n");
  site.write("next.html", "the next page");
  installCrawler(program.path(), downloads.path(), u"0", server.url(t.image ? "/first.html" : trickle));
  if (!t.image) {  // the page after the trickling one comes from the queue
    UrlStore store;
    store.openStore(program.path());
    store.insertUrl(fromUtf8(server.url("/next.html")), u"0", nullptr, nullptr);
  }

  // The run can end only once the trickling transfer is left (at a byte a second it would take
  // hours); the page after it may be fetched before, while the transfer is still in flight.
  using Clock = std::chrono::steady_clock;
  const int pid = startProgramProcess(program.path(), "Harvalo");
  Clock::time_point trickleStart{};
  for (Clock::time_point start = Clock::now(); Clock::now() - start < std::chrono::seconds(30);) {
    std::vector<std::string> requests = server.requests();
    if (std::find(requests.begin(), requests.end(), trickle) != requests.end()) {
      trickleStart = Clock::now();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ProgramRun run = waitForProgram(pid, 150);
  ASSERT_NE(trickleStart, Clock::time_point{}) << t.name;
  ASSERT_TRUE(run.ended) << t.name << ": the crawl never left the trickling transfer";
  const double seconds = std::chrono::duration<double>(Clock::now() - trickleStart).count();
  // 60 seconds below the floor, then the rest of the crawl and the end shown for two seconds.
  EXPECT_LE(seconds, 90.0) << t.name;
  std::printf("%s: the run ended %.1f s after the trickle began\n", t.name, seconds);
  std::vector<std::string> requests = server.requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "/next.html"), requests.end());
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));  // an abandoned download leaves nothing
  EXPECT_EQ(program.read("geturl.txt"), "the next page\r\n");
}

INSTANTIATE_TEST_SUITE_P(Transfers, TrickleTest,
                         ::testing::Values(Trickle{"page", false}, Trickle{"image", true}),
                         [](const ::testing::TestParamInfo<Trickle>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace harvalo
