// Servers that misbehave. On 127.0.0.1: one that resets the connection, an endless body, a redirect
// loop, a redirect to a file: address, garbage instead of HTTP, a page of 10001 links, a 5 MB page
// of one line, an endless video. Scripted, on the platform's clock: one that never answers, one
// that stalls mid-body, bodies that trickle. The crawl goes on with the next page each time,
// nothing stored is lost, the page and download limits hold (set small here, as the test build
// may), and a click that comes while the crawl waits on a silent server is taken in that wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cp932.h"
#include "crawl_files.h"
#include "crawler_fixture.h"
#include "media_body.h"
#include "program_runner.h"
#include "scripted_http_client.h"
#include "scripted_platform.h"
#include "settings_file.h"
#include "store_check.h"
#include "url_store.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

// The misbehaving addresses, each followed by a plain page, and the pages of many links.
std::vector<std::string> writeSite(const TempFolder& site) {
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
  std::vector<std::string> paths = writeSite(f.site);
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

TEST(MisbehavingServersTest, TheRealProgramSurvivesThem) {
  TempFolder site;
  TempFolder program;
  TestHttpServer server(site.path(), site.file("requests.log"));
  std::vector<std::string> paths = writeSite(site);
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

// A crawler on the scripted client and platform, sharing the platform's clock: a silent server, a
// stall or a trickle takes the clock's time and none of the machine's, and the limits of the HTTP
// client end them as they end a real one (the contract tests hold the real clients to them).
struct ScriptedCrawl {
  explicit ScriptedCrawl(const HttpTimeouts& timeouts)
      : http(std::make_shared<ScriptedHttpClient::Script>(), platform, CrawlLimits{}.httpTimeouts(timeouts)) {
    std::filesystem::create_directory(folder.file("downloads"));
    CrawlerSettings settings = defaultSettings(folder.file("downloads"), u"01-23-2004");
    settings.sizeFloorKb = std::u16string(1, u'0');  // (so, not from a literal: a false warning of GCC 12)
    writeSettings(folder.path(), settings);
  }
  void reserve(const std::string& address) { folder.write("yoyaku.txt", address + "\r\n\r\n\r\n"); }
  void queue(const std::string& address) {
    UrlStore store;
    store.openStore(folder.path());
    store.insertUrl(fromUtf8(address), u"0", nullptr, nullptr);
  }
  void run(CrawlLimits limits) {
    crawler = std::make_unique<Crawler>(folder.path(), view, platform, http, limits);
    crawler->run();
  }
  bool asked(const std::string& address) const {
    return std::find(http.requests.begin(), http.requests.end(), address) != http.requests.end();
  }

  TempFolder folder;
  ScriptedPlatform platform;
  ScriptedHttpClient http;
  ScriptedCrawlerView view;
  std::unique_ptr<Crawler> crawler;
};

// A server that never answers, one that stalls mid-body, and one that sends a little now and then
// (never for the stall limit, always below the floor on the speed: here 1000 bytes a second over
// 2 seconds, as the HTTP contract tests it; the programs keep it over 60), as the reserved page or
// as a picture it links: the crawl leaves the page or the file once the limit has passed on the
// clock, keeps nothing of it, and goes on to the next page.
TEST(MisbehavingServersTest, TheCrawlLeavesASilentAStalledAndATricklingTransferAndGoesOn) {
  const std::string s = "http://s.example/";
  struct Case {
    const char* what;
    ScriptedHttpClient::Answer slow;
    bool image;           // the reserved page links the slow answer as a picture; else it is the page
    int64_t limitMs;      // the limit that ends it, on the clock
  };
  ScriptedHttpClient::Answer never{"<a href=\"x.jpg\">"};
  never.stallsAfter = 0;
  ScriptedHttpClient::Answer stall{"<a href=\"x.jpg\">\r\n" + std::string(5000, 'x')};
  stall.stallsAfter = 9;
  ScriptedHttpClient::Answer trickle{std::string(200000, 't')};  // a piece of 700 bytes a second
  trickle.pieceEveryMs = 1000;
  trickle.announcesLength = false;
  const std::vector<Case> cases = {{"never answers", never, false, 1500},    {"stalls", stall, false, 1500},
                                   {"stalls: a picture", stall, true, 1500}, {"trickles", trickle, false, 2000},
                                   {"trickles: a picture", trickle, true, 2000}};
  for (const Case& c : cases) {
    for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(limits.transfers) + " in flight");
      ScriptedCrawl f(HttpTimeouts().withConnectMs(2000).withStallMs(1500).withLowSpeed(1000, 2));
      const std::string slow = s + (c.image ? "slow.jpg" : "slow.html");
      f.http.answers[slow] = c.slow;
      f.http.answers[s + "first.html"] = {"<a href=\"" + slow + "\">\r\n<a href=\"next.html\">\r\n"};
      f.http.answers[s + "next.html"] = {"the next page"};
      f.reserve(c.image ? s + "first.html" : slow);
      if (!c.image) f.queue(s + "next.html");  // the page after the slow one comes from the queue
      f.run(limits);
      EXPECT_TRUE(f.platform.messages.empty());
      EXPECT_EQ(f.view.address, u"調査完了です！！");
      EXPECT_TRUE(f.asked(slow));
      EXPECT_TRUE(f.asked(s + "next.html"));
      EXPECT_FALSE(f.asked(s + "x.jpg"));  // nothing of a page cut short is read
      EXPECT_TRUE(testing::readCrawlFiles(f.folder).downloads.empty());  // an abandoned download leaves nothing
      EXPECT_EQ(f.folder.read("geturl.txt"), "the next page\r\n");
      EXPECT_GE(f.platform.nowMs, c.limitMs);  // waited out on the clock
    }
  }
}

