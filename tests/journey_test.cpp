// The first-run journey with the real programs in one program folder: Harvalo hands over to
// 環境設定, which writes the defaults and starts sinki, which builds the 52-site store; a save in
// the settings window (driven in-process) sets the download folder and the size floor; the store
// is replaced by one for the demo site on 127.0.0.1 before any crawl, so no built-in site is ever
// fetched; Harvalo crawls it; and a store grown past 85000 records goes through seiri and back to
// Harvalo.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <thread>

#include "cp932.h"
#include "text_file.h"
#include "program_runner.h"
#include "qt_platform.h"
#include "settings_window.h"
#include "store_check.h"
#include "temp_folder.h"
#include "test_http_server.h"
#include "url_store.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

template <typename Condition>
bool waitFor(Condition condition, double seconds) {
  auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string record(char mark, const std::string& url) {
  std::string r = std::string(1, mark) + "0     0     " + url;
  r.resize(192, ' ');
  return r;
}

// The trimmed address of record `n` of a store's bytes.
std::string trimmedUrlOf(const std::string& store, int n) {
  std::string url = store.substr(static_cast<size_t>(n - 1) * 192 + 13, 179);
  return url.substr(0, url.find_last_not_of(' ') + 1);
}

TEST(JourneyTest, FromAnEmptyFolderToACrawlAndThroughTheOrganizer) {
  TempFolder program;
  TempFolder work;
  for (const char* name : {"Harvalo", "環境設定", "sinki", "seiri"}) installProgram(program.path(), name);
  TestHttpServer server(HARVALO_DEMO_SITE, work.file("requests.log"));
  const std::string P = server.url("");

  // 1. Harvalo finds no settings, says what comes, starts 環境設定 and ends.
  ProgramRun first = runProgram(program.path(), "Harvalo", 30, {{"HARVALO_MESSAGE_LOG", work.file("first.log")}});
  ASSERT_TRUE(first.ended);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(work.read("first.log").rfind("Harvalo\tはじめての起動です。", 0), 0u) << work.read("first.log");

  // 2. 環境設定 writes the defaults and starts sinki, which builds the store of the built-in sites.
  ASSERT_TRUE(waitFor([&] { return program.exists("keyurl.dat") && program.read("keyurl.dat").size() == 52 * 192 &&
                                   program.exists("sswork.txt"); }, 30));
  ASSERT_TRUE(waitFor([&] {
    for (int pid : processesIn(program.path())) {
      std::error_code e;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", e).filename() == "sinki") return false;
    }
    return true;
  }, 30));
  std::vector<std::string> settings = splitLines(program.read("mirusu.ini"));
  ASSERT_EQ(settings.size(), 8u);
  EXPECT_EQ(settings[0], program.path());
  EXPECT_EQ(settings[2], "26");
  EXPECT_EQ(program.read("yoyaku.txt"), "\r\n\r\n\r\n");
  StoreCheck seeded = checkStore(program.file("keyurl.dat"));
  EXPECT_TRUE(seeded.whole());
  EXPECT_EQ(seeded.queued, 52);
  EXPECT_EQ(program.read("keyurl.dat").substr(13, 29), "https://commons.wikimedia.org");
  killProcessesIn(program.path());  // the settings window, still waiting for the user

  // 3. The user saves a download folder, a size floor and a reservation in the settings window.
  const std::string downloads = work.file("downloads");
  std::filesystem::create_directory(downloads);
  {
    QtPlatform platform;
    SettingsWindow window(program.path(), platform);
    ASSERT_TRUE(window.load());
    auto* text1 = window.findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* text2 = window.findChild<QLineEdit*>(QStringLiteral("Text2"));
    auto* text3 = window.findChild<QLineEdit*>(QStringLiteral("Text3"));
    text1->clear();
    QTest::keyClicks(text1, QString::fromStdString(downloads));
    text2->clear();
    QTest::keyClicks(text2, QStringLiteral("5"));  // corrected to 10 on save
    QTest::keyClicks(text3, QString::fromStdString(P + "/index.html"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
  }
  settings = splitLines(program.read("mirusu.ini"));
  EXPECT_EQ(settings[0], downloads);
  EXPECT_EQ(settings[2], "10");
  EXPECT_EQ(settings[7], "harvalomediaselection0");

  // 4. The store is pointed at the local site: the built-in sites are never fetched here.
  program.write("keyurl.dat", record('0', P + "/gallery/movies.htm"));

  // 5. Harvalo crawls the site, keeping what reaches the size floor of 10000 bytes.
  ProgramRun crawl = runProgram(program.path(), "Harvalo", 60);
  ASSERT_TRUE(crawl.ended);
  EXPECT_EQ(crawl.exitCode, 0);
  EXPECT_EQ(program.read("yoyaku.txt"), "\r\n\r\n\r\n");  // the reservation was taken
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) {
    kept.push_back(entry.path().filename().string());
    EXPECT_GE(entry.file_size(), 10000u) << kept.back();
  }
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 7u);
  EXPECT_NE(kept[0].find("-120-sunrise.png"), std::string::npos);
  StoreCheck crawled = checkStore(program.file("keyurl.dat"));
  EXPECT_TRUE(crawled.whole());
  EXPECT_EQ(crawled.queued, 0);
  {
    UrlStore store;
    store.openStore(program.path());
    for (int32_t n = 1; n <= store.recordCount(); ++n) {
      EXPECT_EQ(toUtf8(store.readRecord(n).trimmedUrl()).rfind(P + "/", 0), 0u);
    }
  }
  const size_t requestsBefore = server.requests().size();

  // 6. A store grown past 85000 records: the next start goes to seiri, which thins it and starts
  // Harvalo again, which crawls the queued pages that were kept.
  std::string grown;
  for (int i = 1; i <= 85000; ++i) {
    // Scrambled, as a crawl meets addresses: sorted ones would make the rebuilt tree a long chain.
    grown += record('1', P + "/old/" + std::to_string((static_cast<unsigned>(i) * 2654435761u) % 1000003u) + "-" +
                             std::to_string(i) + ".html");
  }
  grown += record('0', P + "/nihongo.html");
  program.write("keyurl.dat", grown);
  ProgramRun handover = runProgram(program.path(), "Harvalo", 30);
  ASSERT_TRUE(handover.ended);
  ASSERT_TRUE(waitFor([&] { return program.read("keyurl.dat").size() < grown.size(); }, 60));
  ASSERT_TRUE(waitUntilNoneRunIn(program.path(), 60));
  StoreCheck thinned = checkStore(program.file("keyurl.dat"));
  EXPECT_TRUE(thinned.whole());
  EXPECT_EQ(thinned.queued, 0);  // the restarted crawler went through the whole queue
  {
    // The newest 30000 visited records, the queued page, then what its crawl filed.
    UrlStore store;
    store.openStore(program.path());
    ASSERT_GE(store.recordCount(), 30001);
    EXPECT_EQ(store.readRecord(1).bytes[0], '1');
    EXPECT_EQ(toUtf8(store.readRecord(1).trimmedUrl()), trimmedUrlOf(grown, 85000));
    EXPECT_EQ(toUtf8(store.readRecord(30000).trimmedUrl()), trimmedUrlOf(grown, 55001));
    EXPECT_EQ(toUtf8(store.readRecord(30001).trimmedUrl()), P + "/nihongo.html");
  }
  std::vector<std::string> requests = server.requests();
  ASSERT_GT(requests.size(), requestsBefore);
  EXPECT_EQ(requests[requestsBefore], "/nihongo.html");
}

}  // namespace
}  // namespace harvalo
