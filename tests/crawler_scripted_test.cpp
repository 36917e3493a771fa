// The crawler's engine with every outside service scripted (window, platform, HTTP): a crawl from a
// reserved page through the queue, with downloads kept, deleted below the floor and failed, the
// stop button, and the same crawls with several transfers in flight answered in scrambled order,
// which must leave exactly what one transfer at a time leaves, a failure that ends the run
// included. Nothing here needs a network, a display, Qt or libcurl.
#include "crawler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#ifdef __linux__
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "compressed_body.h"
#include "scripted_crawler_view.h"
#include "scripted_http_client.h"
#include "scripted_platform.h"
#include "crawl_files.h"
#include "cp932.h"
#include "crawler_texts.h"
#include "media_body.h"
#include "settings_file.h"
#include "store_fixtures.h"
#include "temp_folder.h"

namespace harvalo {
namespace {

using testing::StoreEntries;
using testing::TempFolder;
using Answers = std::map<std::string, ScriptedHttpClient::Answer>;

// Everything a crawl leaves behind and showed.
struct Outcome : testing::CrawlFiles {
  int status = 0;
  std::vector<std::u16string> counts;                           // the kept counts shown, in order
  std::vector<std::u16string> messages;
  std::vector<std::string> requests;  // sorted: the order on the wire is free
  std::u16string lastWord;
  size_t mostInFlight = 0;
  size_t compressedAsks = 0;  // requests that accepted compressed answers
  std::vector<std::pair<std::string, int64_t>> timedRequests;  // in the order started, with the platform's clock then
};

// A crawl of `answers` from `reserved` in a fresh program folder, each answer's first byte after
// a random wait when `seed` is not 0.
using Script = std::function<void(Crawler&, ScriptedHttpClient&, ScriptedPlatform&, testing::ScriptedCrawlerView&)>;

// `scriptFor` makes a script for the crawl's program folder.
// `line7` is settings line 7 ("kinds=today" chooses today's web).
Outcome crawl(Answers answers, const std::string& reserved, CrawlLimits limits, unsigned seed = 0,
              const Script& script = {}, const std::function<Script(const std::string&)>& scriptFor = {},
              const std::u16string& line7 = u"") {
  TempFolder folder;
  std::filesystem::create_directory(folder.file("downloads"));
  CrawlerSettings settings = defaultSettings(folder.file("downloads"), u"01-23-2004");
  settings.sizeFloorKb = std::u16string(1, u'1');  // 1 kB
  settings.reserved = line7;
  writeSettings(folder.path(), settings);
  folder.write("yoyaku.txt", reserved + "\r\n\r\n\r\n");
  ScriptedPlatform platform;
  ScriptedHttpClient http(platform);  // on the platform's clock
  if (seed != 0) {
    std::mt19937 random(seed);
    for (auto& [address, answer] : answers) answer.waitSteps = static_cast<int>(random() % 12);
  }
  http.answers = answers;
  testing::ScriptedCrawlerView view;
  Crawler crawler(folder.path(), view, platform, http, limits);
  if (script) script(crawler, http, platform, view);
  if (scriptFor) scriptFor(folder.path())(crawler, http, platform, view);
  Outcome o;
  o.status = crawler.run();
  static_cast<testing::CrawlFiles&>(o) = testing::readCrawlFiles(folder);
  o.counts = view.counterHistory;
  // A message names its place: the program folder, which is another for each crawl, reads the same.
  for (const auto& m : platform.messages) {
    std::u16string text = m.text;
    const std::u16string program = fromUtf8(folder.path());
    for (size_t at; (at = text.find(program)) != std::u16string::npos;) text.replace(at, program.size(), u"<program>");
    o.messages.push_back(text);
  }
  o.requests = http.requests;
  std::sort(o.requests.begin(), o.requests.end());
  o.lastWord = view.address;
  o.mostInFlight = http.mostInFlight;
  for (size_t i = 0; i < http.requests.size(); ++i) o.timedRequests.emplace_back(http.requests[i], http.requestedAtMs[i]);
  o.compressedAsks = static_cast<size_t>(std::count_if(http.asks.begin(), http.asks.end(), [](const HttpAsk& a) { return a.compressed; }));
  return o;
}

// Every file and everything shown is the same. The requests are too, unless what the files say at
// a point of the sequence (a skipped failure) parted from what the crawl decided ahead: the crawl
// then decides again from the files, and may have fetched pages and files that the crawl of one
// at a time never asked for (`atLeastTheRequests`).
void expectSame(const Outcome& one, const Outcome& several, const std::string& what, bool atLeastTheRequests = false) {
  EXPECT_EQ(several.status, one.status) << what;
  EXPECT_EQ(several.store, one.store) << what;
  EXPECT_EQ(several.pageFile, one.pageFile) << what;
  EXPECT_EQ(several.reservations, one.reservations) << what;
  EXPECT_EQ(several.downloads, one.downloads) << what;
  EXPECT_EQ(several.counts, one.counts) << what;
  EXPECT_EQ(several.messages, one.messages) << what;
  EXPECT_EQ(several.lastWord, one.lastWord) << what;
  if (!atLeastTheRequests) {
    EXPECT_EQ(several.requests, one.requests) << what;
    return;
  }
  for (const std::string& request : one.requests) {
    EXPECT_NE(std::find(several.requests.begin(), several.requests.end(), request), several.requests.end())
        << what << ": " << request;
  }
}

Answers smallSite() {
  Answers a;
  a["http://s.example/index.html"] = {"<a href=\"a.html\"><a href=\"big.jpg\"><a href=\"small.png\"><a href=\"cut.mpg\">\r\n"
                                      "<a href=b.html><a href=\"a.html\">\r\n"};
  a["http://s.example/a.html"] = {"<a href=\"/sub/c.htm?x=1\"><a href=\"big.jpg\">\r\n"};
  a["http://s.example/.html"] = {"unquoted b.html lost its first character"};
  // The last queued record: its page's insertion sets a queue cursor of 0, which names late.png.
  a["http://s.example/sub/c.htm"] = {"<a href=\"clip.avi\"><a href=\"d.html\"><a href=\"late.png\">\r\n"};
  a["http://s.example/sub/d.html"] = {"the end"};
  a["http://s.example/sub/late.png"] = {std::string(2000, 'l')};
  a["http://s.example/big.jpg"] = {std::string(3000, 'j')};
  a["http://s.example/small.png"] = {std::string(999, 's')};
  a["http://s.example/cut.mpg"] = {std::string(5000, 'c'), kTransferFailure + 18};
  a["http://s.example/sub/clip.avi"] = {std::string(4000, 'v')};
  return a;
}

class CrawlerScriptedTest : public ::testing::TestWithParam<bool> {  // several transfers in flight?
 protected:
  CrawlLimits limits() const { return GetParam() ? CrawlLimits{} : CrawlLimits::oneAtATime(); }
};

TEST_P(CrawlerScriptedTest, ACrawlThroughTheQueue) {
  Outcome o = crawl(smallSite(), "http://s.example/index.html", limits());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.requests, (std::vector<std::string>{"http://s.example/.html", "http://s.example/a.html",
                                                  "http://s.example/big.jpg", "http://s.example/cut.mpg",
                                                  "http://s.example/index.html", "http://s.example/small.png",
                                                  "http://s.example/sub/c.htm", "http://s.example/sub/clip.avi",
                                                  "http://s.example/sub/d.html", "http://s.example/sub/late.png"}));
  EXPECT_EQ(testing::storeEntriesOf(o.store), (StoreEntries{{"1", "http://s.example/a.html"},
                                              {"1", "http://s.example/.html"},
                                              {"1", "http://s.example/sub/c.htm"},
                                              {"1", "http://s.example/sub/d.html"}}));
  // big.jpg is among the recent images on a.html; small.png is under the floor; cut.mpg failed;
  // clip.avi is routed after the last record was taken, with the cursor at 0; d.html, appended
  // next, sets the cursor to 4, which names late.png.
  ASSERT_EQ(o.downloads.size(), 3u);
  EXPECT_EQ(o.downloads[0].first, "23-2004-0000-1-s.a-clip.avi");
  EXPECT_EQ(o.downloads[1].first, "23-2004-000000-s.a-big.jpg");
  EXPECT_EQ(o.downloads[2].first, "23-2004-000003-s.a-late.png");
  EXPECT_EQ(o.counts, (std::vector<std::u16string>{u"0", u"   1", u"   1", u"   2", u"   3"}));
  EXPECT_EQ(o.pageFile, "the end\r\n");
  EXPECT_EQ(o.lastWord, u"調査完了です！！");
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.mostInFlight > 1, GetParam());
}

