// The crawl with several transfers in flight against the crawl of one transfer at a time, on a real
// server on 127.0.0.1: a generated site with extra pages (repeated media, files of one name in two
// folders, one of them twice with the same bytes, media below the floor, a download that fails,
// error answers, a slow page), answered at once, and answered after random waits so that transfers
// in flight end in a scrambled order; and a site with today's kinds, crawled with them chosen (a
// picture under two addresses, a page sent as a video). Every file the crawls leave, and the kept
// counts they show, must be the same, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "cp932.h"
#include "crawl_files.h"
#include "crawler.h"
#include "http_curl.h"
#include "media_body.h"
#include "program_runner.h"
#include "scripted_crawler_view.h"
#include "scripted_platform.h"
#include "settings_file.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

struct Outcome : CrawlFiles {
  std::vector<std::u16string> counts;
  std::vector<std::string> requests;  // the addresses asked for, each once (libcurl asks again when a
                                      // kept-alive connection was closed under it)
  std::u16string lastWord;
};

Outcome crawl(const TestHttpServer& server, const std::string& requestLog, CrawlLimits limits,
              const std::u16string& line7 = u"") {
  TempFolder program;
  const std::string downloads = program.file("downloads");
  std::filesystem::create_directory(downloads);
  CrawlerSettings settings = defaultSettings(downloads, u"01-23-2004");
  settings.sizeFloorKb = std::u16string(1, u'8');  // 8 kB: some files of the site fall below
  settings.reserved = line7;
  writeSettings(program.path(), settings);
  program.write("yoyaku.txt", server.url("/extra.html") + "\r\n\r\n\r\n");
  std::ofstream(requestLog, std::ios::trunc).close();  // the requests of this crawl only
  CurlHttpClient http("Harvalo", limits.httpTimeouts(HttpTimeouts{5000, 5000, 10, 1000, 60}));
  ScriptedPlatform platform;
  ScriptedCrawlerView view;
  Crawler crawler(program.path(), view, platform, http, limits);
  EXPECT_EQ(crawler.run(), 0);
  EXPECT_TRUE(platform.messages.empty());
  Outcome o;
  static_cast<CrawlFiles&>(o) = readCrawlFiles(program);
  o.counts = view.counterHistory;
  o.requests = server.requests();
  std::sort(o.requests.begin(), o.requests.end());
  o.requests.erase(std::unique(o.requests.begin(), o.requests.end()), o.requests.end());
  o.lastWord = view.address;
  return o;
}

// Every file the crawls leave, byte for byte, the counts shown and the addresses asked for.
void expectSame(const Outcome& one, const Outcome& several) {
  EXPECT_TRUE(several.store == one.store) << "the stores differ";
  EXPECT_EQ(several.pageFile, one.pageFile);
  EXPECT_EQ(several.reservations, one.reservations);
  ASSERT_EQ(several.downloads.size(), one.downloads.size());
  for (size_t i = 0; i < one.downloads.size(); ++i) {
    EXPECT_EQ(several.downloads[i].first, one.downloads[i].first);
    EXPECT_TRUE(several.downloads[i].second == one.downloads[i].second) << one.downloads[i].first;
  }
  EXPECT_EQ(several.counts, one.counts);
  EXPECT_EQ(several.requests, one.requests);  // the same pages fetched and files downloaded
  EXPECT_EQ(several.lastWord, one.lastWord);
}

class DifferentialCrawlTest : public ::testing::TestWithParam<int> {};  // the server's random wait

