// A whole crawl of a small local site from one reserved address: pages in two folders, one of
// them in cp932, quoted and unquoted links, a root-relative link appended to its folder, an
// embedded jump address, images and videos above and below the size floor, repeated media links,
// and links to discard. Afterwards the store, the download folder and the kept count are exactly
// what the crawl rules give; the expectations are worked out by hand in the comments. A gallery of
// today's kinds (.mp4, .webm, .webp, upper-case names, a query after the suffix) crawled with and
// without the choice in line 7 of the settings. With it, the crawl keeps each server's manners
// (robots.txt, a crawl delay, a slow-down answer) on the real clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "cp932.h"
#include "crawler_fixture.h"
#include "media_body.h"

namespace harvalo {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using Records = testing::StoreEntries;

TEST(SiteCrawlTest, TheStoreTheDownloadsAndTheCountAreWhatTheRulesGive) {
  testing::CrawlerFixture f;
  const std::string P = f.server.url("");
  std::filesystem::create_directories(f.site.file("sub/img"));
  f.site.write("index.html",
               "<html><body>\r\n"
               "<a href=\"a.html\">A</a> <a href='sub/b.htm'>B</a>\r\n"  // records 1 and 2
               "<A HREF=c.html>C</A>\r\n"                                 // unquoted: P/.html, record 3
               "<a href=\"big.jpg\"><a href=\"small.jpg\"><a href=\"clip.mpg\">\r\n"
               "<a href=\"anim.gif\"><a href=\"pack.zip\"><a href=\"doc.pdf\">\r\n"
               "<a href=\"/windows/x.html\"><a href=\"PHOTO.JPG\">\r\n"   // discarded; record 4
               "<a href=\"#top\"><a href=\"mailto:x@y.jp\"><a href=\"a.html\">\r\n"
               "</body></html>\r\n");
  f.site.write("a.html",
               "<a href=\"big.jpg\">\r\n"                                 // one of the 4 recent images
               "<a href=\"/sub/c.html\">\r\n"                             // record 5
               "<a href=\"" + P + "/sub/d.html?x=1\">\r\n"                // record 6, the query cut off
               "<a href=\"jump.asp?url=" + P + "/sub/e.html\">\r\n");     // record 7
  f.site.write("sub/b.htm", "<a href=\"/img/d.png\">\r\n");              // P/sub/img/d.png
  f.site.write("sub/c.html", toCp932(u"<a href=\"写真.jpg\">写真</a>\r\n<a href=\"e.html\">\r\n<a href=f.html>\r\n"));
  f.site.write("sub/d.html", "<a href=\"movie.avi\"><a href=\"movie.avi\"><a href=\"song.mp3\">\r\n");
  f.site.write("sub/e.html", "<a href=\"http://www.facebook.com/share\"><a href=\"tiny.png\">\r\n");
  f.site.write("big.jpg", std::string(3000, 'b'));
  f.site.write("small.jpg", std::string(1000, 's'));
  f.site.write("clip.mpg", std::string(5000, 'c'));
  f.site.write("sub/img/d.png", std::string(2500, 'd'));
  f.site.write("sub/movie.avi", std::string(4000, 'm'));
  f.site.write("sub/tiny.png", std::string(500, 't'));
  for (const char* name : {"anim.gif", "pack.zip", "doc.pdf", "song.mp3"}) f.site.write(name, std::string(9000, 'x'));

  f.writeSettings("2");
  f.reserve(P + "/index.html");
  f.run();

  // Every page link in the order it was met; each visited. The reserved address is not stored.
  EXPECT_EQ(f.storeRecords(), (Records{{"1", P + "/a.html"},
                                       {"1", P + "/sub/b.htm"},
                                       {"1", P + "/.html"},
                                       {"1", P + "/PHOTO.JPG"},
                                       {"1", P + "/sub/c.html"},
                                       {"1", P + "/sub/d.html"},
                                       {"1", P + "/sub/e.html"},
                                       {"1", P + "/sub/.html"}}));
  // Crawl positions: the index is worked with the cursor at 1 (set by its first link), b.htm at 3,
  // d.html at 7. small.jpg, tiny.png and the missing 写真.jpg fell below the floor of 2000 bytes.
  EXPECT_EQ(f.downloads(), (Files{{"23-2004-000000-120-big.jpg", std::string(3000, 'b')},
                                  {"23-2004-000000-120-clip.mpg", std::string(5000, 'c')},
                                  {"23-2004-000002-120-d.png", std::string(2500, 'd')},
                                  {"23-2004-000006-120-movie.avi", std::string(4000, 'm')}}));
  EXPECT_EQ(f.crawler->state().keptCount, 4);
  EXPECT_EQ(f.view.counter, u"   4");
  EXPECT_EQ(f.view.address, u"調査完了です！！");
  EXPECT_TRUE(f.platform.messages.empty());

  // The pages in the crawl's order; every request once, whatever their order on the wire.
  EXPECT_EQ(f.crawlOrder(), (std::vector<std::string>{"/index.html", "/a.html", "/sub/b.htm", "/.html", "/PHOTO.JPG",
                                                      "/sub/c.html", "/sub/d.html", "/sub/e.html", "/sub/.html"}));
  std::vector<std::string> requests = f.server.requests();
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"/.html", "/PHOTO.JPG", "/a.html", "/big.jpg", "/clip.mpg", "/index.html",
                                                "/small.jpg", "/sub/%8E%CA%90^.jpg", "/sub/.html", "/sub/b.htm",
                                                "/sub/c.html", "/sub/d.html", "/sub/e.html", "/sub/img/d.png",
                                                "/sub/movie.avi", "/sub/tiny.png"}));  // 写真.jpg as cp932 bytes
}