TEST_P(CrawlerScriptedTest, TheStopButtonEndsTheRunAfterThePageInHandAndItsDownloads) {
  Outcome o = crawl(smallSite(), "http://s.example/index.html", limits(), 0,
                    [](Crawler& crawler, ScriptedHttpClient& http, ScriptedPlatform& platform,
                       testing::ScriptedCrawlerView& view) {
                      // Stopped while big.jpg arrives.
                      http.pieceSize = 100;
                      platform.onEveryYield = [&] {
                        if (http.requests.size() >= 2 && view.stopEnabled) crawler.stopClicked();
                      };
                    });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.lastWord, u"end");
  // Every download of the reserved page was finished; no page was crawled after it, and the pages
  // fetched ahead, if any, were dropped with their records still queued.
  for (const char* address : {"http://s.example/index.html", "http://s.example/big.jpg", "http://s.example/small.png",
                              "http://s.example/cut.mpg"}) {
    EXPECT_EQ(std::count(o.requests.begin(), o.requests.end(), address), 1) << address;
  }
  EXPECT_EQ(o.requests.size() > 4, GetParam());
  EXPECT_EQ(o.downloads.size(), 1u);
  EXPECT_EQ(testing::storeEntriesOf(o.store), (StoreEntries{{"0", "http://s.example/a.html"}, {"0", "http://s.example/.html"}}));
  EXPECT_EQ(o.pageFile.substr(0, 16), "<a href=\"a.html\"");
}

INSTANTIATE_TEST_SUITE_P(Transfers, CrawlerScriptedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Several" : "OneAtATime");
                         });

// --- The sites the differential crawls compare, in one table ---
enum class Site {
  // 40 pages on two servers that link one another, images and videos shared between pages (the
  // recent-link windows), files of one name in three folders of one page (the second kept under a
  // numbered name, the third the same bytes as the first), files below the floor, a failing
  // download, an error answer, an empty body, and a slow page. From p0.html.
  kLarger,
  // The same, with a video on p4.html too large for a file the process may write.
  kLargerWithAFileTooLarge,
  // index.html links images and pages; p3.html five images and p4.html.
  kLinkedPages,
  // The same showing pictures (today's web): a <picture>, srcset, a video, one picture of another
  // page's link; no robots.txt.
  kLinkedPagesShowingPictures,
  // Three servers of today's web: s with rules and a crawl delay of 2, t with no robots.txt, u whose
  // robots.txt fails (nothing allowed there); slow-down answers; twice.jpg always slows down.
  kThreeServersWithManners,
  // A page of two pictures and a next page on a server without rules.
  kTwoPicturesAndANextPage,
};

// `n` bytes of one value.
std::string bytes(int n, char value) { return std::string(static_cast<size_t>(n), value); }

