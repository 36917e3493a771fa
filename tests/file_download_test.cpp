// The file downloader inside a crawl against a server on 127.0.0.1: names, the size floor, the
// kept count in the window, repeated names (never a file replaced, on one run or the next), error
// answers, bodies that are not of their kind and pictures met twice (today's kinds), and transfers
// that fail, stall or never end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <cerrno>
#include <sys/xattr.h>

#include "cp932.h"
#include "crawler_fixture.h"
#include "fetched.h"
#include "media_body.h"
#include "origin_mark.h"
#include "query_value.h"
#include "settings_file.h"
#include "store_fixtures.h"

namespace harvalo {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using testing::TempFolder;
using testing::TestHttpServer;

class FileDownloadTest : public ::testing::Test, public testing::CrawlerFixture {
 protected:
  // A page at /media.html linking `paths` (quoted), reserved for the crawl.
  void page(const std::vector<std::string>& paths) {
    std::string html;
    for (const auto& p : paths) html += "<a href=\"" + p + "\">x</a>\r\n";
    site.write("media.html", html);
    reserve(server.url("/media.html"));
  }
  // A program folder of its own for a run: settings naming `downloads` (floor 0), the media page
  // reserved, an empty store.
  void prepareProgram(const TempFolder& program, const std::string& downloads) {
    CrawlerSettings settings = defaultSettings(program.path(), u"01-23-2004");
    settings.downloadFolder = fromUtf8(downloads);
    settings.sizeFloorKb = u"0";
    harvalo::writeSettings(program.path(), settings);
    program.write("yoyaku.txt", server.url("/media.html") + "\r\n\r\n\r\n");
    program.write("keyurl.dat", "");
  }
  // The name the downloader gives a link of the test server: "127.0.0.1" gives host letters
  // "120"; the reserved page leaves the queue cursor at 0.
  static std::string named(const std::string& tail, const std::string& position = "0000-1") {
    return "23-2004-" + position + "-120-" + tail;
  }
  // The names of `files` from their name tail on (after the host letters "120"), sorted.
  static std::vector<std::string> tails(const Files& files) {
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(file.first.substr(file.first.find("-120-") + 5));
    std::sort(result.begin(), result.end());
    return result;
  }
  static std::vector<std::string> names(const Files& files) {
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(file.first);
    return result;
  }
};

TEST_F(FileDownloadTest, TheSizeFloorKeepsExactlyTheFloorAndDeletesOneByteLess) {
  site.write("exact.jpg", std::string(2000, 'e'));
  site.write("under.jpg", std::string(1999, 'u'));
  site.write("empty.png", "");
  site.write("clip.mpg", std::string(5000, 'v'));
  writeSettings("2");
  page({"exact.jpg", "under.jpg", "empty.png", "clip.mpg"});
  run();
  EXPECT_EQ(downloads(), (Files{{named("clip.mpg"), std::string(5000, 'v')}, {named("exact.jpg"), std::string(2000, 'e')}}));
  EXPECT_EQ(crawler->state().keptCount, 2);
  EXPECT_EQ(view.counterHistory, (std::vector<std::u16string>{u"0", u"   1", u"   1", u"   1", u"   2"}));
  EXPECT_EQ(view.counter, u"   2");
  EXPECT_TRUE(platform.messages.empty());
}

// Two links of one page that give one name: the second takes the next free name, unless it holds
// the first one's bytes (the same file at two addresses): then it is that file, and counts.
TEST_F(FileDownloadTest, TwoLinksWithOneNameKeepTwoFilesUnlessTheyHoldTheSameBytes) {
  for (const char* sub : {"a", "b", "c"}) std::filesystem::create_directories(site.file(sub));
  site.write("a/same.jpg", "first");
  site.write("b/same.jpg", "second");
  site.write("c/same.jpg", "first");
  writeSettings("0");
  page({"a/same.jpg", "b/same.jpg", "c/same.jpg"});
  run();
  EXPECT_EQ(downloads(), (Files{{named("same-2.jpg"), "second"}, {named("same.jpg"), "first"}}));
  EXPECT_EQ(crawler->state().keptCount, 3);
  EXPECT_EQ(view.counter, u"   3");
}

// The attribute `name` of the file at `path`; nothing when it has none.
std::optional<std::string> attribute(const std::string& path, const char* name) {
  char value[1024];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(size));
}