// The window answers while the crawl waits on a server that never answers: a click on the stop
// button that comes during the wait is taken in it, while the page is still on its way (the run
// then ends after that page, as after any page), and the next page is never begun. (That a window
// event ends a wait blocked on a real network's sockets is the platforms' wait contract.)
TEST(MisbehavingServersTest, AClickWhileTheCrawlWaitsOnASilentServerIsTakenInThatWait) {
  const std::string s = "http://s.example/";
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    ScriptedCrawl f(HttpTimeouts().withConnectMs(2000).withStallMs(1500));
    f.http.answers[s + "never.html"] = {"", 0, 0, false};
    f.http.answers[s + "never.html"].stallsAfter = 0;
    f.http.answers[s + "next.html"] = {"the next page"};
    f.reserve(s + "never.html");
    f.queue(s + "next.html");
    bool takenWhileItWaited = false;
    f.platform.onWait = [&] {
      const CrawlPage* page = f.crawler->pageInHand();
      if (!f.view.stopEnabled || page == nullptr || page->inFlight() == nullptr || !f.asked(s + "never.html")) return;
      f.crawler->stopClicked();
      takenWhileItWaited = !f.view.stopEnabled && f.crawler->pageInHand()->inFlight() != nullptr;
    };
    f.run(limits);
    EXPECT_TRUE(takenWhileItWaited);
    EXPECT_EQ(f.view.address, u"end");
    const std::vector<std::u16string>& shown = f.view.addressHistory;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), fromUtf8(s + "next.html")), 0);  // fetched ahead at most
    EXPECT_EQ(testing::storeEntriesOf(testing::readCrawlFiles(f.folder).store),
              (StoreEntries{{"0", s + "next.html"}}));  // still queued
    EXPECT_TRUE(f.platform.messages.empty());
  }
}