// A gallery of today's web: its index links one page and media of today's kinds, upper-case
// names and a query after the suffix among them; the page links one more video.
struct Gallery {
  testing::CrawlerFixture f;
  std::string P = f.server.url("");
  // Each file starts as a file of its kind; no two hold the same bytes.
  std::map<std::string, std::string> files = {
      {"v/movie1.mp4", testing::mediaBody(u".mp4", 3000, '1')},  {"v/movie2.MP4", testing::mediaBody(u".mp4", 3000, '2')},
      {"v/clip.webm", testing::mediaBody(u".webm", 3000, 'c')},  {"v/other.m4v", testing::mediaBody(u".m4v", 3000, 'o')},
      {"i/photo.webp", testing::mediaBody(u".webp", 3000, 'p')}, {"i/IMG_0001.JPG", testing::mediaBody(u".jpg", 3000, 'I')},
      {"i/classic.jpg", testing::mediaBody(u".jpg", 3000, 'c')},
  };
  Gallery() {
    std::filesystem::create_directories(f.site.file("v"));
    std::filesystem::create_directories(f.site.file("i"));
    f.site.write("index.html",
                 "<a href=\"next.html\">\r\n"
                 "<a href=\"v/movie1.mp4\"><a href=\"v/movie2.MP4?x=1\"><a href=\"v/clip.webm\">\r\n"
                 "<a href=\"i/photo.webp\"><a href=\"i/IMG_0001.JPG\"><a href=\"i/classic.jpg\">\r\n"
                 "<a href=\"i/anim.GIF\"><a href=\"i/small.webp\">\r\n");
    f.site.write("next.html", "<a href=\"v/movie1.mp4\"><a href=\"v/other.m4v\">\r\n");
    for (const auto& [name, bytes] : files) f.site.write(name, bytes);
    f.site.write("i/anim.GIF", std::string(3000, 'a'));
    f.site.write("i/small.webp", testing::mediaBody(u".webp", 500, 's'));
    f.reserve(P + "/index.html");
  }
  // The records with the server's address left out of each.
  Records sitePaths(Records records) const {
    for (auto& record : records) record.second = record.second.substr(P.size());
    return records;
  }
  std::vector<std::string> sortedRequests() const {
    std::vector<std::string> requests = f.server.requests();
    std::sort(requests.begin(), requests.end());
    return requests;
  }
};