// Each kept file is marked with its address and the page that linked it, as browsers mark a
// download: never with a user name, a password or a fragment, its query kept. The mark goes on the
// part file before it takes its name, so a file found already holding the bytes is not touched. A
// file system that refuses the marks keeps the file all the same, and nothing is said.
TEST_F(FileDownloadTest, KeptFilesCarryTheirOriginAndAFileFoundKeptIsLeftAsItWas) {
  // Pictures by their first bytes too, for today's kinds.
  const std::string foundBytes = testing::mediaBody(u".jpg", 300, 'f');
  site.write("found.jpg", foundBytes);
  site.write("new.jpg", testing::mediaBody(u".jpg", 300, 'n'));
  site.write("guarded.jpg", testing::mediaBody(u".jpg", 300, 'g'));
  const std::string root = server.url("/");  // "http://127.0.0.1:PORT/"
  const std::string withUser = "http://user:secret@" + root.substr(7);
  site.write("media.html", "<a href=\"" + root + "found.jpg\">\r\n<a href=\"" + root + "new.jpg\">\r\n<a href=\"" +
                               withUser + "guarded.jpg\">\r\n");
  const std::string page = root + "media.html?token=abc";
  struct Mode {
    const char* what;
    SetAttribute set;  // the file system's answer to an attribute
    std::u16string line7;
  };
  SetAttribute refuses = [](const char*, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
  };
  const Mode modes[] = {{"attributes taken", ::setxattr, u""},
                        {"attributes taken, today's web", ::setxattr, u"kinds=today"},
                        {"attributes refused", refuses, u""}};
  // The test's own file system may keep no user attributes: then only what was asked is seen.
  folder.write("probe", "");
  const bool takesAttributes = ::setxattr(folder.file("probe").c_str(), "user.probe", "1", 1, 0) == 0;
  for (const Mode& mode : modes) {
    for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
      SCOPED_TRACE(std::string(mode.what) + ", transfers " + std::to_string(limits.transfers));
      std::filesystem::remove_all(downloadFolder());
      std::filesystem::create_directory(downloadFolder());
      // Kept on an earlier run, under the name this run gives it.
      std::ofstream(downloadFolder() + "/" + named("found.jpg"), std::ios::binary) << foundBytes;
      folder.write("keyurl.dat", "");
      writeSettings("0", -1, mode.line7);
      platform.originMarks.clear();
      platform.onMark = [&](const ScriptedPlatform::OriginMark& mark) {
        writeOriginAttributes(mark.path, mark.address, mark.referrer, mode.set);
      };
      // The page as the user reserved it: a fragment, and a query that may hold a token.
      reserve(page + "#top");
      run(limits);
      platform.onMark = nullptr;
      // (The link with a user name names its file by the letters of that name.)
      const std::vector<std::string> kept = names(downloads());
      ASSERT_EQ(kept.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.begin() + 2), (std::vector<std::string>{named("found.jpg"), named("new.jpg")}));
      EXPECT_EQ(kept[2].substr(kept[2].size() - 12), "-guarded.jpg");
      EXPECT_EQ(crawler->state().keptCount, 3);
      EXPECT_TRUE(platform.messages.empty());
      // Each file that took its name was marked as a part file, with its address as asked.
      std::vector<std::pair<std::string, std::string>> marked;
      for (const auto& mark : platform.originMarks) {
        EXPECT_TRUE(FileDownloads::isPartialDownloadName(mark.path.substr(mark.path.find_last_of('/') + 1))) << mark.path;
        EXPECT_EQ(mark.referrer, page);
        marked.emplace_back(mark.address, mark.referrer);
      }
      std::sort(marked.begin(), marked.end());
      EXPECT_EQ(marked, (std::vector<std::pair<std::string, std::string>>{
                            {root + "found.jpg", page}, {root + "guarded.jpg", page}, {root + "new.jpg", page}}));
      const std::string found = downloadFolder() + "/" + named("found.jpg");
      EXPECT_EQ(attribute(found, "user.xdg.origin.url"), std::nullopt);  // untouched
      for (const auto& [name, tail] : {std::pair(kept[1], "new.jpg"), std::pair(kept[2], "guarded.jpg")}) {
        const std::string path = downloadFolder() + "/" + name;
        if (mode.set == ::setxattr && takesAttributes) {
          EXPECT_EQ(attribute(path, "user.xdg.origin.url"), root + tail);
          EXPECT_EQ(attribute(path, "user.xdg.referrer.url"), page);
        } else if (mode.set != ::setxattr) {
          EXPECT_EQ(attribute(path, "user.xdg.origin.url"), std::nullopt);
        }
      }
    }
  }
}

