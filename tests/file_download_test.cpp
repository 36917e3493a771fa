// The file downloader inside a crawl against a server on 127.0.0.1: names, the size floor, the
// kept count in the window, repeated names, and transfers that fail, stall or never end.
#include <gtest/gtest.h>

#include <filesystem>

#include "cp932.h"
#include "crawler_fixture.h"

namespace harvalo {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

class FileDownloadTest : public ::testing::Test, public testing::CrawlerFixture {
 protected:
  // A page at /media.html linking `paths` (quoted), reserved for the crawl.
  void page(const std::vector<std::string>& paths) {
    std::string html;
    for (const auto& p : paths) html += "<a href=\"" + p + "\">x</a>\r\n";
    site.write("media.html", html);
    reserve(server.url("/media.html"));
  }
  // The name the downloader gives a link of the test server: "127.0.0.1" gives host letters
  // "120"; the reserved page leaves the queue cursor at 0.
  static std::string named(const std::string& tail, const std::string& position = "0000-1") {
    return "23-2004-" + position + "-120-" + tail;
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

TEST_F(FileDownloadTest, TwoLinksWithOneNameLeaveTheLaterFileAndCountBoth) {
  std::filesystem::create_directories(site.file("a"));
  std::filesystem::create_directories(site.file("b"));
  site.write("a/same.jpg", "first");
  site.write("b/same.jpg", "second");
  writeSettings("0");
  page({"a/same.jpg", "b/same.jpg"});
  run();
  EXPECT_EQ(downloads(), (Files{{named("same.jpg"), "second"}}));
  EXPECT_EQ(crawler->state().keptCount, 2);
  EXPECT_EQ(view.counter, u"   2");
}

TEST_F(FileDownloadTest, ErrorPagesAreSavedLikeFiles) {
  writeSettings("0");
  page({"missing.jpg"});
  run();
  Files files = downloads();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first, named("missing.jpg"));
  EXPECT_NE(files[0].second.find("404"), std::string::npos);
}

TEST_F(FileDownloadTest, FailedTransfersLeaveNothing) {
  site.write("good.jpg", std::string(3000, 'g'));
  writeSettings("0");
  page({"http://127.0.0.1:1/photos/unreachable.jpg", server.url("/_/stall?name=stalled.jpg"),
        server.url("/_/endless?name=endless.mpg"), server.url("/_/reset?name=reset.jpg"), "good.jpg"});
  run(CrawlLimits{size_t{32} << 20, 1 << 20});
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

TEST_F(FileDownloadTest, AMissingDownloadFolderSkipsTheDownloadsAndTheCrawlGoesOn) {
  site.write("a.jpg", std::string(3000, 'a'));
  site.write("next.html", "next page");
  std::filesystem::remove(downloadFolder());
  writeSettings("0");
  page({"a.jpg", "next.html"});
  run();
  EXPECT_FALSE(std::filesystem::exists(downloadFolder()));
  EXPECT_EQ(crawler->state().keptCount, 0);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"/media.html", "/a.jpg", "/next.html"}));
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

}  // namespace
}  // namespace harvalo