TEST(SiteCrawlTest, TodaysKindsAreKeptOnlyWhenChosen) {
  // Line 7 empty, as in every older file: today's kinds are page addresses, fetched as pages and
  // filed in the store; the ".GIF" too. Only the classic image is kept.
  Gallery off;
  off.f.writeSettings("2");
  off.f.run();
  const std::string& P = off.P;
  EXPECT_EQ(off.f.storeRecords(), (Records{{"1", P + "/next.html"},
                                           {"1", P + "/v/movie1.mp4"},
                                           {"1", P + "/v/movie2.MP4?x=1"},
                                           {"1", P + "/v/clip.webm"},
                                           {"1", P + "/i/photo.webp"},
                                           {"1", P + "/i/IMG_0001.JPG"},
                                           {"1", P + "/i/anim.GIF"},
                                           {"1", P + "/i/small.webp"},
                                           {"1", P + "/v/other.m4v"}}));
  EXPECT_EQ(off.f.downloads(), (Files{{"23-2004-000000-120-classic.jpg", off.files["i/classic.jpg"]}}));
  EXPECT_EQ(off.f.view.counter, u"   1");
  EXPECT_EQ(off.f.crawlOrder().size(), 10u);

  // Any other text in line 7 is no choice: the same files (on a server of another port).
  Gallery other;
  other.f.writeSettings("2", -1, u"Kinds=Today");
  other.f.run();
  EXPECT_EQ(other.f.downloads(), off.f.downloads());
  EXPECT_EQ(other.sitePaths(other.f.storeRecords()), off.sitePaths(off.f.storeRecords()));
  EXPECT_EQ(other.f.folder.read("geturl.txt"), off.f.folder.read("geturl.txt"));
  EXPECT_EQ(other.f.folder.read("yoyaku.txt"), off.f.folder.read("yoyaku.txt"));

  // Chosen: every file of today's kinds is downloaded, named with its suffix in small letters and
  // never fetched as a page nor filed in the store; the ".GIF" is discarded, the small ".webp" falls
  // below the floor, the video linked again is one of the recent ones. The index is worked with
  // the cursor at 1 (set by next.html), next.html with the queue exhausted (the cursor at 0).
  Gallery on;
  on.f.writeSettings("2", -1, u"kinds=today");
  on.f.run();
  EXPECT_EQ(on.f.storeRecords(), (Records{{"1", on.P + "/next.html"}}));
  EXPECT_EQ(on.f.downloads(), (Files{{"23-2004-0000-1-120-other.m4v", on.files["v/other.m4v"]},
                                     {"23-2004-000000-120-IMG_0001.jpg", on.files["i/IMG_0001.JPG"]},
                                     {"23-2004-000000-120-classic.jpg", on.files["i/classic.jpg"]},
                                     {"23-2004-000000-120-clip.webm", on.files["v/clip.webm"]},
                                     {"23-2004-000000-120-movie1.mp4", on.files["v/movie1.mp4"]},
                                     {"23-2004-000000-120-movie2.mp4", on.files["v/movie2.MP4"]},
                                     {"23-2004-000000-120-photo.webp", on.files["i/photo.webp"]}}));
  EXPECT_EQ(on.f.view.counter, u"   7");
  EXPECT_EQ(on.f.view.address, u"調査完了です！！");
  EXPECT_TRUE(on.f.platform.messages.empty());
  EXPECT_EQ(on.f.crawlOrder(), (std::vector<std::string>{"/index.html", "/next.html"}));
  // The server's robots.txt asked once (it has none: everything allowed).
  EXPECT_EQ(on.sortedRequests(), (std::vector<std::string>{"/i/IMG_0001.JPG", "/i/classic.jpg", "/i/photo.webp",
                                                           "/i/small.webp", "/index.html", "/next.html", "/robots.txt",
                                                           "/v/clip.webm", "/v/movie1.mp4", "/v/movie2.MP4?x=1",
                                                           "/v/other.m4v"}));
}