// Bytes that read as MPEG-TS (a sync byte every 188 bytes) or fragmented MP4 (ISO boxes).
std::string transportPackets(size_t packets, char fill) {
  std::string bytes;
  for (size_t i = 0; i < packets; ++i) bytes += "\x47" + std::string(187, fill);
  return bytes;
}
std::string isoBox(const char* type, size_t size, char fill) {
  std::string box = {0, 0, static_cast<char>(size >> 8), static_cast<char>(size & 0xFF)};
  return box + type + std::string(size - 8, fill);
}

// With today's web, a streamed video the page names (a video's src, a source typed as a playlist,
// a link) is kept as one file: its best variant's map and segments joined, named from its
// playlist with the suffix of what its segments are, the query left out; the playlist is never
// filed as a page. Byte ranges are asked for; a server that answers one with the whole file, a
// live playlist and a protected one are passed over, and so is every stream when videos are
// dropped. Without today's web a playlist's link is a page, as before.
TEST_F(FileDownloadTest, WithTodaysWebAStreamedVideoIsKeptAsOneFile) {
  for (const char* place : {"v", "v/hi", "v/lo", "ts", "hls", "r", "live", "key"}) std::filesystem::create_directories(site.file(place));
  site.write("v/master.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=640x360\nlo/i.m3u8\n"
                              "#EXT-X-STREAM-INF:BANDWIDTH=3000000,RESOLUTION=1280x720\nhi/i.m3u8\n");
  const auto media = [](const std::vector<std::string>& uris, const std::string& map) {
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    if (!map.empty()) text += "#EXT-X-MAP:URI=\"" + map + "\"\n";
    for (const std::string& uri : uris) text += "#EXTINF:2,\n" + uri + "\n";
    return text + "#EXT-X-ENDLIST\n";
  };
  site.write("v/hi/i.m3u8", media({"s0.m4s", "s1.m4s", "s2.m4s"}, "init.mp4"));
  site.write("v/lo/i.m3u8", media({"s0.m4s"}, "init.mp4"));
  const std::string init = isoBox("ftyp", 24, 'i') + isoBox("moov", 600, 'm');
  site.write("v/hi/init.mp4", init);
  site.write("v/lo/init.mp4", isoBox("ftyp", 24, 'l'));
  std::string fragmented = init;
  for (int i = 0; i < 3; ++i) {
    const std::string part = isoBox("moof", 300, char('0' + i)) + isoBox("mdat", 2000, char('a' + i));
    site.write("v/hi/s" + std::to_string(i) + ".m4s", part);
    fragmented += part;
  }
  site.write("v/lo/s0.m4s", isoBox("moof", 100, 'x'));
  std::string transport;
  for (int i = 0; i < 3; ++i) {
    const std::string part = transportPackets(20, char('p' + i));
    site.write("ts/seg" + std::to_string(i) + ".ts", part);
    transport += part;
  }
  site.write("ts/index.m3u8", media({"seg0.ts", "seg1.ts", "seg2.ts"}, ""));
  site.write("hls/x", media({"/ts/seg0.ts"}, ""));  // a playlist by its type alone
  const std::string one = transportPackets(30, 'r');
  site.write("r/one.ts", one);
  site.write("r/index.m3u8", "#EXTM3U\n#EXTINF:2,\n#EXT-X-BYTERANGE:1880@0\none.ts\n#EXTINF:2,\n#EXT-X-BYTERANGE:3760\none.ts\n"
                             "#EXT-X-ENDLIST\n");
  site.write("r/whole.m3u8", "#EXTM3U\n#EXTINF:2,\n#EXT-X-BYTERANGE:1880@0\none.ts?whole\n#EXT-X-ENDLIST\n");
  site.write("live/index.m3u8", "#EXTM3U\n#EXTINF:2,\n/ts/seg0.ts\n");
  site.write("key/index.m3u8", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:2,\n/ts/seg0.ts\n#EXT-X-ENDLIST\n");
  site.write("media.html", "<video src=\"v/master.m3u8?t=abc\"></video>\r\n<a href=\"ts/index.m3u8\">ts</a>\r\n"
                           "<video><source src=\"hls/x\" type=\"application/x-mpegURL\"></video>\r\n"
                           "<a href=\"r/index.m3u8\">r</a>\r\n<a href=\"r/whole.m3u8\">w</a>\r\n"
                           "<a href=\"live/index.m3u8\">l</a>\r\n<a href=\"key/index.m3u8\">k</a>\r\n");
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    std::filesystem::remove_all(downloadFolder());
    std::filesystem::create_directory(downloadFolder());
    folder.write("keyurl.dat", "");
    writeSettings("0", -1, u"kinds=today");
    reserve(server.url("/media.html"));
    run(limits);
    // (The ranges' stream is named "index" too: it takes a numbered name.)
    EXPECT_EQ(downloads(), (Files{{named("index-2.ts"), one.substr(0, 188 * 30)},
                                  {named("index.ts"), transport},
                                  {named("master.mp4"), fragmented},
                                  {named("x.ts"), transport.substr(0, 188 * 20)}}));
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(storeRecords().empty());  // no playlist is a page
  }
  // Videos dropped: no stream.
  std::filesystem::remove_all(downloadFolder());
  std::filesystem::create_directory(downloadFolder());
  folder.write("keyurl.dat", "");
  writeSettings("0", 1, u"kinds=today");
  reserve(server.url("/media.html"));
  run();
  EXPECT_TRUE(downloads().empty());
  // Without today's web the playlists' links are pages.
  folder.write("keyurl.dat", "");
  writeSettings("0");
  reserve(server.url("/media.html"));
  run();
  EXPECT_TRUE(downloads().empty());
  EXPECT_EQ(storeRecords().size(), 5u);
}