Answers siteOf(Site which) {
  Answers a;
  switch (which) {
    case Site::kLarger:
    case Site::kLargerWithAFileTooLarge:
      for (int p = 0; p < 40; ++p) {
        const std::string server = p % 2 ? "http://t.example:8080" : "http://s.example";
        std::string page;
        for (int to : {(p + 1) % 40, (p * 3 + 2) % 40, (p * 7 + 5) % 40, (p + 13) % 40}) {
          page += "<a href=\"" + std::string(to % 2 ? "http://t.example:8080" : "http://s.example") + "/p" +
                  std::to_string(to) + ".html\">\r\n";
        }
        page += "<a href=\"img/a" + std::to_string(p % 6) + ".jpg\"><a href=\"img/b" + std::to_string(p % 4) + ".png\">\r\n";
        page += "<a href=\"one/same.jpg\"><a href=\"two/same.jpg\"><a href=\"clip" + std::to_string(p % 3) + ".mpg\">\r\n";
        if (p % 5 == 0) {
          page += "<a href=\"broken.avi\"><a href=\"empty.jpg\"><a href=\"tiny.png\"><a href=\"gone.jpg\">\r\n";
          page += "<a href=\"three/same.jpg\">\r\n";
        }
        a[server + "/p" + std::to_string(p) + ".html"] = {page, 0, p == 9 ? 40 : 0};
        for (int i = 0; i < 6; ++i) a[server + "/img/a" + std::to_string(i) + ".jpg"] = {bytes(1500 + 97 * i + p % 2, 'a')};
        for (int i = 0; i < 4; ++i) a[server + "/img/b" + std::to_string(i) + ".png"] = {bytes(2500 + 13 * i, 'b')};
        a[server + "/one/same.jpg"] = {bytes(1200 + p, '1')};
        a[server + "/two/same.jpg"] = {bytes(1300 + p, '2')};
        for (int i = 0; i < 3; ++i) a[server + "/clip" + std::to_string(i) + ".mpg"] = {bytes(8000 + i, 'v')};
        a[server + "/broken.avi"] = {std::string(3000, 'x'), kTransferFailure + 56};
        a[server + "/empty.jpg"] = {""};
        a[server + "/tiny.png"] = {std::string(900, 't')};
        a[server + "/gone.jpg"] = {std::string(5000, 'e'), 0, 0, true, 404};
        a[server + "/three/same.jpg"] = a[server + "/one/same.jpg"];
      }
      if (which == Site::kLargerWithAFileTooLarge) {
        a["http://s.example/p4.html"].body += "<a href=\"huge.mpg\"><a href=\"p33.html\"><a href=\"after.html\">\r\n";
        a["http://s.example/huge.mpg"] = {std::string(200'000, 'h')};
      }
      break;
    case Site::kLinkedPages:
    case Site::kLinkedPagesShowingPictures: {
      const std::string s = "http://s.example/";
      a[s + "index.html"] = {"<a href=\"m1.jpg\"><a href=\"p1.html\"><a href=\"p2.html\"><a href=\"m2.jpg\">\r\n"
                             "<a href=\"p3.html\"><a href=\"m3.jpg\">\r\n"};
      a[s + "p1.html"] = {"<a href=\"q1.jpg\"><a href=\"q1.html\">\r\n", 0, 3};
      a[s + "p2.html"] = {"<a href=\"q2.jpg\"><a href=\"q2.html\">\r\n"};
      a[s + "p3.html"] = {"<a href=\"p4.html\"><a href=\"x1.jpg\"><a href=\"x2.jpg\"><a href=\"x3.jpg\">\r\n"
                          "<a href=\"x4.jpg\"><a href=\"x5.jpg\">\r\n"};
      a[s + "p4.html"] = {"<a href=\"z.jpg\">\r\n"};
      for (const char* name : {"m1", "m2", "m3", "q1", "q2", "x1", "x2", "x3", "x4", "x5", "z"}) {
        a[s + name + ".jpg"] = {std::string(static_cast<size_t>(2000 + name[1]), name[0])};
      }
      if (which == Site::kLinkedPages) break;
      a[s + "index.html"].body += "</a><img src=\"e1.jpg\"><img src=\"m1.jpg\">\r\n";  // no thumbnail of m3.jpg
      a[s + "p1.html"].body += "<img src=\"e2.jpg\">\r\n";
      a[s + "p2.html"].body += "<picture><source srcset=\"e3.webp\"><img src=\"e3.gif\"></picture>\r\n";
      a[s + "p3.html"].body += "</a><a href=\"q1.jpg\">q1</a><img src=\"e2.jpg\"><img srcset=\"e3.webp 2x\"><video src=\"e4.mp4\">\r\n";
      for (auto& [address, answer] : a) {
        if (address.size() > 4 && address.substr(address.size() - 4) == ".jpg") {
          answer.body = testing::mediaBody(u".jpg", answer.body.size(), answer.body[0]);
        }
      }
      a[s + "e1.jpg"] = {testing::mediaBody(u".jpg", 3000, '1')};
      a[s + "e2.jpg"] = {testing::mediaBody(u".jpg", 3000, '2')};
      a[s + "e3.webp"] = {testing::mediaBody(u".webp", 3000, '3')};
      a[s + "e4.mp4"] = {testing::mediaBody(u".mp4", 3000, '4')};
      a[s + "robots.txt"] = {"", 0, 0, true, 404};  // no rules
      break;
    }
    case Site::kThreeServersWithManners: {
      const std::string s = "http://s.example/", t = "http://t.example/", u = "http://u.example/";
      a[s + "robots.txt"] = {"User-agent: *\nDisallow: /private/\nCrawl-delay: 2\n"};
      a[t + "robots.txt"] = {"not here", 0, 0, true, 404};
      a[u + "robots.txt"] = {"down", 0, 0, true, 500};  // nothing allowed there in this run
      a[s + "index.html"] = {"<a href=\"p1.html\"><a href=\"private/p.html\"><a href=\"" + t + "index.html\">\r\n"
                             "<a href=\"" + u + "index.html\"><img src=\"m1.jpg\"><img src=\"private/m.jpg\">\r\n"
                             "<img src=\"busy.jpg\"><img src=\"twice.jpg\"><img src=\"" + u + "u.jpg\">\r\n"};
      a[s + "p1.html"] = {"<img src=\"q1.jpg\"><a href=\"" + t + "page.html\">\r\n"};
      a[s + "private/p.html"] = {"<img src=\"/x.jpg\">\r\n"};
      a[t + "index.html"] = {"<img src=\"t1.jpg\"><img src=\"t2.jpg\"><a href=\"page.html\">\r\n"};
      a[t + "page.html"] = {"<img src=\"t3.jpg\">\r\n"};
      a[u + "index.html"] = {"<img src=\"u2.jpg\">\r\n"};
      for (const std::string& media : {s + "m1.jpg", s + "private/m.jpg", s + "busy.jpg", s + "q1.jpg", s + "x.jpg",
                                       t + "t1.jpg", t + "t2.jpg", t + "t3.jpg", u + "u.jpg", u + "u2.jpg"}) {
        a[media] = {testing::mediaBody(u".jpg", 3000, static_cast<char>('a' + a.size()))};  // each its own bytes
      }
      a[s + "twice.jpg"] = {"slow down", 0, 0, true, 503, "1"};  // every time: a failed download
      break;
    }
    case Site::kTwoPicturesAndANextPage: {
      const std::string s = "http://s.example/";
      a[s + "robots.txt"] = {"", 0, 0, true, 404};
      a[s + "index.html"] = {"<img src=\"later.jpg\"><img src=\"now.jpg\"><a href=\"next.html\">\r\n"};
      a[s + "later.jpg"] = {testing::mediaBody(u".jpg", 3000, 'l')};
      a[s + "now.jpg"] = {testing::mediaBody(u".jpg", 3000, 'n')};
      a[s + "next.html"] = {"the next page"};
      break;
    }
  }
  return a;
}

TEST(CrawlerDifferentialTest, SeveralTransfersLeaveWhatOneAtATimeLeaves) {
  const Answers site = siteOf(Site::kLarger);
  const Outcome one = crawl(site, "http://s.example/p0.html", CrawlLimits::oneAtATime());
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(one.lastWord, u"調査完了です！！");
  ASSERT_GT(one.downloads.size(), 10u);
  ASSERT_GT(one.store.size(), 30u * 192);
  EXPECT_EQ(one.mostInFlight, 1u);
  auto kept = [&one](const std::string& tail) {
    return std::count_if(one.downloads.begin(), one.downloads.end(),
                         [&](const auto& f) { return f.first.size() > tail.size() && f.first.substr(f.first.size() - tail.size()) == tail; });
  };
  ASSERT_GT(kept("-same-2.jpg"), 0);
  ASSERT_EQ(kept("-same-3.jpg") + kept("-gone.jpg"), 0);
  for (unsigned seed : {0u, 1u, 2u, 3u, 4u}) {
    const Outcome several = crawl(site, "http://s.example/p0.html", CrawlLimits{}, seed);
    expectSame(one, several, "seed " + std::to_string(seed));
    EXPECT_GT(several.mostInFlight, 1u);
    EXPECT_LE(several.mostInFlight, 8u);
  }
}

#ifdef __linux__
// A file too large for the process's limit on a file's size is that file's failure alone: it is
// given up, nothing of it stays behind, and the crawl goes on through the pages after it, however
// many transfers are in flight (it once ended the run as a full disk, and the page came back at
// every start).
TEST(CrawlerDifferentialTest, AFileTooLargeForTheProcessIsGivenUpAndTheCrawlGoesOn) {
  const Answers site = siteOf(Site::kLargerWithAFileTooLarge);
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100'000;  // bytes a file may hold: the store and the pages stay far below
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Outcome one = crawl(site, "http://s.example/p0.html", CrawlLimits::oneAtATime());
  std::vector<Outcome> several;
  for (unsigned seed : {0u, 7u, 8u}) several.push_back(crawl(site, "http://s.example/p0.html", CrawlLimits{}, seed));
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_EQ(one.status, 0);
  ASSERT_TRUE(one.messages.empty());
  ASSERT_EQ(one.lastWord, u"調査完了です！！");
  for (const auto& [name, bytes] : one.downloads) EXPECT_EQ(name.find("huge"), std::string::npos) << name;
  const testing::StoreEntries records = testing::storeEntriesOf(one.store);
  EXPECT_NE(std::find(records.begin(), records.end(), std::make_pair(std::string("1"), std::string("http://s.example/after.html"))),
            records.end());
  for (size_t i = 0; i < several.size(); ++i) expectSame(one, several[i], "seed " + std::to_string(i));
}
#endif

// The network lost in the middle of a crawl, met by a page (its name: the resolver out of reach)
// or by a download of a page (no route): the run ends at that page's turn with the message, the
// page queued again (its record's mark written back, the queue as before its take) and the rest
// of the queue untouched, however many transfers are in flight. Where the system says it is
// online, the same failures are the pages' own, passed over as ever.
TEST(CrawlerDifferentialTest, TheNetworkLostMidCrawlEndsTheRunAtThatPageWithItQueuedAgain) {
  struct Case {
    const char* what;
    std::string address;  // what fails so
    int code;
    std::string page;     // the page that waits for the next start
  } cases[] = {
      {"a page's name", "http://t.example:8080/p7.html", kTransferNoResolver, "http://t.example:8080/p7.html"},
      {"a download", "http://s.example/lost.jpg", kTransferNoRoute, "http://s.example/p4.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answers site = siteOf(Site::kLarger);
    site["http://s.example/p4.html"].body += "<a href=\"lost.jpg\">\r\n";
    site["http://s.example/lost.jpg"] = {std::string(3000, 'l')};
    site[c.address] = {"", c.code, 0, true, 0};
    const Outcome one = crawl(site, "http://s.example/p0.html", CrawlLimits::oneAtATime());
    ASSERT_EQ(one.status, 1);
    ASSERT_EQ(one.messages, std::vector<std::u16string>{kNoNetwork});
    const testing::StoreEntries records = testing::storeEntriesOf(one.store);
    auto page = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.second == c.page; });
    ASSERT_NE(page, records.end());
    EXPECT_EQ(page->first, "0");
    // The next start takes it up: it is the first queued record.
    EXPECT_EQ(std::find_if(records.begin(), records.end(), [](const auto& r) { return r.first == "0"; }), page);
    for (unsigned seed : {0u, 5u, 6u}) {
      expectSame(one, crawl(site, "http://s.example/p0.html", CrawlLimits{}, seed), "seed " + std::to_string(seed),
                 /*atLeastTheRequests=*/true);
    }
    // Online by the system's word: the page or the file is passed over, and the crawl goes on.
    const Outcome online = crawl(site, "http://s.example/p0.html", CrawlLimits::oneAtATime(), 0,
                                 [](Crawler&, ScriptedHttpClient&, ScriptedPlatform& platform, testing::ScriptedCrawlerView&) {
                                   platform.networkState = Connectivity::kOnline;
                                 });
    EXPECT_EQ(online.status, 0);
    EXPECT_EQ(online.lastWord, u"調査完了です！！");
  }
}

// A start with no network at all: every page fails at once. The run ends at the first page's turn
// with the message that says so (not the one that offers sinki), and nothing is used up: the
// reservation is back in its file, every queued record still queued. A queue of names that do not
// exist or servers that refuse, with the network up, is crawled through as ever: those are the
// pages' own failures, and old queues are full of them.
TEST_P(CrawlerScriptedTest, AStartWithNoNetworkUsesUpNothingWhileDeadSitesArePassedOver) {
  const testing::StoreEntries queued = {{"1", "http://seen.example/"}, {"0", "http://a.example/"},
                                        {"0", "http://b.example/"}, {"0", "http://c.example/"}};
  struct Case {
    const char* what;
    int code;
    bool ends;
    const char16_t* says;  // when it does not end
  } cases[] = {
      {"no route", kTransferNoRoute, true, nullptr},
      {"no resolver", kTransferNoResolver, true, nullptr},
      {"names that do not exist", kTransferCouldNotResolve, false, u"どのサイトからも返事がなく"},
      {"refused", kTransferUnreachable, false, u"どのサイトからも返事がなく"},
      // A certificate not trusted is no network fault: the user is told which site it was.
      {"certificates not trusted", kTransferUntrustedCertificate, false, u"「http://r.example」の証明書が信頼できないため"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answers failing;
    for (const char* address : {"http://r.example/", "http://a.example/", "http://b.example/", "http://c.example/"}) {
      failing[address] = {"", c.code, 0, true, 0};  // no answer came
    }
    const Outcome o = crawl(failing, "http://r.example/", limits(), 0, {}, [&](const std::string& program) {
      return [program, &queued](Crawler&, ScriptedHttpClient&, ScriptedPlatform&, testing::ScriptedCrawlerView&) {
        std::ofstream(program + "/keyurl.dat", std::ios::binary) << testing::rawStore(queued);
      };
    });
    EXPECT_EQ(o.status, c.ends ? 1 : 0);
    ASSERT_EQ(o.messages.size(), 1u);
    if (c.ends) {
      EXPECT_EQ(o.messages[0], kNoNetwork);
      EXPECT_EQ(testing::storeEntriesOf(o.store), queued);
      EXPECT_EQ(o.reservations, "http://r.example/\r\n\r\n\r\n");
      EXPECT_EQ(std::count(o.requests.begin(), o.requests.end(), "http://r.example/"), 1);
    } else {
      EXPECT_NE(o.messages[0].find(c.says), std::u16string::npos) << toUtf8(o.messages[0]);
      if (c.code == kTransferUntrustedCertificate) {
        EXPECT_EQ(o.messages[0].find(u"インターネットにつながっているか"), std::u16string::npos);  // not a network fault
      }
      EXPECT_EQ(testing::storeEntriesOf(o.store),
                (testing::StoreEntries{{"1", "http://seen.example/"}, {"1", "http://a.example/"},
                                       {"1", "http://b.example/"}, {"1", "http://c.example/"}}));
      EXPECT_EQ(o.reservations, "\r\n\r\n\r\n");
      EXPECT_EQ(o.lastWord, u"調査完了です！！");
    }
  }
}

TEST(CrawlerDifferentialTest, APageFileThatCannotBeWrittenGivesTheLinksOfWhatTheFileHolds) {
  // From the fifth count on the page file is a folder: every write of it fails with a failure that
  // is skipped (on Linux), and so does every read; those pages give no links.
  const Answers site = siteOf(Site::kLarger);
  auto script = [](const std::string& program) -> Script {
    return [program](Crawler&, ScriptedHttpClient&, ScriptedPlatform& platform, testing::ScriptedCrawlerView& view) {
      platform.onEveryYield = [&view, program] {
        const std::string pageFile = program + "/geturl.txt";
        if (view.counterHistory.size() == 6 && !std::filesystem::is_directory(pageFile)) {
          std::filesystem::remove(pageFile);
          std::filesystem::create_directory(pageFile);
        }
      };
    };
  };
  const Outcome one = crawl(site, "http://s.example/p0.html", CrawlLimits::oneAtATime(), 0, {}, script);
  ASSERT_EQ(one.pageFile, "(a folder)");
#ifdef _WIN32
  // Windows refuses to open a folder as a file with "access denied" (failure 70), which ends the
  // run: it then ends at the same point with several transfers.
  ASSERT_EQ(one.status, 1);
#else
  ASSERT_EQ(one.status, 0);
  ASSERT_GT(one.counts.size(), 6u);  // the downloads of the page in hand go on
#endif
  for (unsigned seed : {0u, 1u, 2u, 3u}) {
    const Outcome several = crawl(site, "http://s.example/p0.html", CrawlLimits{}, seed, {}, script);
    expectSame(one, several, "seed " + std::to_string(seed), true);
  }
}

#ifdef __linux__
// The store's writes fail (with a failure that is skipped) from one count to the next: its file
// descriptor is swapped for one opened read only, and back.
class StoreWritesBlocked {
 public:
  explicit StoreWritesBlocked(std::string program) : program_(std::move(program)) {}
  ~StoreWritesBlocked() {
    if (saved_ >= 0) close(saved_);
  }
  void block() {
    path_ = std::filesystem::canonical(program_ + "/keyurl.dat");
    const int fd = storeDescriptor();
    ASSERT_GE(fd, 0);
    saved_ = dup(fd);
    const int readOnly = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    ASSERT_EQ(dup2(readOnly, fd), fd);
    close(readOnly);
    blocked_ = fd;
  }
  void restore() {
    ASSERT_GE(saved_, 0);
    ASSERT_EQ(dup2(saved_, blocked_), blocked_);
    close(saved_);
    saved_ = -1;
  }

 private:
  int storeDescriptor() const {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target == path_) return std::stoi(entry.path().filename().string());
    }
    return -1;
  }
  std::string program_;
  std::filesystem::path path_;
  int saved_ = -1;
  int blocked_ = -1;
};