// A gallery written the way today's sites write it: a thumbnail inside the link to its full-size
// picture, a WebP by <img src>, a srcset, a <picture> with an AVIF source, a lazy picture behind a
// data: placeholder, two videos, an icon on every page, and links from the server's root and
// scheme-relative. Without the box: the classic crawl, which reads only the hrefs and appends a
// root-relative link to the page's folder. With it: the eight full-size files, the icon asked for
// once, and only the two pages in the store, in both modes.
TEST(SiteCrawlTest, TodaysWebIsHarvestedOnlyWhenChosen) {
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    for (const bool chosen : {false, true}) {
      SCOPED_TRACE(std::to_string(limits.transfers) + (chosen ? " chosen" : " not chosen"));
      testing::CrawlerFixture f;
      const std::string P = f.server.url("");
      const std::string hostAndPort = P.substr(std::string("http://").size());
      for (const char* folder : {"sub/big", "sub/thumb", "photos", "icons"}) std::filesystem::create_directories(f.site.file(folder));
      f.site.write("sub/gallery.html",
                   "<!DOCTYPE html><html><head><title>Gallery</title></head><body>\r\n"
                   "<a href=\"big/p1.jpg\"><img src=\"thumb/p1.jpg\" alt=\"p1\"></a>\r\n"
                   "<img src=\"p2.webp\">\r\n"
                   "<img srcset=\"a-640.jpg 640w, a-1280.jpg 1280w\" sizes=\"100vw\">\r\n"
                   "<picture><source srcset=\"x.avif\" type=\"image/avif\"><img src=\"x.jpg\"></picture>\r\n"
                   "<img data-src=\"lazy.jpg\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" loading=lazy>\r\n"
                   "<video src=\"v1.mp4\" controls></video>\r\n"
                   "<video controls><source src=\"v2.webm\" type=\"video/webm\"></video>\r\n"
                   "<img src=\"/icons/logo.png\">\r\n"
                   "<a href=\"/photos/more.html\">more</a> <a href=\"//" + hostAndPort + "/photos/other.html#top\">other</a>\r\n"
                   "</body></html>\r\n");
      f.site.write("photos/more.html", "<img src=\"/photos/m.jpg\"><img src=\"../icons/logo.png\"><a href=\"other.html\">\r\n");
      f.site.write("photos/other.html", "<img src=\"/icons/logo.png\"><img src=\"/photos/m.jpg\">\r\n");
      const std::map<std::string, std::string> files = {
          {"sub/big/p1.jpg", testing::mediaBody(u".jpg", 3000, 'P')}, {"sub/thumb/p1.jpg", testing::mediaBody(u".jpg", 2500, 't')},
          {"sub/p2.webp", testing::mediaBody(u".webp", 3000, '2')},   {"sub/a-640.jpg", testing::mediaBody(u".jpg", 2500, 's')},
          {"sub/a-1280.jpg", testing::mediaBody(u".jpg", 3000, 'a')}, {"sub/x.avif", testing::mediaBody(u".avif", 2500, 'v')},
          {"sub/x.jpg", testing::mediaBody(u".jpg", 3000, 'x')},      {"sub/lazy.jpg", testing::mediaBody(u".jpg", 3000, 'l')},
          {"sub/v1.mp4", testing::mediaBody(u".mp4", 5000, '1')},     {"sub/v2.webm", testing::mediaBody(u".webm", 5000, '2')},
          {"photos/m.jpg", testing::mediaBody(u".jpg", 3000, 'm')},   {"icons/logo.png", testing::mediaBody(u".png", 500, 'i')},
      };
      for (const auto& [name, bytes] : files) f.site.write(name, bytes);
      f.writeSettings("2", -1, chosen ? u"kinds=today" : u"");
      f.reserve(P + "/sub/gallery.html");
      f.run(limits);
      EXPECT_EQ(f.view.address, u"調査完了です！！");
      EXPECT_TRUE(f.platform.messages.empty());
      std::vector<std::string> requests = f.server.requests();
      std::sort(requests.begin(), requests.end());
      if (!chosen) {
        // Only the hrefs; "/photos/…" appended to the page's folder, "//host/…" too: two 404s.
        EXPECT_EQ(f.downloads(), (Files{{"23-2004-0000-1-120-p1.jpg", files.at("sub/big/p1.jpg")}}));
        EXPECT_EQ(f.storeRecords(), (Records{{"1", P + "/sub/photos/more.html"},
                                             {"1", P + "/sub//" + hostAndPort + "/photos/other.html"}}));
        EXPECT_EQ(requests, (std::vector<std::string>{"/sub//" + hostAndPort + "/photos/other.html", "/sub/big/p1.jpg",
                                                      "/sub/gallery.html", "/sub/photos/more.html"}));
        continue;
      }
      // The eight full-size files. The link to p1.jpg comes before any page is queued (the cursor
      // at 0), the files the gallery shows after its two page links (at 1), m.jpg on more.html with
      // other.html queued (at 2); other.html's files were fetched before (once in the run).
      EXPECT_EQ(f.downloads(), (Files{{"23-2004-0000-1-120-p1.jpg", files.at("sub/big/p1.jpg")},
                                      {"23-2004-000000-120-a-1280.jpg", files.at("sub/a-1280.jpg")},
                                      {"23-2004-000000-120-lazy.jpg", files.at("sub/lazy.jpg")},
                                      {"23-2004-000000-120-p2.webp", files.at("sub/p2.webp")},
                                      {"23-2004-000000-120-v1.mp4", files.at("sub/v1.mp4")},
                                      {"23-2004-000000-120-v2.webm", files.at("sub/v2.webm")},
                                      {"23-2004-000000-120-x.jpg", files.at("sub/x.jpg")},
                                      {"23-2004-000001-120-m.jpg", files.at("photos/m.jpg")}}));
      EXPECT_EQ(f.view.counter, u"   8");
      EXPECT_EQ(f.storeRecords(), (Records{{"1", P + "/photos/more.html"}, {"1", P + "/photos/other.html"}}));
      EXPECT_EQ(requests, (std::vector<std::string>{"/icons/logo.png", "/photos/m.jpg", "/photos/more.html",
                                                    "/photos/other.html", "/robots.txt", "/sub/a-1280.jpg", "/sub/big/p1.jpg",
                                                    "/sub/gallery.html", "/sub/lazy.jpg", "/sub/p2.webp", "/sub/v1.mp4",
                                                    "/sub/v2.webm", "/sub/x.jpg"}));
    }
  }
}