// A reserved gallery crawled again on another run (the same day of any month gives the same
// names): what the first run kept is never replaced, nor deleted by a floor raised since. The
// same bytes fetched again are the file kept before and count; new bytes take a numbered name.
TEST_F(FileDownloadTest, ALaterRunNeverReplacesOrDeletesAnEarlierFile) {
  site.write("old.jpg", std::string(110000, 'o'));
  site.write("p1.jpg", std::string(120000, '1'));
  page({"old.jpg", "p1.jpg"});
  const Files first = {{named("old.jpg"), std::string(110000, 'o')}, {named("p1.jpg"), std::string(120000, '1')}};
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    for (const auto& [name, bytes] : downloads()) std::filesystem::remove(downloadFolder() + "/" + name);
    writeSettings("100");
    reserve(server.url("/media.html"));
    run(limits);
    ASSERT_EQ(downloads(), first);
    // The floor raised to 150: both fall below it, and both earlier files stay.
    writeSettings("150");
    reserve(server.url("/media.html"));
    run(limits);
    EXPECT_EQ(downloads(), first);
    EXPECT_EQ(crawler->state().keptCount, 0);
    // The floor as before: the same bytes are the files kept before.
    writeSettings("100");
    reserve(server.url("/media.html"));
    run(limits);
    EXPECT_EQ(downloads(), first);
    EXPECT_EQ(crawler->state().keptCount, 2);
    EXPECT_EQ(view.counter, u"   2");
    // The site changed one picture: it takes a name of its own.
    site.write("old.jpg", std::string(130000, 'n'));
    reserve(server.url("/media.html"));
    run(limits);
    Files now = first;
    now.insert(now.begin(), {named("old-2.jpg"), std::string(130000, 'n')});
    EXPECT_EQ(downloads(), now);
    EXPECT_EQ(crawler->state().keptCount, 2);
    site.write("old.jpg", std::string(110000, 'o'));
  }
  EXPECT_TRUE(platform.messages.empty());
}

// An answer whose status (after redirects) is outside 200-299 is an error page, however big, not
// the file: nothing is kept or counted, and the crawl goes on; with today's kinds too.
TEST_F(FileDownloadTest, ErrorAnswersAreNotKept) {
  auto status = [this](int code, const std::string& name, int size = 32000) {
    return server.url("/_/status?code=" + std::to_string(code) + "&size=" + std::to_string(size) + "&name=" + name);
  };
  auto redirect = [this](int code, const std::string& to, const std::string& name) {
    return server.url("/_/redirect?code=" + std::to_string(code) + "&to=" + testing::queryValue(to) + "&name=" + name);
  };
  site.write("moved.jpg", testing::mediaBody(u".jpg", 3000, 'm'));
  site.write("good.png", testing::mediaBody(u".png", 3000, 'g'));
  const std::vector<std::string> links = {
      status(404, "gone.jpg"),      status(403, "forbidden.jpg"), status(429, "busy.jpg"),
      status(500, "err.png"),       status(410, "clip.mpg"),      status(503, "late.jpg", 0),
      redirect(302, status(404, "x"), "lost.jpg"),
      redirect(301, "/moved.jpg", "moved.jpg"),  // 301 then 200: the file
      status(204, "none.jpg", 0),                // a success without a body: an empty file
      "good.png",
  };
  for (const std::u16string& line7 : {std::u16string(), std::u16string(u"kinds=today")}) {
    for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
      SCOPED_TRACE(toUtf8(line7) + " " + std::to_string(limits.transfers));
      for (const auto& [name, bytes] : downloads()) std::filesystem::remove(downloadFolder() + "/" + name);
      writeSettings("0", -1, line7);
      page(links);
      run(limits);
      Files kept = {{named("good.png"), testing::mediaBody(u".png", 3000, 'g')},
                    {named("moved.jpg"), testing::mediaBody(u".jpg", 3000, 'm')}};
      // An empty body is kept by the floor of 0, but it is no picture of today's kinds.
      if (line7.empty()) kept.push_back({named("none.jpg"), ""});
      EXPECT_EQ(names(downloads()), names(kept));
      EXPECT_EQ(downloads(), kept);
      EXPECT_EQ(crawler->state().keptCount, static_cast<long>(kept.size()));
      EXPECT_EQ(view.address, u"調査完了です！！");
      EXPECT_TRUE(platform.messages.empty());
    }
  }
}