// The store's writes fail between the first and second count and between the eighth and ninth;
// with `stopAt`, the stop button is clicked when that count is shown.
std::function<Script(const std::string&)> storeBlockedAtCounts(size_t stopAt = 0) {
  return [stopAt](const std::string& program) -> Script {
    return [program, stopAt](Crawler& crawler, ScriptedHttpClient&, ScriptedPlatform& platform,
                             testing::ScriptedCrawlerView& view) {
      auto store = std::make_shared<StoreWritesBlocked>(program);
      auto seen = std::make_shared<size_t>(0);
      platform.onEveryYield = [&crawler, &view, store, seen, stopAt] {
        const size_t counts = view.counterHistory.size() - 1;  // after the "0" of start-up
        if (counts == *seen) return;
        *seen = counts;
        if (counts == 1 || counts == 8) store->block();
        if (counts == 2 || counts == 9) store->restore();
        if (counts == stopAt && view.stopEnabled) crawler.stopClicked();
      };
    };
  };
}

// The store's writes fail between the first and the second count only.
std::function<Script(const std::string&)> storeBlockedBetweenTheFirstCounts() {
  return [](const std::string& program) -> Script {
    return [program](Crawler&, ScriptedHttpClient&, ScriptedPlatform& platform, testing::ScriptedCrawlerView& view) {
      auto store = std::make_shared<StoreWritesBlocked>(program);
      auto seen = std::make_shared<size_t>(0);
      platform.onEveryYield = [&view, store, seen] {
        const size_t counts = view.counterHistory.size() - 1;
        if (counts == *seen) return;
        *seen = counts;
        if (counts == 1) store->block();
        if (counts == 2) store->restore();
      };
    };
  };
}