// A download the crawl has waited for 2 s at its turn shows how it comes, on the desktop's taskbar (the
// platform's progress) and in the address box's tip, until it arrives: a share of its announced
// length, or at work with no telling how far where the server announced none. A download that
// arrives sooner shows nothing.
TEST(MisbehavingServersTest, ALongDownloadShowsHowItComesAndAShortOneNothing) {
  const std::string s = "http://s.example/";
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    ScriptedCrawl f(HttpTimeouts().withConnectMs(2000).withStallMs(5000).withLowSpeed(100, 60));
    ScriptedHttpClient::Answer announced{testing::mediaBody(u".jpg", 7000, 'a')};  // 10 pieces, one each 500 ms
    announced.pieceEveryMs = 500;
    ScriptedHttpClient::Answer unannounced{testing::mediaBody(u".mpg", 7000, 'u')};  // one each 1000 ms
    unannounced.pieceEveryMs = 1000;
    unannounced.announcesLength = false;
    f.http.answers[s + "short.jpg"] = {testing::mediaBody(u".jpg", 3000, 's')};
    f.http.answers[s + "long.jpg"] = announced;
    f.http.answers[s + "unknown.mpg"] = unannounced;
    f.http.answers[s + "first.html"] = {"<a href=\"short.jpg\">\r\n<a href=\"long.jpg\">\r\n<a href=\"unknown.mpg\">\r\n"};
    f.reserve(s + "first.html");
    f.run(limits);
    EXPECT_EQ(testing::readCrawlFiles(f.folder).downloads.size(), 3u);
    // Two showings, each ended: the long picture's shares, then the video's state.
    using State = TaskProgress::State;
    std::vector<std::vector<ScriptedPlatform::ShownProgress>> showings(1);
    for (const ScriptedPlatform::ShownProgress& shown : f.platform.progressShown) {
      if (shown.progress.state == State::kNone) {
        showings.emplace_back();
      } else {
        showings.back().push_back(shown);
      }
    }
    ASSERT_EQ(showings.size(), 3u);
    EXPECT_TRUE(showings.back().empty());  // nothing shown after the last end
    const auto askedAt = [&](const std::string& address) {
      const auto at = std::find(f.http.requests.begin(), f.http.requests.end(), address);
      return f.http.requestedAtMs.at(static_cast<size_t>(at - f.http.requests.begin()));
    };
    // Each shows 2 s after its turn: the long picture's at once (it was asked for at the page's turn),
    // the video's 2 s after the picture came (one at a time, it is asked for only then).
    ASSERT_FALSE(showings[0].empty());
    EXPECT_EQ(showings[0].front().atMs, askedAt(s + "long.jpg") + 2000);
    double before = -1;
    for (const auto& shown : showings[0]) {
      EXPECT_EQ(shown.progress.state, State::kPart);
      EXPECT_GT(shown.progress.part, before);  // a new share each time, never back
      EXPECT_LE(shown.progress.part, 1.0);
      before = shown.progress.part;
    }
    ASSERT_FALSE(showings[1].empty());
    EXPECT_EQ(showings[1].size(), 1u);  // under 1 MB, no new word while it comes
    EXPECT_EQ(showings[1].front().progress.state, State::kIndeterminate);
    EXPECT_EQ(showings[1].front().atMs, f.platform.progressShown[showings[0].size()].atMs + 2000);
    // The tip says how far, and which file; it goes with the progress.
    const std::vector<std::u16string>& tips = f.view.tipHistory;
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.front().rfind(u"ダウンロード中：", 0), 0u);
    EXPECT_NE(tips.front().find(u"%（"), std::u16string::npos);
    EXPECT_NE(tips.front().find(u"\nhttp://s.example/long.jpg"), std::u16string::npos);
    EXPECT_EQ(std::count(tips.begin(), tips.end(), u"ダウンロード中：0.0 MB（全体の大きさは不明）\nhttp://s.example/unknown.mpg"), 1);
    EXPECT_EQ(tips.back(), u"");
    for (const std::u16string& tip : tips) EXPECT_EQ(tip.find(u"short.jpg"), std::u16string::npos);
  }
}

// From the click until the window closes the button says that the crawl is stopping, and while
// the page in hand's downloads finish, the address box says so and how many are still to come.
// The run ends as it would without the words: "end"; or, where nothing is left and several are in
// flight, the queue's end (the last page's downloads are waited for once the queue looks empty).
TEST(MisbehavingServersTest, AStopSaysWhatItWaitsFor) {
  const std::string s = "http://s.example/";
  for (const bool pageLeft : {true, false})
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(std::to_string(limits.transfers) + (pageLeft ? ", a page left" : ", nothing left"));
    const std::u16string lastWord = pageLeft || limits.transfers == 1 ? u"end" : u"調査完了です！！";
    ScriptedCrawl f(HttpTimeouts().withConnectMs(2000).withStallMs(5000).withLowSpeed(100, 60));
    std::string page;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      ScriptedHttpClient::Answer slow{testing::mediaBody(u".jpg", 3500, name[0])};  // 5 pieces, one each 300 ms
      slow.pieceEveryMs = 300;
      f.http.answers[s + name] = slow;
      page += "<a href=\"" + std::string(name) + "\">\r\n";
    }
    f.http.answers[s + "first.html"] = {page + (pageLeft ? "<a href=\"next.html\">\r\n" : "")};
    f.http.answers[s + "next.html"] = {"the next page"};
    f.reserve(s + "first.html");
    f.platform.onWait = [&] {
      if (f.view.stopEnabled && f.asked(s + "a.jpg")) f.crawler->stopClicked();
    };
    f.run(limits);
    EXPECT_FALSE(f.view.stopEnabled);
    EXPECT_EQ(testing::readCrawlFiles(f.folder).downloads.size(), 3u);  // the page's downloads finished
    std::vector<std::u16string> said;
    for (const std::u16string& shown : f.view.addressHistory) {
      if (shown.rfind(u"仕上げ中", 0) == 0 || shown == lastWord) said.push_back(shown);
    }
    // One at a time each download is waited for in turn; several in flight, the two after the first
    // have come meanwhile.
    EXPECT_EQ(said, limits.transfers == 1
                        ? (std::vector<std::u16string>{u"仕上げ中 あと3件", u"仕上げ中 あと2件", u"仕上げ中 あと1件", lastWord})
                        : (std::vector<std::u16string>{u"仕上げ中 あと3件", lastWord}));
    EXPECT_EQ(f.view.address, lastWord);
    EXPECT_TRUE(f.platform.messages.empty());
  }
}