// With today's kinds chosen, a body that is not a file of its kind (a page sent with 200, a text, a
// picture of another kind, a truncated one) is not kept; without them it is, as it always was.
TEST_F(FileDownloadTest, WithTodaysKindsABodyNotOfItsKindIsNotKept) {
  site.write("page.jpg", "\r\n  <!DOCTYPE html><html><body>Please log in</body></html>" + std::string(3000, ' '));
  site.write("text.bmp", "BM is how this text begins" + std::string(3000, '.'));
  site.write("png.webp", testing::mediaBody(u".png", 3000, 'p'));
  site.write("cut.png", "\x89PN");
  site.write("clip.MP4", testing::mediaBody(u".mp4", 3000, 'c'));
  site.write("photo.jpg", testing::mediaBody(u".jpg", 3000, 'j'));
  writeSettings("0", -1, u"kinds=today");
  page({"page.jpg", "text.bmp", "png.webp", "cut.png", "clip.MP4", "photo.jpg"});
  run();
  EXPECT_EQ(downloads(), (Files{{named("clip.mp4"), testing::mediaBody(u".mp4", 3000, 'c')},
                                {named("photo.jpg"), testing::mediaBody(u".jpg", 3000, 'j')}}));
  EXPECT_EQ(crawler->state().keptCount, 2);

  for (const auto& [name, bytes] : downloads()) std::filesystem::remove(downloadFolder() + "/" + name);
  writeSettings("0");
  reserve(server.url("/media.html"));
  run();
  EXPECT_EQ(tails(downloads()), (std::vector<std::string>{"cut.png", "page.jpg", "photo.jpg"}));
}

// With today's kinds chosen, the same picture at several addresses (sizes of a CDN, a query that
// changes) is kept once in a run; the count counts it once. Without them every name is kept.
TEST_F(FileDownloadTest, WithTodaysKindsAPictureIsKeptOnceInARun) {
  const std::string picture = testing::mediaBody(u".webp", 5000, 'w');
  site.write("a.webp", picture);
  site.write("b.webp", picture);
  site.write("other.webp", testing::mediaBody(u".webp", 5000, 'o'));
  site.write("x.jpg", testing::mediaBody(u".jpg", 5000, 'x'));
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    for (const auto& [name, bytes] : downloads()) std::filesystem::remove(downloadFolder() + "/" + name);
    writeSettings("0", -1, u"kinds=today");
    page({"a.webp?v=1", "x.jpg", "b.webp", "other.webp", "a.webp?v=2"});
    run(limits);
    EXPECT_EQ(downloads(), (Files{{named("a.webp"), picture},
                                  {named("other.webp"), testing::mediaBody(u".webp", 5000, 'o')},
                                  {named("x.jpg"), testing::mediaBody(u".jpg", 5000, 'x')}}));
    EXPECT_EQ(crawler->state().keptCount, 3);
    EXPECT_EQ(view.counter, u"   3");
  }
}

TEST_F(FileDownloadTest, FailedTransfersLeaveNothing) {
  site.write("good.jpg", std::string(3000, 'g'));
  writeSettings("0");
  // (A stalled download is the scripted crawl's, on its clock: misbehaving_servers_test.cpp.)
  page({"http://127.0.0.1:1/photos/unreachable.jpg", server.url("/_/endless?name=endless.mpg"),
        server.url("/_/reset?name=reset.jpg"), "good.jpg"});
  run(CrawlLimits().withMaxDownloadBytes(1 << 20));
  EXPECT_EQ(downloads(), (Files{{named("good.jpg"), std::string(3000, 'g')}}));
  EXPECT_EQ(crawler->state().keptCount, 1);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FileDownloadTest, LinksWithoutANameAreNotDownloaded) {
  site.write("a.jpg", "short link");
  writeSettings("0");
  // "http://127.0.0.1:PORT/a.jpg" has a name tail; these do not, or would leave the folder.
  page({"http://h/a.jpg", server.url("/d/x/a.rm")});
  run();
  EXPECT_TRUE(downloads().empty());
  EXPECT_EQ(crawler->state().keptCount, 0);
  EXPECT_EQ(server.requests(), std::vector<std::string>{"/media.html"});
}

