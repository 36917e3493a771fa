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
#include "store_fixtures.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

// --- The sites the crawls compare, in one table ---
// Each is a generated site of pages (bench_site.py: pages, their seed) or none, with the files
// written beside it; the server answers after random waits (the test's parameter, and the site's
// seed). In a page, "@/" begins an address on the test server itself: its special paths
// (http_test_server.py) answer with errors, resets and slow bodies.
struct SiteFile {
  std::string path;
  std::string bytes;
};
struct DifferentialSite {
  const char* name;
  int generatedPages;
  int generatorSeed;
  int serverSeed;
  const char* start;  // the page reserved: the crawl begins there
  std::vector<SiteFile> files;
  const char* writer = nullptr;  // a script of tests/ that writes the site into the folder it is given
};

// A page of links, a line of them each; "raw:" lines stand as written.
std::string linkLines(const std::vector<std::vector<std::string>>& lines) {
  std::string page;
  for (const std::vector<std::string>& line : lines) {
    for (const std::string& link : line) {
      page += link.rfind("raw:", 0) == 0 ? link.substr(4) : "<a href=\"" + link + "\">";
    }
    page += "\r\n";
  }
  return page;
}

const std::vector<DifferentialSite>& differentialSites() {
  static const std::vector<DifferentialSite> sites = {
      // Media repeated (the recent-link windows), one name in three folders (the first file kept
      // under it, the second under a numbered name, the third holds the first's bytes: it is that
      // file), media below the floor, a download that fails, error answers, a slow page, and the
      // site's index.
      {"classic", 120, 11, 5, "/extra.html",
       {{"x/same.jpg", std::string(9000, 'x')},
        {"y/same.jpg", std::string(9500, 'y')},
        {"z/same.jpg", std::string(9000, 'x')},
        {"tiny.png", std::string(300, 't')},
        {"extra.html", linkLines({{"x/same.jpg", "y/same.jpg", "tiny.png"},
                                  {"x/same.jpg", "y/same.jpg", "tiny.png"},
                                  {"x/same.jpg", "y/same.jpg", "tiny.png"},
                                  {"z/same.jpg"},
                                  {"@/_/reset?name=broken.jpg"},
                                  {"@/_/status?code=404&size=32000&name=gone.jpg"},
                                  {"@/_/status?code=500&size=12000&name=err.mpg"},
                                  {"@/_/slow?pieces=5&pause=0.1&size=300&x=slow.html"},
                                  {"index.html"}})}}},
      // Today's kinds: media by their path's suffix in any case, one name from two folders, one
      // below the floor, a ".GIF" discarded, a query after the suffix, a picture at two addresses, a
      // page sent as a video, and the pictures and videos the page shows.
      {"today", 60, 13, 9, "/extra.html",
       {{"x/clip.MP4", mediaBody(u".mp4", 9000, 'x')},
        {"y/clip.mp4", mediaBody(u".mp4", 9500, 'y')},
        {"photo.WEBP", mediaBody(u".webp", 8500, 'p')},
        {"again.webp", mediaBody(u".webp", 8500, 'p')},
        {"page.mp4", "<!DOCTYPE html>" + std::string(9000, ' ')},
        {"tiny.webp", mediaBody(u".webp", 300, 't')},
        {"anim.GIF", std::string(9000, 'g')},
        {"pic.jpg", mediaBody(u".jpg", 9100, 'j')},
        {"lazy.jpg", mediaBody(u".jpg", 9200, 'l')},
        {"v.webm", mediaBody(u".webm", 9300, 'v')},
        {"extra.html",
         linkLines({{"x/clip.MP4?x=1", "y/clip.mp4", "photo.WEBP#top", "tiny.webp"},
                    {"x/clip.MP4?x=1", "y/clip.mp4", "photo.WEBP#top", "tiny.webp"},
                    {"again.webp", "page.mp4"},
                    {"raw:</a><img src=\"photo.WEBP\"><picture><source srcset=\"pic.avif\"><img src=\"pic.jpg\"></picture>"
                     "<img data-src=\"lazy.jpg\" src=\"data:,\"><video><source src=\"v.webm\"></video>"},
                    {"@/_/status?code=403&size=32000&name=forbidden.jpg"},
                    {"anim.GIF", "@/_/reset?name=broken.webm"},
                    {"index.html"}})}}},
      // A page of four files of 1 MB, for a download folder of 3 MiB.
      {"little room", 0, 0, 3, "/big.html",
       {{"a.jpg", std::string(1000000, 'a')},
        {"b.jpg", std::string(1000000, 'b')},
        {"c.jpg", std::string(1000000, 'c')},
        {"d.jpg", std::string(1000000, 'd')},
        {"big.html", linkLines({{"a.jpg"}, {"b.jpg"}, {"c.jpg"}, {"d.jpg"}, {"next.html"}})},
        {"next.html", "next\r\n"}}},
      // For a download folder of 3 MiB: six files of 1 MB that fit one at a time but not four at
      // once, all below a floor of 1100 kB (each deleted once measured, so the room comes back),
      // and twelve pages after them.
      {"room for one file at a time", 0, 0, 5, "/big.html",
       {{"f1.jpg", std::string(1000000, '1')},
        {"f2.jpg", std::string(1000000, '2')},
        {"f3.jpg", std::string(1000000, '3')},
        {"f4.jpg", std::string(1000000, '4')},
        {"f5.jpg", std::string(1000000, '5')},
        {"f6.jpg", std::string(1000000, '6')},
        {"big.html", linkLines({{"f1.jpg"}, {"f2.jpg"}, {"f3.jpg"}, {"f4.jpg"}, {"f5.jpg"}, {"f6.jpg"},
                                {"p1.html", "p2.html", "p3.html", "p4.html", "p5.html", "p6.html"},
                                {"p7.html", "p8.html", "p9.html", "p10.html", "p11.html", "p12.html"}})},
        {"p1.html", "page 1"}, {"p2.html", "page 2"}, {"p3.html", "page 3"},
        {"p4.html", "page 4"}, {"p5.html", "page 5"}, {"p6.html", "page 6"},
        {"p7.html", "page 7"}, {"p8.html", "page 8"}, {"p9.html", "page 9"},
        {"p10.html", "page 10"}, {"p11.html", "page 11"}, {"p12.html", "page 12"}}},
      // For a program folder of 3 MiB: a page keeps a (1 MB) and b (1 MB, slow), and links the next
      // page, of 900 kB, which links c and d (500 kB each).
      {"little room for the page file", 0, 0, 4, "/big.html",
       {{"a.jpg", std::string(1000000, 'a')},
        {"c.jpg", std::string(500000, 'c')},
        {"d.jpg", std::string(500000, 'd')},
        {"big.html", linkLines({{"a.jpg"}, {"@/_/slow?pieces=4&size=250000&pause=0.5&x=b.jpg"}, {"next.html"}})},
        {"next.html", linkLines({{"c.jpg"}, {"d.jpg"}}) + std::string(900000, 'n')}}},
      // Today's Japanese web: a photo blog as Japanese blogs are written today.
      {"japanese blog", 0, 0, 7, "/index.html", {}, "japanese_blog.py"},
  };
  return sites;
}