// A stop does not wait for a streamed video of the page in hand, which may run for long: the
// stream is given up, nothing of it stays in the download folder, and the page's other downloads
// are finished as always. A long stream shows its parts done of its parts meanwhile.
TEST(MisbehavingServersTest, AStopGivesUpAStreamStillOnItsWay) {
  const std::string s = "http://s.example/";
  for (const bool stop : {false, true})
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(std::to_string(limits.transfers) + (stop ? ", stopped" : ""));
    ScriptedCrawl f(HttpTimeouts().withConnectMs(2000).withStallMs(5000).withLowSpeed(100, 60));
    CrawlerSettings settings = defaultSettings(f.folder.file("downloads"), u"01-23-2004");
    settings.sizeFloorKb = std::u16string(1, u'0');
    settings.reserved = u"kinds=today";
    writeSettings(f.folder.path(), settings);
    std::string playlist = "#EXTM3U\n";
    for (int i = 0; i < 10; ++i) {
      playlist += "#EXTINF:2,\nseg" + std::to_string(i) + ".ts\n";
      std::string packets;  // MPEG-TS: a sync byte every 188 bytes
      for (int k = 0; k < 8; ++k) packets += "\x47" + std::string(187, char('a' + i));
      ScriptedHttpClient::Answer segment{packets};  // 3 pieces, one each 400 ms
      segment.pieceEveryMs = 400;
      f.http.answers[s + "seg" + std::to_string(i) + ".ts"] = segment;
    }
    f.http.answers[s + "v.m3u8"] = {playlist + "#EXT-X-ENDLIST\n"};
    f.http.answers[s + "robots.txt"] = {"", 0, 0, true, 404};  // (today's web asks for it first)
    f.http.answers[s + "pic.jpg"] = {testing::mediaBody(u".jpg", 3000, 'p')};
    f.http.answers[s + "first.html"] = {"<a href=\"pic.jpg\">\r\n<video src=\"v.m3u8\"></video>\r\n"};
    f.reserve(s + "first.html");
    if (stop) {
      f.platform.onWait = [&] {
        if (f.view.stopEnabled && f.asked(s + "seg1.ts")) f.crawler->stopClicked();
      };
    }
    f.run(limits);
    const auto kept = testing::readCrawlFiles(f.folder).downloads;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : kept) names.push_back(name.substr(name.rfind('-') + 1));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, stop ? std::vector<std::string>{"pic.jpg"} : (std::vector<std::string>{"pic.jpg", "v.ts"}));
    // (Several in flight, the stop comes as the queue ends: its last word, as for any last page.)
    EXPECT_EQ(f.view.address, stop && limits.transfers == 1 ? u"end" : u"調査完了です！！");
    EXPECT_TRUE(f.platform.messages.empty());
    for (const auto& m : f.platform.messages) ADD_FAILURE() << toUtf8(m.text);
    if (!stop) {
      // Its parts done of its parts, rising, shown once it was waited for 2 s.
      double before = -1;
      int shown = 0;
      for (const auto& p : f.platform.progressShown) {
        if (p.progress.state != TaskProgress::State::kPart) continue;
        EXPECT_GT(p.progress.part, before);
        before = p.progress.part;
        ++shown;
      }
      EXPECT_GE(shown, limits.transfers == 1 ? 5 : 1);  // one at a time its parts come one by one
    }
  }
}

}  // namespace
}  // namespace harvalo