// A download folder that is not named in full would put files wherever the crawler runs (the root
// of the file system for an empty line): the run ends before anything is taken, the user is told
// what to do, and the reservation and the store stay as they were.
TEST_F(FileDownloadTest, AnEmptyOrRelativeDownloadFolderEndsTheRunBeforeAnythingIsTaken) {
  site.write("a.jpg", std::string(3000, 'a'));
  const std::string workingFolder = std::filesystem::current_path().string();
  const size_t asked = server.requests().size();
  for (const char16_t* line1 : {u"", u"   ", u"downloads", u".", u"./downloads/"}) {
    TempFolder cwd;
    std::filesystem::current_path(cwd.path());
    ScriptedPlatform p;
    testing::ScriptedCrawlerView v;
    CrawlerSettings settings = defaultSettings(folder.path(), u"01-23-2004");
    settings.downloadFolder = line1;
    settings.sizeFloorKb = u"0";
    harvalo::writeSettings(folder.path(), settings);
    page({"a.jpg"});
    folder.write("keyurl.dat", testing::rawStore({{"0", server.url("/next.html")}}));
    const std::string before = folder.read("yoyaku.txt") + folder.read("keyurl.dat");
    Crawler c(folder.path(), v, p, http);
    EXPECT_EQ(c.run(), 1);
    std::filesystem::current_path(workingFolder);
    ASSERT_EQ(p.messages.size(), 1u) << toUtf8(line1);
    EXPECT_NE(p.messages[0].text.find(u"ダウンロードフォルダー"), std::u16string::npos);
    EXPECT_NE(p.messages[0].text.find(u"調査を始めずに終了しました"), std::u16string::npos);
    EXPECT_NE(p.messages[0].text.find(u"環境設定でダウンロードフォルダーを選んでから"), std::u16string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << toUtf8(line1);
    EXPECT_EQ(folder.read("yoyaku.txt") + folder.read("keyurl.dat"), before);
  }
  EXPECT_EQ(server.requests().size(), asked);
}

// A download folder that is not there (never made, or gone with a moved program folder), a file in
// its place, a folder that takes no file, or one on a full disk: the run ends before a record is
// taken (a crawl of pages alone would use up their records and never collect their files), and the
// user is told what is wrong and what to do.
TEST_F(FileDownloadTest, ADownloadFolderThatCannotTakeFilesEndsTheRunBeforeARecordIsTaken) {
  struct Case {
    const char* what;
    std::function<std::string(TempFolder&)> make;  // the folder named in the settings
    const char16_t* says;
    const char16_t* toDo;
  } cases[] = {
      {"missing", [](TempFolder& t) { return t.file("never-made"); }, u"がありません", u"環境設定で"},
      {"a moved program folder", [](TempFolder& t) { return t.file("old-program-folder/"); }, u"がありません", u"環境設定で"},
      {"a file", [](TempFolder& t) { t.write("a-file", "x"); return t.file("a-file"); }, u"がありません", u"環境設定で"},
      {"read-only",
       [](TempFolder& t) {
         std::filesystem::create_directory(t.file("read-only"));
         std::filesystem::permissions(t.file("read-only"), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_exec);
         return t.file("read-only");
       },
       u"にファイルを書き込めません", u"環境設定で"},
      {"full",
       [](TempFolder& t) {
         std::filesystem::create_directory(t.file("full"));
         // A tmpfs of one page, filled: it takes no block more.
         if (std::system(("mount -t tmpfs -o size=4k tmpfs '" + t.file("full") + "' 2>/dev/null").c_str()) != 0) return std::string();
         std::ofstream(t.file("full/filler"), std::ios::binary) << std::string(4096, 'f');
         return t.file("full");
       },
       u"のあるディスクに空きがありません", u"空きを作ってから"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "read-only" && geteuid() == 0) continue;  // root writes there all the same
    TempFolder program, places;
    ScriptedPlatform p;
    testing::ScriptedCrawlerView v;
    const std::string named = c.make(places);
    if (named.empty()) continue;  // no tmpfs here
    prepareProgram(program, named);
    program.write("keyurl.dat", testing::rawStore({{"1", server.url("/seen.html")}, {"0", server.url("/next.html")}}));
    site.write("media.html", "<a href=\"a.jpg\">\r\n<a href=\"next.html\">\r\n");
    const std::string reserved = program.read("yoyaku.txt");
    const testing::StoreEntries records = testing::storeEntriesOf(program.read("keyurl.dat"));
    const size_t asked = server.requests().size();
    Crawler run1(program.path(), v, p, http);
    EXPECT_EQ(run1.run(), 1);
    if (std::string(c.what) == "full") (void)!std::system(("umount '" + named + "'").c_str());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_NE(p.messages[0].text.find(u"「" + fromUtf8(named) + u"」" + c.says), std::u16string::npos)
        << toUtf8(p.messages[0].text);
    EXPECT_NE(p.messages[0].text.find(c.toDo), std::u16string::npos) << toUtf8(p.messages[0].text);
    EXPECT_EQ(server.requests().size(), asked);  // nothing asked
    EXPECT_EQ(program.read("yoyaku.txt"), reserved);  // nothing taken
    EXPECT_EQ(testing::storeEntriesOf(program.read("keyurl.dat")), records);
    if (places.exists("read-only")) {
      std::filesystem::permissions(places.file("read-only"), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(places.path())) {
      EXPECT_FALSE(entry.is_regular_file() && entry.path().filename() != "a-file") << entry.path();
    }
  }
}

// The download folder goes while the crawl runs (a drive taken out, the folder deleted): the first
// download that cannot be saved ends the run, with one transfer at a time and with several (which
// once waited for ever there), and nothing is used up: the page in hand waits for the next start
// (here its reservation, put back), and its links after the download are never lost. Once the
// folder is back, the next start keeps what the run missed.
TEST_F(FileDownloadTest, ADownloadFolderGoneDuringTheRunEndsItWithThePageWaiting) {
  site.write("a.jpg", std::string(3000, 'a'));
  site.write("b.jpg", std::string(3000, 'b'));
  site.write("next.html", "<a href=\"c.jpg\">\r\n");
  site.write("c.jpg", std::string(3000, 'c'));
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    TempFolder program;
    const std::string downloads = program.file("downloads");
    std::filesystem::create_directory(downloads);
    prepareProgram(program, downloads);
    site.write("media.html", "<a href=\"a.jpg\">\r\n<a href=\"b.jpg\">\r\n<a href=\"next.html\">\r\n");
    ScriptedPlatform p;
    testing::ScriptedCrawlerView v;
    bool removed = false;
    p.onEveryYield = [&] {
      if (!removed && v.counter == u"   1") {  // a.jpg is kept: the folder goes
        removed = true;
        std::filesystem::remove_all(downloads);
      }
    };
    {
      Crawler c(program.path(), v, p, http, limits);
      EXPECT_EQ(c.run(), 1);
      ASSERT_TRUE(removed);
      ASSERT_EQ(p.messages.size(), 1u);
      const std::u16string& said = p.messages[0].text;
      EXPECT_EQ(said.rfind(u"ダウンロードフォルダーにファイルを保存できないため、調査を中断しました。", 0), 0u) << toUtf8(said);
      EXPECT_NE(said.find(u"「" + fromUtf8(downloads) + u"」がありません"), std::u16string::npos) << toUtf8(said);
      EXPECT_NE(said.find(u"次の起動でもう一度調べます"), std::u16string::npos) << toUtf8(said);
      EXPECT_EQ(program.read("yoyaku.txt"), server.url("/media.html") + "\r\n\r\n\r\n");  // back for the next start
      EXPECT_TRUE(testing::storeEntriesOf(program.read("keyurl.dat")).empty());
      EXPECT_EQ(c.state().keptCount, 1);
    }  // the run's lock on the store goes with it
    EXPECT_FALSE(std::filesystem::exists(downloads));

    // The folder back, empty: the next start fetches the page again and keeps every file.
    std::filesystem::create_directory(downloads);
    ScriptedPlatform p2;
    testing::ScriptedCrawlerView v2;
    Crawler again(program.path(), v2, p2, http, limits);
    EXPECT_EQ(again.run(), 0);
    EXPECT_TRUE(p2.messages.empty()) << (p2.messages.empty() ? "" : toUtf8(p2.messages[0].text));
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(downloads)) kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{named("a.jpg"), named("b.jpg"), named("c.jpg")}));
  }
}