TEST(CrawlerDifferentialTest, InsertionsAndATakeThatFailAreDecidedAgainFromTheStore) {
  // index.html (reserved): p1 and p2 fail to be stored (between the first and second count), so
  // p3 is record 1, not 3 as decided ahead. p3.html: after its fifth image the take of p4 fails (between the
  // eighth and ninth count), so p3 is crawled again, and its five images again.
  const Answers site = siteOf(Site::kLinkedPages);
  const std::string s = "http://s.example/";
  const Outcome one = crawl(site, s + "index.html", CrawlLimits::oneAtATime(), 0, {}, storeBlockedAtCounts());
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(testing::storeEntriesOf(one.store), (StoreEntries{{"1", s + "p3.html"}, {"1", s + "p4.html"}}));
  EXPECT_EQ(one.counts.size(), 1u + 3 + 5 + 5 + 1);
  EXPECT_EQ(std::count(one.requests.begin(), one.requests.end(), s + "p3.html"), 2);
  for (unsigned seed : {0u, 1u, 2u, 3u, 4u, 5u}) {
    const Outcome several = crawl(site, s + "index.html", CrawlLimits{}, seed, {}, storeBlockedAtCounts());
    expectSame(one, several, "seed " + std::to_string(seed), true);
  }
}

// With today's web chosen, each media address is fetched once in the run. The insertions of p1 and
// p2 fail (between the first and second count): the crawl of several transfers, which decided
// those pages ahead and routed their pictures, goes back and forgets them, so that p3.html, which
// shows the same pictures, fetches them as one transfer at a time does.
TEST(CrawlerDifferentialTest, WithTodaysWebAGoingBackForgetsTheMediaRoutedSince) {
  Answers site = siteOf(Site::kLinkedPagesShowingPictures);
  const std::string s = "http://s.example/";
  // Without random waits, m1.jpg comes late: p1.html and p2.html are decided, their pictures routed,
  // before the first count.
  site[s + "m1.jpg"].waitSteps = 40;
  site[s + "p1.html"].waitSteps = 0;
  // The store's writes fail between the first and the second count only.
  const auto blockedOnce = storeBlockedBetweenTheFirstCounts();
  const Outcome one = crawl(site, s + "index.html", CrawlLimits::oneAtATime(), 0, {}, blockedOnce, u"kinds=today");
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(testing::storeEntriesOf(one.store), (StoreEntries{{"1", s + "p3.html"}, {"1", s + "p4.html"}}));
  for (const char* name : {"q1.jpg", "e1.jpg", "e2.jpg", "e3.webp", "e4.mp4", "m1.jpg", "x1.jpg"}) {
    EXPECT_EQ(std::count(one.requests.begin(), one.requests.end(), s + name), 1) << name;
  }
  for (unsigned seed : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    const Outcome several = crawl(site, s + "index.html", CrawlLimits{}, seed, {}, blockedOnce, u"kinds=today");
    expectSame(one, several, "seed " + std::to_string(seed), true);
  }
}