// A photo blog written as Japanese blogs are written today (tests/japanese_blog.py: a compressed
// UTF-8 index, a Shift_JIS diary, stylesheets, og:image, JSON-LD, a full size on a figure, pictures
// at addresses of no kind, a srcset, videos and their posters, a player's page). With the box: in
// both modes alike, every picture and video it shows at its largest under names a user reads, the
// pages filed in their ASCII form, each stylesheet asked for once, the thumbnails, the smaller
// sizes, the icon and the fonts never. Without: the classic crawl, which reads the index's bytes
// as cp932 and reaches none of its Japanese addresses.
TEST(SiteCrawlTest, AJapanesePhotoBlog) {
  std::vector<std::string> tails = {"12345.png", "ポスター.jpg", "動画 1.mp4", "夏.jpg", "富士山.png", "旅-1280.jpg",
                                    "旅.jpg",    "旅.mp4",       "旅.webm",    "星@2x.png", "猫.png", "看板.jpg",
                                    "空 色.webp", "紅葉.jpg",     "表紙.jpg"};
  std::sort(tails.begin(), tails.end());
  std::optional<Files> first;
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    for (const bool chosen : {true, false}) {
      SCOPED_TRACE(std::to_string(limits.transfers) + (chosen ? " chosen" : " not chosen"));
      testing::CrawlerFixture f;
      const std::string P = f.server.url("");
      ASSERT_EQ(std::system(("python3 " + testing::testSourceFolder() + "/japanese_blog.py '" + f.site.path() + "'").c_str()), 0);
      f.writeSettings("2", -1, chosen ? u"kinds=today" : u"");
      f.reserve(P + "/index.html");
      f.run(limits);
      EXPECT_EQ(f.view.address, u"調査完了です！！");
      EXPECT_TRUE(f.platform.messages.empty());
      const std::vector<std::string> requests = f.server.requests();
      if (!chosen) {
        EXPECT_TRUE(f.downloads().empty());
        for (const std::string& r : requests) EXPECT_EQ(r.find("%E6%97%A5%E8%A8%98"), std::string::npos) << r;
        continue;
      }
      std::vector<std::string> names;
      for (const auto& [name, bytes] : f.downloads()) {
        const size_t at = name.find("-120-");
        names.push_back(at == std::string::npos ? name : name.substr(at + 5));
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, tails);
      if (!first) first = f.downloads();
      EXPECT_EQ(f.downloads(), *first);  // the same names and bytes in both modes
      EXPECT_EQ(f.storeRecords(), (Records{{"1", P + "/%E6%97%A5%E8%A8%98/%E4%B8%80.html"},
                                           {"1", P + "/2024/05/01/%E6%97%85.html"},
                                           {"1", P + "/%E6%A4%9C%E7%B4%A2?q=%95x%8Em"},
                                           {"1", P + "/player/1.html"}}));
      for (const char* once : {"/css/site.css", "/css/parts.css", "/index.html"}) {
        EXPECT_EQ(std::count(requests.begin(), requests.end(), once), 1) << once;
      }
      for (const char* never : {"/%E5%86%99%E7%9C%9F/%E4%B8%AD/%E7%B4%85%E8%91%89.jpg",
                                "/%E5%86%99%E7%9C%9F/%E5%B0%8F/%E7%B4%85%E8%91%89.jpg",
                                "/%E5%86%99%E7%9C%9F/%E6%97%85-640.jpg", "/ld/%E5%B0%8F.jpg", "/fonts/x.woff2",
                                "/favicon.ico"}) {
        EXPECT_EQ(std::count(requests.begin(), requests.end(), never), 0) << never;
      }
    }
  }
}