// A link planted where a download is written (the part file, or the final name) never makes the
// download write through it: the file it points to stays as it was.
TEST_F(FileDownloadTest, APlantedLinkIsNeverWrittenThrough) {
  TempFolder elsewhere;
  elsewhere.write("precious.txt", "keep me");
  const std::string target = elsewhere.file("precious.txt");
  site.write("a.jpg", std::string(3000, 'a'));
  site.write("b.jpg", std::string(3000, 'b'));
  writeSettings("0");
  page({"a.jpg", "b.jpg"});
  // Left by someone before the start: removed by the start's tidying, not followed.
  std::filesystem::create_symlink(target, downloadFolder() + "/.harvalo-download-3.part");
  // Planted once the run is going: the part file's name, and the name a.jpg will take.
  bool planted = false;
  platform.onEveryYield = [&] {
    if (planted || view.address != fromUtf8(server.url("/media.html"))) return;
    planted = true;
    for (const char* part : {"/.harvalo-download.part", "/.harvalo-download-1.part", "/.harvalo-download-2.part"}) {
      std::filesystem::create_symlink(target, downloadFolder() + part);
    }
    std::filesystem::create_symlink(target, downloadFolder() + "/" + named("a.jpg"));
  };
  run();
  ASSERT_TRUE(planted);
  EXPECT_EQ(elsewhere.read("precious.txt"), "keep me");
  EXPECT_FALSE(std::filesystem::exists(downloadFolder() + "/.harvalo-download-3.part"));
  // The downloads took names of their own: the part files others, a.jpg the next free name beside
  // the link, which stays as it was.
  for (const char* part : {"/.harvalo-download.part", "/.harvalo-download-1.part", "/.harvalo-download-2.part"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(downloadFolder() + part)) << part;
    std::filesystem::remove(downloadFolder() + part);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(downloadFolder() + "/" + named("a.jpg")));
  std::filesystem::remove(downloadFolder() + "/" + named("a.jpg"));
  EXPECT_EQ(downloads(), (Files{{named("a-2.jpg"), std::string(3000, 'a')}, {named("b.jpg"), std::string(3000, 'b')}}));
  EXPECT_EQ(crawler->state().keptCount, 2);
}

