// The crawler's engine with every outside service scripted (window, platform, HTTP): a crawl from a
// reserved page through the queue, with downloads kept, deleted below the floor and failed, and
// the stop button. Nothing here needs a network, a display, Qt or libcurl.
#include "crawler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scripted_crawler_view.h"
#include "scripted_http_client.h"
#include "scripted_platform.h"
#include "settings_file.h"
#include "store_fixtures.h"
#include "temp_folder.h"

namespace harvalo {
namespace {

using testing::StoreEntries;
using testing::TempFolder;

class CrawlerScriptedTest : public ::testing::Test {
 protected:
  CrawlerScriptedTest() {
    std::filesystem::create_directory(folder.file("downloads"));
    CrawlerSettings settings = defaultSettings(folder.file("downloads"), u"01-23-2004");
    settings.sizeFloorKb = std::u16string(1, u'1');  // 1 kB
    writeSettings(folder.path(), settings);
    folder.write("yoyaku.txt", "http://s.example/index.html\r\n\r\n\r\n");
    http.answers["http://s.example/index.html"] = {
        "<a href=\"a.html\"><a href=\"big.jpg\"><a href=\"small.png\"><a href=\"cut.mpg\">\r\n"
        "<a href=b.html><a href=\"a.html\">\r\n"};
    http.answers["http://s.example/a.html"] = {"<a href=\"/sub/c.htm?x=1\"><a href=\"big.jpg\">\r\n"};
    http.answers["http://s.example/.html"] = {"unquoted b.html lost its first character"};
    http.answers["http://s.example/sub/c.htm"] = {"<a href=\"clip.avi\">\r\n"};
    http.answers["http://s.example/big.jpg"] = {std::string(3000, 'j')};
    http.answers["http://s.example/small.png"] = {std::string(999, 's')};
    http.answers["http://s.example/cut.mpg"] = {std::string(5000, 'c'), kTransferFailure + 18};
    http.answers["http://s.example/sub/clip.avi"] = {std::string(4000, 'v')};
  }

  std::vector<std::string> downloads() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("downloads"))) {
      std::string described = entry.path().filename().string();
      described.append(" ").append(std::to_string(entry.file_size()));
      names.push_back(described);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder;
  ScriptedPlatform platform;
  testing::ScriptedCrawlerView view;
  ScriptedHttpClient http;
};

TEST_F(CrawlerScriptedTest, ACrawlThroughTheQueue) {
  Crawler crawler(folder.path(), view, platform, http);
  EXPECT_EQ(crawler.run(), 0);
  EXPECT_EQ(http.requests, (std::vector<std::string>{
                               "http://s.example/index.html", "http://s.example/big.jpg", "http://s.example/small.png",
                               "http://s.example/cut.mpg", "http://s.example/a.html", "http://s.example/.html",
                               "http://s.example/sub/c.htm", "http://s.example/sub/clip.avi"}));
  EXPECT_EQ(testing::storeEntries(folder.file("keyurl.dat")),
            (StoreEntries{{"1", "http://s.example/a.html"}, {"1", "http://s.example/.html"}, {"1", "http://s.example/sub/c.htm"}}));
  // big.jpg is among the recent images on a.html; small.png is under the floor; cut.mpg failed;
  // clip.avi is routed after the last record was taken, with the cursor at 0.
  EXPECT_EQ(downloads(), (std::vector<std::string>{"23-2004-0000-1-s.a-clip.avi 4000", "23-2004-000000-s.a-big.jpg 3000"}));
  EXPECT_EQ(view.counterHistory, (std::vector<std::u16string>{u"0", u"   1", u"   1", u"   2"}));
  EXPECT_EQ(folder.read("geturl.txt"), "<a href=\"clip.avi\">\r\n\r\n");
  EXPECT_EQ(view.address, u"調査完了です！！");
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_GT(platform.yields, 100);  // the window answered throughout
}

TEST_F(CrawlerScriptedTest, TheStopButtonEndsTheRunAfterThePageInHand) {
  Crawler crawler(folder.path(), view, platform, http);
  platform.onEveryYield = [&] {
    if (http.requests.size() == 2 && view.stopEnabled) crawler.stopClicked();  // during big.jpg
  };
  EXPECT_EQ(crawler.run(), 0);
  EXPECT_EQ(http.requests.size(), 4u);  // every download of the reserved page, then no further page
  EXPECT_EQ(view.address, u"end");
  EXPECT_EQ(testing::storeEntries(folder.file("keyurl.dat")), (StoreEntries{{"0", "http://s.example/a.html"},
                                                                            {"0", "http://s.example/.html"}}));
}

}  // namespace
}  // namespace harvalo