// Two servers: b (no robots.txt) has the reserved page, whose picture busy.jpg answers 429 with
// Retry-After: 2 the first time, and a link to a's page; a's robots.txt disallows /private/ and
// asks for a second between requests. With today's web chosen: nothing of /private/ asked (the
// page's record visited all the same), each robots.txt once, busy.jpg asked twice and kept.
// Without: the classic crawl.
TEST(SiteCrawlTest, TodaysWebKeepsEachServersManners) {
  for (const CrawlLimits& limits : {CrawlLimits{}, CrawlLimits::oneAtATime()}) {
    for (const bool chosen : {true, false}) {
      SCOPED_TRACE(std::to_string(limits.transfers) + (chosen ? " chosen" : " not chosen"));
      testing::CrawlerFixture f;  // its server is a
      testing::TempFolder bSite;
      testing::TestHttpServer b(bSite.path(), bSite.file("requests.log"));
      const std::string A = f.server.url(""), B = b.url("");
      std::filesystem::create_directories(f.site.file("private"));
      f.site.write("robots.txt", "# the crawlers' rules\r\nUser-agent: *\r\nDisallow: /private/\r\nCrawl-delay: 1\r\n");
      f.site.write("index.html", "<a href=\"private/secret.html\">s</a> <a href=\"private/hidden.jpg\">h</a>\r\n"
                                 "<a href=\"a1.jpg\">1</a> <a href=\"a2.jpg\">2</a> <a href=\"page2.html\">p</a>\r\n");
      f.site.write("page2.html", "<a href=\"a3.jpg\">3</a>\r\n");
      f.site.write("private/secret.html", "<a href=\"a4.jpg\">4</a>\r\n");
      bSite.write("index.html", "<a href=\"_/busy/2/busy.jpg\">busy</a> <a href=\"" + A + "/index.html\">a</a>\r\n");
      const std::map<std::string, std::string> files = {
          {"a1.jpg", testing::mediaBody(u".jpg", 3000, '1')}, {"a2.jpg", testing::mediaBody(u".jpg", 3000, '2')},
          {"a3.jpg", testing::mediaBody(u".jpg", 3000, '3')}, {"private/a4.jpg", testing::mediaBody(u".jpg", 3000, '4')},
          {"private/hidden.jpg", testing::mediaBody(u".jpg", 3000, 'h')}};
      for (const auto& [name, bytes] : files) f.site.write(name, bytes);
      bSite.write("busy.jpg", testing::mediaBody(u".jpg", 3000, 'b'));
      f.writeSettings("2", -1, chosen ? u"kinds=today" : u"");
      f.reserve(B + "/index.html");
      f.run(limits);
      EXPECT_EQ(f.view.address, u"調査完了です！！");
      EXPECT_TRUE(f.platform.messages.empty());
      // The files kept, named by what they hold.
      std::vector<std::string> kept;
      for (const auto& [name, bytes] : f.downloads()) {
        std::string what = "busy.jpg";
        for (const auto& [file, fileBytes] : files) what = bytes == fileBytes ? file : what;
        kept.push_back(what);
      }
      auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
      };
      kept = sorted(kept);
      const std::vector<std::string> aAsked = sorted(f.server.requests()), bAsked = sorted(b.requests());
      if (!chosen) {
        // Every link followed at once; the 429 is an error answer, not kept.
        EXPECT_EQ(kept, sorted({"a1.jpg", "a2.jpg", "a3.jpg", "private/a4.jpg", "private/hidden.jpg"}));
        EXPECT_EQ(aAsked, sorted({"/index.html", "/private/secret.html", "/private/hidden.jpg", "/a1.jpg", "/a2.jpg",
                                  "/page2.html", "/a3.jpg", "/private/a4.jpg"}));
        EXPECT_EQ(bAsked, sorted({"/index.html", "/_/busy/2/busy.jpg"}));
        continue;
      }
      EXPECT_EQ(kept, sorted({"busy.jpg", "a1.jpg", "a2.jpg", "a3.jpg"}));
      EXPECT_EQ(f.storeRecords(), (Records{{"1", A + "/index.html"}, {"1", A + "/private/secret.html"},
                                           {"1", A + "/page2.html"}}));
      EXPECT_EQ(aAsked, sorted({"/robots.txt", "/index.html", "/a1.jpg", "/a2.jpg", "/page2.html", "/a3.jpg"}));
      EXPECT_EQ(bAsked, sorted({"/robots.txt", "/index.html", "/_/busy/2/busy.jpg", "/_/busy/2/busy.jpg"}));
      // The waits themselves pass on the platform's clock, at once where nothing else is in flight;
      // how long they are is held on that clock by the scripted crawl's tests.
    }
  }
}

}  // namespace
}  // namespace harvalo