TEST_F(FileDownloadTest, TheFolderGetsItsSeparatorOnce) {
  site.write("a.jpg", "a");
  writeSettings("0");  // the download folder is written without a final "/"
  page({"a.jpg"});
  run();
  EXPECT_EQ(downloads(), (Files{{named("a.jpg"), "a"}}));
  EXPECT_EQ(crawler->state().downloadFolder, fromUtf8(downloadFolder() + "/"));
}

TEST_F(FileDownloadTest, TheCrawlPositionIsTheQueueCursorMinusOne) {
  site.write("p.html", "<a href=\"x.jpg\">\r\n");
  site.write("x.jpg", "x");
  site.write("media.html", "<a href=\"p.html\"><a href=\"q.html\">\r\n");
  writeSettings("0");
  reserve(server.url("/media.html"));
  run();
  // p.html is record 1; while it is worked through the cursor stands at 2.
  EXPECT_EQ(downloads(), (Files{{named("x.jpg", "000001"), "x"}}));
}

TEST_F(FileDownloadTest, AServerHasAtMostFourDownloadsAtOnceWhereverTheLinksPointed) {
  // Twelve files on a page, linked at three other servers that all redirect to the one server
  // that answers, slowly: eight transfers in flight would give it eight at once.
  TestHttpServer elsewhere[] = {TestHttpServer(site.path()), TestHttpServer(site.path()), TestHttpServer(site.path())};
  const std::string answer = server.url("/_/counted?tag=downloads&pieces=4&pause=0.2&size=1000");
  std::vector<std::string> links;
  for (int i = 0; i < 12; ++i) {
    links.push_back(elsewhere[i % 3].url("/_/redirect?to=" + testing::queryValue(answer) + "&name=clip" +
                                         std::to_string(i) + ".jpg"));
  }
  writeSettings("0");
  page(links);
  run();
  EXPECT_EQ(crawler->state().keptCount, 12);
  for (const auto& [name, bytes] : downloads()) EXPECT_EQ(bytes, std::string(4000, 'c')) << name;
  const int most = std::stoi(testing::fetch(http, server.url("/_/most?tag=downloads")).body);
  EXPECT_LE(most, 4);
  EXPECT_GE(most, 2);  // they did go side by side
}

}  // namespace
}  // namespace harvalo