const DifferentialSite& site(const std::string& name) {
  for (const DifferentialSite& s : differentialSites()) {
    if (s.name == name) return s;
  }
  throw std::invalid_argument("no site " + name);
}

// A site served on 127.0.0.1 for one test: its files, its server (answers after random waits of up
// to `waitMs`) and the log of the requests.
struct ServedSite {
  ServedSite(const DifferentialSite& site, int waitMs)
      : of(site), server(work.file("site"), work.file("requests.log"), waitMs, site.serverSeed) {
    std::filesystem::create_directories(work.file("site"));
    if (site.generatedPages > 0) generateSite(work.file("site"), server.port(), site.generatedPages, site.generatorSeed);
    if (site.writer != nullptr) {
      const std::string command = "python3 '" + testSourceFolder() + "/" + site.writer + "' '" + work.file("site") + "'";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::string here = server.url("/");
    for (const SiteFile& file : site.files) {
      std::string bytes = file.bytes;
      for (size_t at; (at = bytes.find("@/")) != std::string::npos;) bytes.replace(at, 2, here);
      std::filesystem::create_directories(std::filesystem::path(work.file("site/" + file.path)).parent_path());
      work.write("site/" + file.path, bytes);
    }
  }
  std::string log() const { return work.file("requests.log"); }
  std::string start() const { return server.url(of.start); }

  const DifferentialSite& of;
  TempFolder work;
  TestHttpServer server;
};

struct Outcome : CrawlFiles {
  std::vector<std::u16string> counts;
  std::vector<std::string> requests;  // the addresses asked for, each once (libcurl asks again when a
                                      // kept-alive connection was closed under it)
  std::u16string lastWord;
};

Outcome crawl(const ServedSite& served, CrawlLimits limits, const std::u16string& line7 = u"") {
  const TestHttpServer& server = served.server;
  const std::string requestLog = served.log();
  TempFolder program;
  const std::string downloads = program.file("downloads");
  std::filesystem::create_directory(downloads);
  CrawlerSettings settings = defaultSettings(downloads, u"01-23-2004");
  settings.sizeFloorKb = std::u16string(1, u'8');  // 8 kB: some files of the site fall below
  settings.reserved = line7;
  writeSettings(program.path(), settings);
  program.write("yoyaku.txt", served.start() + "\r\n\r\n\r\n");
  std::ofstream(requestLog, std::ios::trunc).close();  // the requests of this crawl only
  CurlHttpClient http("Harvalo", limits.httpTimeouts(HttpTimeouts().withConnectMs(5000).withStallMs(5000)));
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
  const ServedSite served(site("classic"), GetParam());
  const Outcome one = crawl(served, CrawlLimits::oneAtATime());
  ASSERT_EQ(one.lastWord, u"調査完了です！！");
  ASSERT_GT(one.store.size(), 120u * 192);
  ASSERT_GT(one.downloads.size(), 20u);
  ASSERT_EQ(std::count_if(one.downloads.begin(), one.downloads.end(),
                          [](const auto& file) { return file.first.find("-same") != std::string::npos; }), 2);
  const Outcome several = crawl(served, CrawlLimits{});
  expectSame(one, several);
  std::printf("%zu records, %zu files kept, %zu requests\n", one.store.size() / 192, one.downloads.size(),
              one.requests.size());
}

// Today's Japanese web (tests/japanese_blog.py): a compressed index, a Shift_JIS diary, stylesheets
// whose pictures stand at their place, pictures at addresses of no kind named by their first bytes,
// full sizes, videos and a player's page; names in Japanese. Answered in a scrambled order, several
// transfers keep what one at a time keeps.
TEST_P(DifferentialCrawlTest, AJapanesePhotoBlogSeveralTransfersLeaveWhatOneAtATimeLeaves) {
  const ServedSite served(site("japanese blog"), GetParam());
  const Outcome one = crawl(served, CrawlLimits::oneAtATime(), u"kinds=today");
  ASSERT_EQ(one.lastWord, u"調査完了です！！");
  ASSERT_EQ(one.downloads.size(), 15u);
  ASSERT_EQ(one.store.size(), 4u * 192);
  const Outcome several = crawl(served, CrawlLimits{}, u"kinds=today");
  expectSame(one, several);
}

// The same with today's web chosen: media by their path's suffix in any case, one name from two
// folders, one below the floor, a ".GIF" discarded, a query after the suffix, and the pictures and
// videos the page shows.
TEST_P(DifferentialCrawlTest, WithTodaysKindsChosenSeveralTransfersLeaveWhatOneAtATimeLeaves) {
  const ServedSite served(site("today"), GetParam());
  const Outcome one = crawl(served, CrawlLimits::oneAtATime(), u"kinds=today");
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
  const Outcome several = crawl(served, CrawlLimits{}, u"kinds=today");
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

// The same end (status and messages) and every file the same; the requests are not compared: a
// download given back is asked again.
void expectSameEnd(const RoomOutcome& one, const RoomOutcome& several) {
  EXPECT_EQ(several.status, one.status);
  EXPECT_EQ(several.messages, one.messages);
  expectSame(one, several);
}

// `downloads` empty: the program folder is itself on a small file system, its download folder in
// it.
// `again`: a start after an earlier crawl in the same program folder, its files as they were.
RoomOutcome crawlWithLittleRoom(const ServedSite& served, CrawlLimits limits, std::string downloads,
                                const std::u16string& floorKb = u"10", const TempFolder* again = nullptr) {
  const std::string requestLog = served.log();
  TempFolder fresh;
  const TempFolder& program = again != nullptr ? *again : fresh;
  std::optional<SmallFolder> small;
  if (downloads.empty()) {
    small.emplace(program.path());
    downloads = program.file("downloads");
  }
  std::filesystem::create_directories(program.file("downloads"));  // read by readCrawlFiles
  if (again == nullptr) {
    for (const auto& entry : std::filesystem::directory_iterator(downloads)) std::filesystem::remove_all(entry.path());
    CrawlerSettings settings = defaultSettings(downloads, u"01-23-2004");
    settings.sizeFloorKb = floorKb;
    writeSettings(program.path(), settings);
    program.write("yoyaku.txt", served.start() + "\r\n\r\n\r\n");
  }
  std::ofstream(requestLog, std::ios::trunc).close();
  CurlHttpClient http("Harvalo", limits.httpTimeouts(HttpTimeouts().withConnectMs(5000).withStallMs(5000)));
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
  const ServedSite served(site("little room"), GetParam());

  const RoomOutcome one = crawlWithLittleRoom(served, CrawlLimits::oneAtATime(), room.path);
  ASSERT_EQ(one.status, 1);
  ASSERT_EQ(one.messages.size(), 1u);
  ASSERT_EQ(one.messages[0].rfind(u"ダウンロードフォルダーにファイルを保存できないため、調査を中断しました。", 0), 0u)
      << toUtf8(one.messages[0]);
  ASSERT_NE(one.messages[0].find(u"「" + fromUtf8(room.path) + u"」に書き込む空きがありません"), std::u16string::npos);
  ASSERT_NE(one.messages[0].find(u"（エラー 61）"), std::u16string::npos);
  ASSERT_EQ(one.downloads.size(), 3u);
  // The page in hand waits for the next start: it was the reservation, which is back in its file.
  ASSERT_EQ(one.reservations, served.start() + "\r\n\r\n\r\n");
  const RoomOutcome several = crawlWithLittleRoom(served, CrawlLimits{}, room.path);
  expectSameEnd(one, several);
}

// The same full folder, then room made (the file system grown): the next start takes the page up
// again and keeps what the full run missed; what it kept already is found by its name and bytes and
// is not kept twice.
TEST_P(DifferentialCrawlTest, AfterAFullFolderTheNextStartKeepsWhatTheRunMissedAndNothingTwice) {
  TempFolder work;
  SmallFolder room(work.file("room"));
  if (!room.mounted) GTEST_SKIP() << "a small file system (tmpfs of 3 MiB) could not be mounted here";
  const ServedSite served(site("little room"), GetParam());
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    for (const auto& entry : std::filesystem::directory_iterator(room.path)) std::filesystem::remove_all(entry.path());
    ASSERT_EQ(std::system(("mount -o remount,size=3m '" + room.path + "'").c_str()), 0);
    TempFolder program;
    CrawlerSettings settings = defaultSettings(room.path, u"01-23-2004");
    settings.sizeFloorKb = u"10";
    writeSettings(program.path(), settings);
    program.write("yoyaku.txt", served.start() + "\r\n\r\n\r\n");
    const RoomOutcome full = crawlWithLittleRoom(served, limits, room.path, u"10", &program);
    ASSERT_EQ(full.status, 1);
    ASSERT_EQ(full.downloads.size(), 3u);
    ASSERT_EQ(std::system(("mount -o remount,size=8m '" + room.path + "'").c_str()), 0);
    const RoomOutcome next = crawlWithLittleRoom(served, limits, room.path, u"10", &program);
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(next.messages.empty());
    EXPECT_EQ(next.lastWord, u"調査完了です！！");
    ASSERT_EQ(next.downloads.size(), 4u);  // a, b, c once each, and d
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(next.downloads[i], full.downloads[i]);
    EXPECT_EQ(next.counts.back(), u"   4");  // the three found again count as kept
    EXPECT_EQ(testing::storeEntriesOf(next.store), (testing::StoreEntries{{"1", served.server.url("/next.html")}}));
  }
}

// Downloads that fill the little room together and fit one at a time: once the room has run out
// with several in flight, each is fetched alone at its turn, the next as soon as its turn comes,
// and the crawl goes on through the pages decided meanwhile (it once waited for room for ever
// there, the download at the front never started). Every file as one transfer at a time leaves it.
TEST_P(DifferentialCrawlTest, WithRoomForOneFileAtATimeSeveralTransfersCrawlOnAsOneAtATimeDoes) {
  TempFolder work;
  SmallFolder room(work.file("room"));
  if (!room.mounted) GTEST_SKIP() << "a small file system (tmpfs of 3 MiB) could not be mounted here";
  const ServedSite served(site("room for one file at a time"), GetParam());

  const RoomOutcome one = crawlWithLittleRoom(served, CrawlLimits::oneAtATime(), room.path, u"1100");
  ASSERT_EQ(one.status, 0);
  ASSERT_TRUE(one.messages.empty());
  ASSERT_EQ(one.lastWord, u"調査完了です！！");
  ASSERT_EQ(one.pageFile, "page 12\r\n");
  const RoomOutcome several = crawlWithLittleRoom(served, CrawlLimits{}, room.path, u"1100");
  expectSameEnd(one, several);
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
  const ServedSite served(site("little room for the page file"), GetParam());
  const std::string next = served.work.read("site/next.html");

  const RoomOutcome one = crawlWithLittleRoom(served, CrawlLimits::oneAtATime(), "");
  ASSERT_EQ(one.status, 1);
  ASSERT_EQ(one.messages.size(), 1u);
  ASSERT_EQ(one.messages[0].rfind(u"ダウンロードフォルダーにファイルを保存できないため、調査を中断しました。", 0), 0u)
      << toUtf8(one.messages[0]);
  ASSERT_NE(one.messages[0].find(u"「<program>/downloads」に書き込む空きがありません"), std::u16string::npos);
  ASSERT_NE(one.messages[0].find(u"（エラー 61）"), std::u16string::npos);
  ASSERT_EQ(one.downloads.size(), 2u);
  ASSERT_EQ(one.pageFile.size(), next.size() + 2);
  // The page in hand, the next page, waits for the next start: its record queued again.
  const testing::StoreEntries records = testing::storeEntriesOf(one.store);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records[0].first, "0");
  const RoomOutcome several = crawlWithLittleRoom(served, CrawlLimits{}, "");
  expectSameEnd(one, several);
}

INSTANTIATE_TEST_SUITE_P(Answers, DifferentialCrawlTest, ::testing::Values(0, 30),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == 0 ? std::string("AtOnce") : std::string("AfterRandomWaits");
                         });

}  // namespace
}  // namespace harvalo