TEST_P(DifferentialCrawlTest, SeveralTransfersLeaveWhatOneAtATimeLeaves) {
  TempFolder work;
  const std::string site = work.file("site");
  const std::string log = work.file("requests.log");
  std::filesystem::create_directories(site);
  TestHttpServer server(site, log, GetParam(), 5);
  generateSite(site, server.port(), 120, 11);
  // The extra page: media repeated (the recent-link windows), one name in three folders (the first
  // file kept under it, the second under a numbered name, the third holds the first's bytes: it is
  // that file), media below the floor, a download that fails, error answers, a slow page, and the
  // site's index.
  for (const char* folder : {"x", "y", "z"}) std::filesystem::create_directories(site + "/" + folder);
  work.write("site/x/same.jpg", std::string(9000, 'x'));
  work.write("site/y/same.jpg", std::string(9500, 'y'));
  work.write("site/z/same.jpg", std::string(9000, 'x'));
  work.write("site/tiny.png", std::string(300, 't'));
  std::string extra;
  for (int i = 0; i < 3; ++i) extra += "<a href=\"x/same.jpg\"><a href=\"y/same.jpg\"><a href=\"tiny.png\">\r\n";
  extra += "<a href=\"z/same.jpg\">\r\n";
  extra += "<a href=\"" + server.url("/_/reset?name=broken.jpg") + "\">\r\n";
  extra += "<a href=\"" + server.url("/_/status?code=404&size=32000&name=gone.jpg") + "\">\r\n";
  extra += "<a href=\"" + server.url("/_/status?code=500&size=12000&name=err.mpg") + "\">\r\n";
  extra += "<a href=\"" + server.url("/_/slow?pieces=5&pause=0.1&size=300&x=slow.html") + "\">\r\n";
  extra += "<a href=\"index.html\">\r\n";
  work.write("site/extra.html", extra);

  const Outcome one = crawl(server, log, CrawlLimits::oneAtATime());
  ASSERT_EQ(one.lastWord, u"調査完了です！！");
  ASSERT_GT(one.store.size(), 120u * 192);
  ASSERT_GT(one.downloads.size(), 20u);
  ASSERT_EQ(std::count_if(one.downloads.begin(), one.downloads.end(),
                          [](const auto& file) { return file.first.find("-same") != std::string::npos; }), 2);
  const Outcome several = crawl(server, log, CrawlLimits{});
  expectSame(one, several);
  std::printf("%zu records, %zu files kept, %zu requests\n", one.store.size() / 192, one.downloads.size(),
              one.requests.size());
}

// The same with today's web chosen: media by their path's suffix in any case, one name from two
// folders, one below the floor, a ".GIF" discarded, a query after the suffix, and the pictures and
// videos the page shows.
TEST_P(DifferentialCrawlTest, WithTodaysKindsChosenSeveralTransfersLeaveWhatOneAtATimeLeaves) {
  TempFolder work;
  const std::string site = work.file("site");
  const std::string log = work.file("requests.log");
  std::filesystem::create_directories(site);
  TestHttpServer server(site, log, GetParam(), 9);
  generateSite(site, server.port(), 60, 13);
  for (const char* folder : {"x", "y"}) std::filesystem::create_directories(site + "/" + folder);
  work.write("site/x/clip.MP4", mediaBody(u".mp4", 9000, 'x'));
  work.write("site/y/clip.mp4", mediaBody(u".mp4", 9500, 'y'));
  work.write("site/photo.WEBP", mediaBody(u".webp", 8500, 'p'));
  work.write("site/again.webp", mediaBody(u".webp", 8500, 'p'));  // the same picture at another address
  work.write("site/page.mp4", "<!DOCTYPE html>" + std::string(9000, ' '));  // a page sent as a video
  work.write("site/tiny.webp", mediaBody(u".webp", 300, 't'));
  work.write("site/anim.GIF", std::string(9000, 'g'));
  std::string extra;
  for (int i = 0; i < 2; ++i) {
    extra += "<a href=\"x/clip.MP4?x=1\"><a href=\"y/clip.mp4\"><a href=\"photo.WEBP#top\"><a href=\"tiny.webp\">\r\n";
  }
  extra += "<a href=\"again.webp\"><a href=\"page.mp4\">\r\n";
  // What the page shows: a picture its link gave already, a <picture>, a lazy picture, a video.
  work.write("site/pic.jpg", mediaBody(u".jpg", 9100, 'j'));
  work.write("site/lazy.jpg", mediaBody(u".jpg", 9200, 'l'));
  work.write("site/v.webm", mediaBody(u".webm", 9300, 'v'));
  extra += "</a><img src=\"photo.WEBP\"><picture><source srcset=\"pic.avif\"><img src=\"pic.jpg\"></picture>"
           "<img data-src=\"lazy.jpg\" src=\"data:,\"><video><source src=\"v.webm\"></video>\r\n";
  extra += "<a href=\"" + server.url("/_/status?code=403&size=32000&name=forbidden.jpg") + "\">\r\n";
  extra += "<a href=\"anim.GIF\"><a href=\"" + server.url("/_/reset?name=broken.webm") + "\">\r\n";
  extra += "<a href=\"index.html\">\r\n";
  work.write("site/extra.html", extra);

  const Outcome one = crawl(server, log, CrawlLimits::oneAtATime(), u"kinds=today");
  ASSERT_EQ(one.lastWord, u"調査完了です！！");
  ASSERT_GT(one.store.size(), 60u * 192);
  auto kept = [&one](const std::string& tail) {
    return std::count_if(one.downloads.begin(), one.downloads.end(), [&tail](const auto& file) {
      return file.first.size() > tail.size() && file.first.substr(file.first.size() - tail.size()) == tail;
    });
  };
  ASSERT_EQ(kept("-clip.mp4"), 1);
  ASSERT_EQ(kept("-clip-2.mp4"), 1);
  ASSERT_EQ(kept("-photo.webp") + kept("-again.webp"), 1);
  ASSERT_EQ(kept("-page.mp4") + kept("-forbidden.jpg"), 0);
  ASSERT_EQ(kept("-pic.jpg") + kept("-lazy.jpg") + kept("-v.webm"), 3);
  const Outcome several = crawl(server, log, CrawlLimits{}, u"kinds=today");
  expectSame(one, several);
}