// With today's web the crawl keeps each server's manners: robots.txt rules, crawl delays, slow-down
// answers asked again once. The waits change when things happen, never what is kept: several
// transfers in flight, in any order of answers, leave the files of one at a time. The clock moves
// only when the crawl waits with nothing else to do.
TEST(CrawlerDifferentialTest, WithTodaysWebTheServersMannersChangeOnlyWhenThingsHappen) {
  const Answers site = siteOf(Site::kThreeServersWithManners);
  const std::string s = "http://s.example/", t = "http://t.example/", u = "http://u.example/";
  // The platform's clock moves as the crawl waits.
  auto slowDowns = [s, t](Crawler&, ScriptedHttpClient& http, ScriptedPlatform&, testing::ScriptedCrawlerView&) {
    http.firstAnswers[s + "busy.jpg"] = {{"busy", 0, 0, true, 429, "3"}};
    http.firstAnswers[s + "p1.html"] = {{"", 0, 0, true, 503}};  // no Retry-After: 30 s
    http.firstAnswers[t + "t1.jpg"] = {{"later", 0, 2, true, 429, "Thu, 01 Jan 2026 00:00:00 GMT"}};  // a date past
  };
  const Outcome one = crawl(site, s + "index.html", CrawlLimits::oneAtATime(), 0, slowDowns, {}, u"kinds=today");
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(one.lastWord, u"調査完了です！！");
  // Kept: what is allowed and answered in the end; busy.jpg and t1.jpg on their second asking.
  std::vector<std::string> kept;
  for (const auto& [name, bytes] : one.downloads) kept.push_back(name.substr(name.rfind('-') + 1));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"busy.jpg", "m1.jpg", "q1.jpg", "t1.jpg", "t2.jpg", "t3.jpg"}));
  // Every page link is in the store, visited: those disallowed were passed over as pages that could
  // not be opened.
  EXPECT_EQ(testing::storeEntriesOf(one.store),
            (StoreEntries{{"1", s + "p1.html"}, {"1", s + "private/p.html"}, {"1", t + "index.html"},
                          {"1", u + "index.html"}, {"1", t + "page.html"}}));
  auto asked = [](const Outcome& o, const std::string& address) {
    return std::count(o.requests.begin(), o.requests.end(), address);
  };
  auto expectManners = [&](const Outcome& o, const std::string& what) {
    for (const std::string& server : {s, t, u}) EXPECT_EQ(asked(o, server + "robots.txt"), 1) << what << server;
    for (const std::string& never : {s + "private/p.html", s + "private/m.jpg", s + "x.jpg", u + "index.html",
                                     u + "u.jpg", u + "u2.jpg"}) {
      EXPECT_EQ(asked(o, never), 0) << what << never;
    }
    for (const std::string& twice : {s + "busy.jpg", t + "t1.jpg", s + "twice.jpg"}) {
      EXPECT_EQ(asked(o, twice), 2) << what << twice;
    }
    // A page fetched ahead and set aside is asked once more at its turn.
    EXPECT_GE(asked(o, s + "p1.html"), 2) << what;
  };
  expectManners(one, "one at a time: ");
  EXPECT_EQ(asked(one, s + "p1.html"), 2);
  for (unsigned seed : {0u, 1u, 2u, 3u, 4u, 5u}) {
    const Outcome several = crawl(site, s + "index.html", CrawlLimits{}, seed, slowDowns, {}, u"kinds=today");
    // The files are the same; a page fetched ahead may be asked again at its turn.
    expectSame(one, several, "seed " + std::to_string(seed), true);
    expectManners(several, "seed " + std::to_string(seed) + ": ");
  }
}

// Two servers' waits as the clock shows them: b (no robots.txt) has the reserved page, whose
// picture busy.jpg answers 429 with Retry-After: 2 the first time, and a link to a's page; a's
// robots.txt asks for a second between requests. a's requests start at least a second apart,
// busy.jpg is asked again two seconds after its first answer, and with several in flight a's page
// is fetched while b waits.
TEST(CrawlerDifferentialTest, WithTodaysWebEachServersWaitsPassOnTheClock) {
  const std::string a = "http://a.example/", b = "http://b.example/";
  Answers site;
  site[a + "robots.txt"] = {"User-agent: *\r\nCrawl-delay: 1\r\n"};
  site[b + "robots.txt"] = {"", 0, 0, true, 404};
  site[b + "index.html"] = {"<a href=\"busy.jpg\">busy</a> <a href=\"" + a + "index.html\">a</a>\r\n"};
  site[b + "busy.jpg"] = {testing::mediaBody(u".jpg", 3000, 'b')};
  site[a + "index.html"] = {"<a href=\"a1.jpg\">1</a> <a href=\"a2.jpg\">2</a> <a href=\"page2.html\">p</a>\r\n"};
  site[a + "page2.html"] = {"<a href=\"a3.jpg\">3</a>\r\n"};
  for (const char* name : {"a1.jpg", "a2.jpg", "a3.jpg"}) site[a + name] = {testing::mediaBody(u".jpg", 3000, name[1])};
  auto busyOnce = [b](Crawler&, ScriptedHttpClient& http, ScriptedPlatform&, testing::ScriptedCrawlerView&) {
    http.firstAnswers[b + "busy.jpg"] = {{"busy", 0, 0, true, 429, "2"}};
  };
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    for (unsigned seed : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::to_string(limits.transfers) + " in flight, seed " + std::to_string(seed));
      const Outcome o = crawl(site, b + "index.html", limits, seed, busyOnce, {}, u"kinds=today");
      ASSERT_EQ(o.lastWord, u"調査完了です！！");
      EXPECT_EQ(o.downloads.size(), 4u);  // busy.jpg on its second asking, and a's three
      std::vector<std::pair<std::string, int64_t>> atA;
      std::vector<int64_t> busy;
      for (const auto& [address, at] : o.timedRequests) {
        if (address.rfind(a, 0) == 0) atA.emplace_back(address, at);
        if (address == b + "busy.jpg") busy.push_back(at);
      }
      ASSERT_EQ(atA.size(), 6u);
      for (size_t i = 1; i < atA.size(); ++i) {
        EXPECT_GE(atA[i].second - atA[i - 1].second, 1000) << atA[i - 1].first << " then " << atA[i].first;
      }
      ASSERT_EQ(busy.size(), 2u);
      EXPECT_GE(busy[1] - busy[0], 2000);
      if (limits.transfers > 1) {
        EXPECT_TRUE(std::any_of(o.timedRequests.begin(), o.timedRequests.end(), [&](const auto& r) {
          return r.first == a + "index.html" && r.second >= busy[0] && r.second < busy[1];
        })) << "a's page waited for b";
      }
    }
  }
}

