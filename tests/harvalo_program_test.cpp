// The real Harvalo program in a temporary program folder, in its window under Qt's offscreen
// platform, against a server on 127.0.0.1: a crawl to the end of the queue, the first-run handover
// to 環境設定, and the handover of a grown store to seiri.
#include <gtest/gtest.h>

#include <algorithm>

#include "cp932.h"
#include "program_runner.h"
#include "settings_file.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "test_http_server.h"
#include "url_store.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

TEST(HarvaloProgramTest, CrawlsTheQueueToTheEnd) {
  TempFolder site;
  site.write("one.html", "first page");
  site.write("two.html", "second page");
  TestHttpServer server(site.path(), site.file("requests.log"));
  TempFolder program;
  installProgram(program.path(), "Harvalo");
  writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
  {
    UrlStore store;
    store.openStore(program.path());
    store.insertUrl(fromUtf8(server.url("/one.html")), u"0", nullptr, nullptr);
    store.insertUrl(fromUtf8(server.url("/two.html")), u"0", nullptr, nullptr);
  }
  program.write("yoyaku.txt", server.url("/_/status?code=200&body=reserved") + "\r\n\r\n\r\n");

  ProgramRun run = runProgram(program.path(), "Harvalo", 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  // Each address fetched once (the queued pages may be fetched ahead of the reserved one's end);
  // the page file holds the last page of the crawl.
  std::vector<std::string> requests = server.requests();
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"/_/status?code=200&body=reserved", "/one.html", "/two.html"}));
  EXPECT_EQ(program.read("geturl.txt"), "second page\r\n");
  std::string store = program.read("keyurl.dat");
  ASSERT_EQ(store.size(), 384u);
  EXPECT_EQ(store[0], '1');
  EXPECT_EQ(store[192], '1');
  EXPECT_EQ(program.read("yoyaku.txt"), "\r\n\r\n\r\n");
}

TEST(HarvaloProgramTest, AFirstRunStartsTheSettingsEditor) {
  TempFolder program;
  installProgram(program.path(), "Harvalo");
  installStandIn(program.path(), "環境設定");
  TempFolder work;
  ProgramRun run = runProgram(program.path(), "Harvalo", 30, {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  // The first start says what comes before the settings editor opens, with the information icon.
  const std::string said = work.read("messages.log");
  EXPECT_EQ(said.rfind("Harvalo\tはじめての起動です。", 0), 0u) << said;
  EXPECT_EQ(said.substr(said.size() - std::min<size_t>(said.size(), 13)), "\tinformation\n") << said;
  for (int i = 0; i < 100 && startedStandIns(program.path()).empty(); ++i) usleep(20000);
  EXPECT_EQ(startedStandIns(program.path()), std::vector<std::string>{"環境設定"});
  EXPECT_EQ(program.read("mirusu.ini"), "");
  EXPECT_FALSE(program.exists("keyurl.dat"));
  EXPECT_FALSE(program.exists("yoyaku.txt"));
}

TEST(HarvaloProgramTest, AGrownStoreGoesToTheOrganizer) {
  TempFolder program;
  installProgram(program.path(), "Harvalo");
  installStandIn(program.path(), "seiri");
  writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
  std::string store;
  for (int i = 0; i < 85001; ++i) store += rawRecord("0", "", "", "");
  program.write("keyurl.dat", store);
  program.write("yoyaku.txt", "http://127.0.0.1:1/later\r\n\r\n\r\n");
  ProgramRun run = runProgram(program.path(), "Harvalo", 30);
  ASSERT_TRUE(run.ended);
  for (int i = 0; i < 100 && startedStandIns(program.path()).empty(); ++i) usleep(20000);
  EXPECT_EQ(startedStandIns(program.path()), std::vector<std::string>{"seiri"});
  EXPECT_EQ(program.read("yoyaku.txt"), "http://127.0.0.1:1/later\r\n\r\n\r\n");
  EXPECT_EQ(program.read("keyurl.dat"), store);
}

}  // namespace
}  // namespace harvalo