// A download folder with little room (a file system of 3 MiB) and a page of four files of 1 MB:
// one transfer at a time keeps three and ends with 61 at the fourth. With several in flight the
// four part files fill the room together; the crawl must still keep the same three, show the same
// counts and end with 61 at the same download.
struct SmallFolder {
  std::string path;
  bool mounted = false;
  explicit SmallFolder(const std::string& where) : path(where) {
    std::filesystem::create_directories(path);
    mounted = std::system(("mount -t tmpfs -o size=3m tmpfs '" + path + "' 2>/dev/null").c_str()) == 0;
  }
  ~SmallFolder() {
    if (mounted) (void)!std::system(("umount '" + path + "'").c_str());
  }
};

struct RoomOutcome : Outcome {
  int status = 0;
  std::vector<std::u16string> messages;
};

// `downloads` empty: the program folder is itself on a small file system, its download folder in
// it.
RoomOutcome crawlWithLittleRoom(const TestHttpServer& server, const std::string& requestLog, CrawlLimits limits,
                                std::string downloads) {
  TempFolder program;
  std::optional<SmallFolder> small;
  if (downloads.empty()) {
    small.emplace(program.path());
    downloads = program.file("downloads");
  }
  std::filesystem::create_directories(program.file("downloads"));  // read by readCrawlFiles
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) std::filesystem::remove_all(entry.path());
  CrawlerSettings settings = defaultSettings(downloads, u"01-23-2004");
  settings.sizeFloorKb = u"10";
  writeSettings(program.path(), settings);
  program.write("yoyaku.txt", server.url("/big.html") + "\r\n\r\n\r\n");
  std::ofstream(requestLog, std::ios::trunc).close();
  CurlHttpClient http("Harvalo", limits.httpTimeouts(HttpTimeouts{5000, 5000, 10, 1000, 60}));
  ScriptedPlatform platform;
  ScriptedCrawlerView view;
  Crawler crawler(program.path(), view, platform, http, limits);
  RoomOutcome o;
  o.status = crawler.run();
  // A message names its place: the program folder, which is another for each crawl, reads the same.
  for (const auto& m : platform.messages) {
    std::u16string text = m.text;
    const std::u16string folder = fromUtf8(program.path());
    for (size_t at; (at = text.find(folder)) != std::u16string::npos;) text.replace(at, folder.size(), u"<program>");
    o.messages.push_back(text);
  }
  static_cast<CrawlFiles&>(o) = readCrawlFiles(program);
  o.downloads.clear();
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) {
    std::ifstream in(entry.path(), std::ios::binary);
    o.downloads.emplace_back(entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::sort(o.downloads.begin(), o.downloads.end());
  o.counts = view.counterHistory;
  o.lastWord = view.address;
  return o;
}

TEST_P(DifferentialCrawlTest, WithLittleRoomSeveralTransfersKeepWhatOneAtATimeKeeps) {
  TempFolder work;
  SmallFolder room(work.file("room"));
  if (!room.mounted) GTEST_SKIP() << "a small file system (tmpfs of 3 MiB) could not be mounted here";
  const std::string site = work.file("site");
  const std::string log = work.file("requests.log");
  std::filesystem::create_directories(site);
  TestHttpServer server(site, log, GetParam(), 3);
  std::string page;
  for (char c : std::string("abcd")) {
    work.write(std::string("site/") + c + ".jpg", std::string(1000000, c));
    page += std::string("<a href=\"") + c + ".jpg\">\r\n";
  }
  page += "<a href=\"next.html\">\r\n";
  work.write("site/big.html", page);
  work.write("site/next.html", "next\r\n");

  const RoomOutcome one = crawlWithLittleRoom(server, log, CrawlLimits::oneAtATime(), room.path);
  ASSERT_EQ(one.status, 1);
  ASSERT_EQ(one.messages.size(), 1u);
  ASSERT_EQ(one.messages[0].rfind(u"「" + fromUtf8(room.path) + u"」に書き込む空きがありません", 0), 0u) << toUtf8(one.messages[0]);
  ASSERT_NE(one.messages[0].find(u"（エラー 61）"), std::u16string::npos);
  ASSERT_EQ(one.downloads.size(), 3u);
  const RoomOutcome several = crawlWithLittleRoom(server, log, CrawlLimits{}, room.path);
  EXPECT_EQ(several.status, one.status);
  EXPECT_EQ(several.messages, one.messages);
  expectSame(one, several);  // the requests are not compared: a download given back is asked again
}

// The program folder on the same small disk (3 MiB): a page keeps a (1 MB) and b (1 MB, slow), and
// links the next page, of 900 kB, which links c and d (500 kB each). One transfer at a time
// writes the next page's file and ends with 61 at c. With several in flight c and d are fetched
// while b is, and take the room that the page file then needs; they give it back, the page file
// is written again, and the crawl ends at the same point.
TEST_P(DifferentialCrawlTest, WithLittleRoomForThePageFileSeveralTransfersEndWhereOneAtATimeEnds) {
  TempFolder work;
  SmallFolder probe(work.file("probe"));
  if (!probe.mounted) GTEST_SKIP() << "a small file system (tmpfs of 3 MiB) could not be mounted here";
  const std::string site = work.file("site");
  const std::string log = work.file("requests.log");
  std::filesystem::create_directories(site);
  TestHttpServer server(site, log, GetParam(), 4);
  work.write("site/a.jpg", std::string(1000000, 'a'));
  work.write("site/c.jpg", std::string(500000, 'c'));
  work.write("site/d.jpg", std::string(500000, 'd'));
  work.write("site/big.html", "<a href=\"a.jpg\">\r\n<a href=\"" +
                                  server.url("/_/slow?pieces=4&size=250000&pause=0.5&x=b.jpg") +
                                  "\">\r\n<a href=\"next.html\">\r\n");
  const std::string next = "<a href=\"c.jpg\">\r\n<a href=\"d.jpg\">\r\n" + std::string(900000, 'n');
  work.write("site/next.html", next);

  const RoomOutcome one = crawlWithLittleRoom(server, log, CrawlLimits::oneAtATime(), "");
  ASSERT_EQ(one.status, 1);
  ASSERT_EQ(one.messages.size(), 1u);
  ASSERT_EQ(one.messages[0].rfind(u"「<program>/downloads」に書き込む空きがありません", 0), 0u) << toUtf8(one.messages[0]);
  ASSERT_NE(one.messages[0].find(u"（エラー 61）"), std::u16string::npos);
  ASSERT_EQ(one.downloads.size(), 2u);
  ASSERT_EQ(one.pageFile.size(), next.size() + 2);
  const RoomOutcome several = crawlWithLittleRoom(server, log, CrawlLimits{}, "");
  EXPECT_EQ(several.status, one.status);
  EXPECT_EQ(several.messages, one.messages);
  expectSame(one, several);
}

INSTANTIATE_TEST_SUITE_P(Answers, DifferentialCrawlTest, ::testing::Values(0, 30),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == 0 ? std::string("AtOnce") : std::string("AfterRandomWaits");
                         });

}  // namespace
}  // namespace harvalo