// The stop button clicked while the crawl waits for a server's pause (a 503 asking for five
// minutes): the wait is given up at once, the file not kept, and the run ends. One transfer at a
// time ends with the page in hand; several may have crawled the next page meanwhile (when depends
// on how the transfers interleave), and then end with the queue done.
TEST(CrawlerDifferentialTest, WithTodaysWebTheStopButtonEndsAWaitForAServer) {
  const Answers site = siteOf(Site::kTwoPicturesAndANextPage);
  const std::string s = "http://s.example/";
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    auto now = std::make_shared<int64_t>(0);  // the platform's clock once the last wait has passed
    auto stopAtTheWait = [s, now](Crawler& crawler, ScriptedHttpClient& http, ScriptedPlatform& platform,
                                  testing::ScriptedCrawlerView& view) {
      http.firstAnswers[s + "later.jpg"] = {{"", 0, 0, true, 503, "300"}};
      // Clicked once the server's pause has run for a while: the click ends the wait it comes in.
      platform.onIdleWait = [&crawler, &view, &platform, now](int ms) {
        constexpr int64_t kClick = 10'000;
        if (platform.nowMs < kClick && platform.nowMs + ms >= kClick && view.stopEnabled) {
          platform.nowMs = kClick;
          crawler.stopClicked();
        }
        *now = std::max<int64_t>(platform.nowMs, platform.nowMs + ms);
      };
    };
    SCOPED_TRACE(limits.transfers);
    const Outcome o = crawl(site, s + "index.html", limits, 0, stopAtTheWait, {}, u"kinds=today");
    EXPECT_EQ(o.status, 0);
    const bool nextCrawled = limits.transfers > 1 && o.lastWord == u"調査完了です！！";
    EXPECT_EQ(o.lastWord, nextCrawled ? u"調査完了です！！" : u"end");
    EXPECT_LT(*now, 60'000) << "the crawl waited out the pause";
    EXPECT_EQ(std::count(o.requests.begin(), o.requests.end(), s + "later.jpg"), 1);
    std::vector<std::string> kept;
    for (const auto& [name, bytes] : o.downloads) kept.push_back(name.substr(name.rfind('-') + 1));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "later.jpg"), 0);
    EXPECT_EQ(testing::storeEntriesOf(o.store), (StoreEntries{{nextCrawled ? "1" : "0", s + "next.html"}}));
  }
}

// The stop button clicked as the files part from what was decided ahead: the crawl goes back, and
// then ends after the page in hand, where a crawl of one transfer at a time ends.
TEST(CrawlerDifferentialTest, AStopDuringARollBackEndsWhereOneAtATimeEnds) {
  const Answers site = siteOf(Site::kLinkedPages);
  const std::string s = "http://s.example/";
  for (size_t stopAt : {1u, 8u}) {
    const Outcome one = crawl(site, s + "index.html", CrawlLimits::oneAtATime(), 0, {}, storeBlockedAtCounts(stopAt));
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(one.lastWord, u"end");
    for (unsigned seed : {0u, 1u, 2u, 3u}) {
      const Outcome several = crawl(site, s + "index.html", CrawlLimits{}, seed, {}, storeBlockedAtCounts(stopAt));
      expectSame(one, several, "stop at " + std::to_string(stopAt) + ", seed " + std::to_string(seed), true);
    }
  }
}
#endif

// --- Today's Japanese web ---

// `text` as a browser writes it in an address: UTF-8, each byte from 80 on (and a space) escaped.
std::string escaped(const std::u16string& text) {
  std::string out;
  for (char byte : toUtf8(text)) {
    const auto c = static_cast<unsigned char>(byte);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += c >= 0x80 || c == ' ' ? hex : std::string(1, static_cast<char>(c));
  }
  return out;
}

// A photo blog written as Japanese blogs are written today: a UTF-8 index sent compressed, with a
// stylesheet that imports another, og:image, a CSS background and a picture at an address of no
// kind (PNG bytes sent as image/jpeg); a diary page in Shift_JIS (its query in Shift_JIS) that names
// the stylesheet again and a picture on a host written in Japanese; a page whose picture of no kind
// is a page of text, and the index's picture again as a full size. Page addresses and file names in
// Japanese.
Answers japanesePhotoBlog() {
  Answers a;
  const std::string s = "http://j.example";
  ScriptedHttpClient::Answer index;
  index.body = testing::compressedAs(
      toUtf8(u"<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"/css/site.css\">"
             u"<meta property=\"og:image\" content=\"/og/表紙.jpg\"></head><body>"
             u"<a href=\"/写真/表.jpg\">表</a><a href=\"/日記/一.html\">日記</a><a href=\"/写真/裏.jpg\">裏</a>"
             u"<a href=\"/p2.html\">次へ</a>"
             u"<img src=\"/写真/紅葉.jpg\" alt=\"紅葉\"><img src=\"/media/12345\">"
             u"<div style=\"background:url(/bg/空.webp)\"></div></body></html>\r\n"),
      "gzip");
  index.contentEncoding = "gzip";
  index.contentType = "text/html; charset=utf-8";
  a[s + "/index.html"] = index;
  a[s + "/css/site.css"] = {"@import \"/css/more.css\";\n.cover { background-image: url(../covers/" +
                            toUtf8(u"猫") + ".jpg) }\n"};
  a[s + "/css/more.css"] = {".x { background: url(/covers/" + toUtf8(u"犬") + ".png) }"};
  a[s + escaped(u"/日記/一.html")] = {
      "<meta charset=Shift_JIS><link rel=stylesheet href=/css/site.css>" + toCp932(u"<img src=\"/写真/富士山.png\">") +
      toCp932(u"<a href=\"/s?q=猫\">") + toCp932(u"<img src=\"http://写真.example.jp/idn.jpg\">") + "\r\n"};
  a[s + "/p2.html"] = {toUtf8(u"<img src=\"/media/text\"><img src=\"/t.jpg\" data-full=\"/写真/紅葉.jpg\">\r\n")};
  a[s + "/s?q=%94L"] = {"search"};
  a[s + escaped(u"/og/表紙.jpg")] = {testing::mediaBody(u".jpg", 2100, 'o')};
  a[s + escaped(u"/写真/表.jpg")] = {testing::mediaBody(u".jpg", 2010, 'a')};
  a[s + escaped(u"/写真/裏.jpg")] = {testing::mediaBody(u".jpg", 2020, 'b')};
  a[s + escaped(u"/写真/紅葉.jpg")] = {testing::mediaBody(u".jpg", 2200, 'k')};
  a[s + escaped(u"/写真/富士山.png")] = {testing::mediaBody(u".png", 2300, 'f')};
  a[s + escaped(u"/covers/猫.jpg")] = {testing::mediaBody(u".jpg", 2400, 'n')};
  a[s + escaped(u"/covers/犬.png")] = {testing::mediaBody(u".png", 2500, 'i')};
  a[s + escaped(u"/bg/空.webp")] = {testing::mediaBody(u".webp", 2600, 's')};
  ScriptedHttpClient::Answer suffixless{testing::mediaBody(u".png", 2700, 'm')};
  suffixless.contentType = "image/jpeg";  // its bytes say PNG
  a[s + "/media/12345"] = suffixless;
  ScriptedHttpClient::Answer text{"<!DOCTYPE html><p>not a picture</p>" + std::string(2000, ' ')};
  text.contentType = "text/html";
  a[s + "/media/text"] = text;
  a[s + "/t.jpg"] = {testing::mediaBody(u".jpg", 1900, 't')};
  a["http://xn--g7qs82g.example.jp/idn.jpg"] = {testing::mediaBody(u".jpg", 2800, 'd')};
  for (const char* server : {"http://j.example", "http://xn--g7qs82g.example.jp"}) {
    a[std::string(server) + "/robots.txt"] = {"", 0, 0, true, 404};  // no rules
  }
  return a;
}

std::vector<std::string> namesOf(const Outcome& o) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : o.downloads) names.push_back(name);
  return names;
}

// With today's web the photo blog is harvested as a browser shows it, its names readable on disk;
// without it, the crawl reads what was sent as it always has (the compressed index gives nothing).
TEST(CrawlerTodaysWebTest, AJapanesePhotoBlog) {
  const std::string s = "http://j.example";
  const Outcome today = crawl(japanesePhotoBlog(), s + "/index.html", CrawlLimits::oneAtATime(), 0, {}, {}, u"kinds=today");
  ASSERT_EQ(today.status, 0);
  EXPECT_EQ(namesOf(today), (std::vector<std::string>{
                                "23-2004-0000-1-j.a-表.jpg",     // before the first page link is filed
                                "23-2004-000000-j.a-12345.png",  // of no kind by its address: its bytes say PNG
                                "23-2004-000000-j.a-犬.png", "23-2004-000000-j.a-猫.jpg", "23-2004-000000-j.a-空.webp",
                                "23-2004-000000-j.a-紅葉.jpg", "23-2004-000000-j.a-表紙.jpg",
                                "23-2004-000000-j.a-裏.jpg",
                                "23-2004-000001-j.a-富士山.png", "23-2004-000001-xng-idn.jpg"}));
  // What a page of text at an address of no kind sent is not kept.
  EXPECT_EQ(std::count(today.requests.begin(), today.requests.end(), s + "/media/text"), 1);
  // The pictures, in the order their names are decided: the stylesheets' at the <link>'s place,
  // the imported one first.
  for (const std::string& once : {s + "/css/site.css", s + "/css/more.css", s + escaped(u"/写真/紅葉.jpg")}) {
    EXPECT_EQ(std::count(today.requests.begin(), today.requests.end(), once), 1) << once;
  }
  // Page addresses filed in their ASCII form; stylesheets and files never.
  EXPECT_EQ(testing::storeEntriesOf(today.store),
            (StoreEntries{{"1", s + escaped(u"/日記/一.html")}, {"1", s + "/p2.html"}, {"1", s + "/s?q=%94L"}}));
  EXPECT_EQ(today.compressedAsks, today.requests.size());

  const Outcome classic = crawl(japanesePhotoBlog(), s + "/index.html", CrawlLimits::oneAtATime());
  EXPECT_EQ(classic.status, 0);
  EXPECT_TRUE(classic.downloads.empty());
  EXPECT_EQ(classic.requests, std::vector<std::string>{s + "/index.html"});
  EXPECT_EQ(classic.compressedAsks, 0u);
}

#ifdef __linux__
// The same blog with several transfers in flight, answered in scrambled orders, and the store's
// writes failing between the first and second count (the diary's link, between the index's two
// linked pictures, is not filed, and the crawl goes back to the pages it decided ahead): the files
// of one transfer at a time, each stylesheet fetched once.
TEST(CrawlerTodaysWebTest, SeveralTransfersHarvestTheBlogAsOneAtATime) {
  const std::string s = "http://j.example";
  const auto blockedOnce = storeBlockedBetweenTheFirstCounts();
  for (const bool blocked : {false, true}) {
    const auto script = blocked ? blockedOnce : nullptr;
    const Outcome one = crawl(japanesePhotoBlog(), s + "/index.html", CrawlLimits::oneAtATime(), 0, {}, script, u"kinds=today");
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.downloads.size(), blocked ? 8u : 10u);
    EXPECT_EQ(testing::storeEntriesOf(one.store).size(), blocked ? 1u : 3u);
    for (unsigned seed : {0u, 1u, 2u, 3u, 4u, 5u}) {
      const Outcome several = crawl(japanesePhotoBlog(), s + "/index.html", CrawlLimits{}, seed, {}, script, u"kinds=today");
      expectSame(one, several, (blocked ? "blocked, seed " : "seed ") + std::to_string(seed), blocked);
      EXPECT_EQ(std::count(several.requests.begin(), several.requests.end(), s + "/css/site.css"), 1);
    }
  }
}
#endif

}  // namespace
}  // namespace harvalo
