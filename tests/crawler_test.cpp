// The crawler's engine with the scripted platform and window against a real HTTP server on
// 127.0.0.1: start-up and its handovers, reservations, the failure policy, the crawl loop over the
// queue, the page file, the stop button, closing the window mid-page, and the end of the queue.
#include "crawler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "cp932.h"
#include "crawler_fixture.h"
#include "crawler_texts.h"
#include "data_folder.h"
#include "failure.h"
#include "file_lock.h"
#include "http_curl.h"
#include "scripted_crawler_view.h"
#include "scripted_platform.h"
#include "settings_file.h"
#include "store_check.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "test_http_server.h"
#include "text.h"
#include "url_store.h"

namespace harvalo {
namespace {

using testing::ScriptedCrawlerView;
using testing::TempFolder;
using testing::TestHttpServer;

// Thrown by a scripted close of the window: the process ends at once.
struct ProcessEnded {};

std::string storeRecord(char mark, const std::string& url) { return testing::rawRecord(std::string(1, mark), "0", "0", url); }

class CrawlerTest : public ::testing::Test, public testing::CrawlerFixture {
 protected:
  void writeSettings() { CrawlerFixture::writeSettings("26"); }
  void writeReservations(const std::string& bytes) { folder.write("yoyaku.txt", bytes); }
  // A store whose records are queued or visited pages of the test server, linked as a real tree.
  void writeStore(const std::vector<std::pair<char, std::string>>& records) {
    UrlStore store;
    store.openStore(folder.path());
    for (const auto& [mark, path] : records) store.insertUrl(fromUtf8(url(path)), std::u16string(1, static_cast<char16_t>(mark)), nullptr, nullptr);
  }
  std::string url(const std::string& path) const { return server.url(path); }
  std::vector<std::string> requests() const { return server.requests(); }
  static std::vector<std::string> sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
  }
  // A crawler started on the program folder that ends at once, before its window, with one
  // message with `icon`: that message (empty when it did otherwise).
  std::u16string refusedStart(MessageIcon icon) {
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    Crawler refused(folder.path(), v, p, http);
    EXPECT_EQ(refused.run(), 1);
    EXPECT_FALSE(v.shown);
    EXPECT_EQ(p.messages.size(), 1u);
    if (p.messages.size() != 1) return u"";
    EXPECT_EQ(p.messages[0].title, u"Harvalo");
    EXPECT_EQ(p.messages[0].icon, icon);
    return p.messages[0].text;
  }
  // Every data file a crawl could touch, as one text.
  std::string dataFiles() const {
    return folder.read("mirusu.ini") + "|" + folder.read("yoyaku.txt") + "|" + folder.read("keyurl.dat") + "|" +
           (folder.exists("geturl.txt") ? folder.read("geturl.txt") : "none");
  }
  std::string marks() const {
    std::string bytes = folder.read("keyurl.dat");
    std::string result;
    for (size_t at = 0; at < bytes.size(); at += 192) result += bytes[at];
    return result;
  }
};

TEST_F(CrawlerTest, FirstRunHandsOverToTheSettingsEditorAndTouchesNothingElse) {
  for (bool editorMissing : {false, true}) {
    TempFolder fresh;
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    if (editorMissing) p.missingPrograms.insert("環境設定");
    size_t startedAtMessage = 1;
    p.onMessage = [&] { startedAtMessage = p.startedPrograms.size(); };
    Crawler c(fresh.path(), v, p, http);
    c.run();
    EXPECT_TRUE(fresh.exists("mirusu.ini"));
    EXPECT_EQ(fresh.read("mirusu.ini"), "");
    EXPECT_EQ(p.startedPrograms, editorMissing ? std::vector<std::string>{} : std::vector<std::string>{"環境設定"});
    // What comes, and what to do, said before the settings editor opens.
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, kFirstStart);
    EXPECT_EQ(p.messages[0].title, u"Harvalo");
    EXPECT_EQ(p.messages[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(startedAtMessage, 0u);
    EXPECT_TRUE(v.closed);
    EXPECT_FALSE(fresh.exists("keyurl.dat"));
    EXPECT_FALSE(fresh.exists("yoyaku.txt"));
    EXPECT_EQ(v.address, u"http://");
    EXPECT_EQ(v.counter, u"0");
  }
}

TEST_F(CrawlerTest, AStoreOverTheThresholdGoesToTheOrganizer) {
  for (int records : {85000, 85001}) {
    TempFolder program;
    std::string bytes;
    for (int i = 0; i < records; ++i) bytes += storeRecord('1', "http://127.0.0.1:1/" + std::to_string(i));
    program.write("keyurl.dat", bytes);
    harvalo::writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
    program.write("yoyaku.txt", "\r\nhttp://127.0.0.1:1/waiting\r\n\r\n");
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    Crawler c(program.path(), v, p, http);
    c.run();
    EXPECT_TRUE(v.closed);
    if (records == 85001) {
      EXPECT_EQ(p.startedPrograms, std::vector<std::string>{"seiri"});
      EXPECT_EQ(v.address, u"http://");
    } else {
      EXPECT_TRUE(p.startedPrograms.empty());
      EXPECT_EQ(v.address, u"調査完了です！！");  // every record visited: the queue is empty
    }
    // The reservation file is rewritten only by a start that goes on to crawl.
    std::string reservations = program.read("yoyaku.txt");
    EXPECT_EQ(reservations, "\r\nhttp://127.0.0.1:1/waiting\r\n\r\n");
    EXPECT_EQ(program.read("keyurl.dat").size(), static_cast<size_t>(records) * 192);
  }
  // A missing organizer is skipped: the crawler ends all the same.
  TempFolder program;
  std::string bytes;
  for (int i = 0; i < 85001; ++i) bytes += storeRecord('0', "x");
  program.write("keyurl.dat", bytes);
  program.write("mirusu.ini", "\r\n");
  ScriptedPlatform p;
  p.missingPrograms.insert("seiri");
  ScriptedCrawlerView v;
  Crawler c(program.path(), v, p, http);
  c.run();
  EXPECT_TRUE(v.closed);
  EXPECT_TRUE(p.messages.empty());
}

// One crawler per store: beside one that holds the store's lock, a second start says so and ends
// with a failure status, touching no file; once the lock is free, a start crawls.
TEST_F(CrawlerTest, ASecondCrawlerOnOneStoreEndsAtOnce) {
  site.write("queued.html", "queued page");
  writeSettings();
  writeStore({{'0', "/queued.html"}});
  writeReservations(url("/reserved.html") + "\r\n\r\n\r\n");
  const std::string before = dataFiles();
  {
    FileLock running;  // the first crawler
    ASSERT_TRUE(running.tryLock(folder.file("keyurl.lock"), "Harvalo"));
    crawler = std::make_unique<Crawler>(folder.path(), view, platform, http);
    EXPECT_EQ(crawler->run(), 1);
    EXPECT_FALSE(view.shown);  // the message stands alone, with no window of the second crawler
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text.substr(0, 18), u"Harvalo は既に動いています。");
    EXPECT_EQ(dataFiles(), before);
    EXPECT_TRUE(requests().empty());
  }
  ScriptedPlatform later;
  ScriptedCrawlerView laterView;
  Crawler next(folder.path(), laterView, later, http);
  EXPECT_EQ(next.run(), 0);
  EXPECT_TRUE(laterView.shown);
  EXPECT_TRUE(later.messages.empty());
  EXPECT_EQ(crawlOrder(laterView), (std::vector<std::string>{"/reserved.html", "/queued.html"}));
}

// A lock file that cannot be used at all (a folder, a link, a FIFO someone holds open) switches no
// lock off: the crawler says what is wrong with it, naming it, and ends before it shows its window
// or touches any file; two crawlers on such a store never crawl side by side.
TEST_F(CrawlerTest, ALockFileThatCannotBeUsedEndsTheCrawlerBeforeItTouchesAFile) {
  site.write("queued.html", "queued page");
  writeSettings();
  writeStore({{'0', "/queued.html"}});
  writeReservations(url("/reserved.html") + "\r\n\r\n\r\n");
  const std::string lock = folder.file("keyurl.lock");
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(lock); }},
      {"a link", [&] { std::filesystem::create_symlink(folder.file("mirusu.ini"), lock); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
  };
  const std::string before = dataFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(lock);
    c.make();
    const int reader = std::filesystem::is_fifo(lock) ? ::open(lock.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    for (int start = 0; start < 2; ++start) {  // a second start beside the first does the same
      const std::u16string said = refusedStart(MessageIcon::kError);
      EXPECT_NE(said.find(u"「" + fromUtf8(lock) + u"」がふつうのファイルではありません"), std::u16string::npos)
          << toUtf8(said);
      EXPECT_NE(said.find(u"削除するか名前を変えて"), std::u16string::npos) << toUtf8(said);
    }
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(dataFiles(), before);
    EXPECT_TRUE(requests().empty());
  }
}

// Bytes past the last whole record of the store (an append a full disk cut short, by an older
// program or a crash) are cut at the start, before anything is appended behind them.
TEST_F(CrawlerTest, AStartCutsBytesPastTheLastWholeRecord) {
  site.write("a.html", "<a href=\"b.html\">\r\n");
  site.write("b.html", "page b");
  writeSettings();
  writeStore({{'0', "/a.html"}});
  const std::string whole = folder.read("keyurl.dat");
  folder.write("keyurl.dat", whole + std::string(128, '0'));
  run();
  const std::string after = folder.read("keyurl.dat");
  EXPECT_EQ(after.size(), 2u * 192);
  EXPECT_EQ(crawlOrder(), (std::vector<std::string>{"/a.html", "/b.html"}));
  EXPECT_TRUE(checkStore(folder.file("keyurl.dat")).whole());
}

// Started while another program of the suite holds the store, the crawler says which, by the name
// the holder wrote into the lock file (seiri at work is no crawler already running).
TEST_F(CrawlerTest, ACrawlerStartedWhileTheStoreIsHeldSaysWhoHoldsIt) {
  writeSettings();
  writeStore({{'0', "/queued.html"}});
  const struct {
    const char* holder;
    const char16_t* says;
  } cases[] = {
      {"Harvalo", u"Harvalo は既に動いています。"},
      {"seiri", u"seiri（データの整理）がアドレス帳を整理しています。"},
      {"sinki", u"sinki（初起動）がアドレス帳を作っています。"},
      {"harvalo-store-check", u"harvalo-store-check がアドレス帳を調べています。"},
      {"", u"ほかのプログラムがアドレス帳を使っています。"},  // a holder that names none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    FileLock holder;
    ASSERT_TRUE(holder.tryLock(folder.file("keyurl.lock"), c.holder));
    // Not a failure: the information icon.
    const std::u16string said = refusedStart(MessageIcon::kInformation);
    EXPECT_EQ(said.rfind(c.says, 0), 0u) << toUtf8(said);
  }
  EXPECT_TRUE(requests().empty());
}

TEST_F(CrawlerTest, ExitStatus) {
  // A normal end.
  writeSettings();
  crawler = std::make_unique<Crawler>(folder.path(), view, platform, http);
  EXPECT_EQ(crawler->run(), 0);
  crawler.reset();
  // The stop button.
  ScriptedPlatform p1;
  ScriptedCrawlerView v1;
  Crawler stopped(folder.path(), v1, p1, http);
  p1.atYield[1] = [&] { stopped.stopClicked(); };
  EXPECT_EQ(stopped.run(), 0);
  // A failure shown to the user: a settings file of three lines.
  TempFolder other;
  other.write("mirusu.ini", "a\r\nb\r\nc\r\n");
  ScriptedPlatform p2;
  ScriptedCrawlerView v2;
  Crawler failed(other.path(), v2, p2, http);
  EXPECT_EQ(failed.run(), 1);
  EXPECT_EQ(p2.messages.size(), 1u);
}

TEST_F(CrawlerTest, AReservationIsTakenFirstAndTheFileRewritten) {
  site.write("reserved.html", "reserved page");
  site.write("queued.html", "queued page");
  writeSettings();
  writeStore({{'0', "/queued.html"}});
  writeReservations("  " + url("/reserved.html") + "  \r\n" + url("/second.html") + "\r\n\r\n");
  run();
  EXPECT_EQ(crawlOrder(), (std::vector<std::string>{"/reserved.html", "/queued.html"}));
  EXPECT_EQ(folder.read("yoyaku.txt"), url("/second.html") + "\r\n\r\n\r\n");
  EXPECT_EQ(marks(), "1");
  EXPECT_EQ(folder.read("keyurl.dat").size(), 192u);  // the reserved address is not stored
  EXPECT_EQ(view.address, u"調査完了です！！");
  EXPECT_TRUE(view.closed);
}

TEST_F(CrawlerTest, ABlankFirstReservationHoldsBackTheOthers) {
  writeSettings();
  const std::string reservations = "   \r\n" + url("/second.html") + "\r\n" + url("/third.html") + "\r\n";
  writeReservations(reservations);
  run();
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(folder.read("yoyaku.txt"), reservations);
  EXPECT_EQ(view.address, u"調査完了です！！");
}

TEST_F(CrawlerTest, AMissingReservationFileIsCreatedEmpty) {
  writeSettings();
  run();
  EXPECT_EQ(folder.read("yoyaku.txt"), "\r\n\r\n\r\n");
  ASSERT_EQ(platform.messages.size(), 1u);  // only that nothing is left to survey
  EXPECT_EQ(platform.messages[0].text, nothingLeftToSurvey(startingAfresh()));
  EXPECT_TRUE(folder.exists("keyurl.dat"));
}

TEST_F(CrawlerTest, UnreadableFilesAreReportedWithCode62) {
  const std::u16string message = u" 62 予期しないエラーです、再起動して続きから取り込願います。";
  struct Case {
    std::string settings;
    std::string reservations;
  } cases[] = {
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", "\r\n\r\n\r\n"},  // seven settings lines
      {"1\n2\n3\n4\n5\n6\n7\n8\n", "\r\n\r\n\r\n"},            // line feeds only: one line
      {"", ""},                                                  // (settings written below)
      {"", "only one line\r\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TempFolder program;
    if (cases[i].settings.empty()) {
      harvalo::writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
    } else {
      program.write("mirusu.ini", cases[i].settings);
    }
    program.write("yoyaku.txt", cases[i].reservations);
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    Crawler c(program.path(), v, p, http);
    c.run();
    ASSERT_EQ(p.messages.size(), 1u) << i;
    EXPECT_EQ(p.messages[0].text, message);
    EXPECT_EQ(p.messages[0].title, u"エラー");
    EXPECT_EQ(p.messages[0].icon, MessageIcon::kError);
    EXPECT_FALSE(c.state().store.isOpen());
    EXPECT_EQ(program.read("yoyaku.txt"), cases[i].reservations);  // not rewritten
  }
}

TEST_F(CrawlerTest, TheQueueIsWalkedInRecordOrderEachMarkedBeforeItsFetch) {
  for (const char* page : {"a.html", "b.html", "c.html", "x.html", "old.html"}) site.write(page, std::string("page ") + page);
  writeSettings();
  writeStore({{'1', "/old.html"}, {'0', "/b.html"}, {'0', "/a.html"}, {'1', "/x.html"}, {'0', "/c.html"}});
  // What the store holds at the first yield of each fetch, when the box shows the address.
  std::vector<std::string> marksAtFetch;
  std::u16string lastAddress;
  platform.onEveryYield = [&] {
    if (view.address != lastAddress && view.address.find(u"127.0.0.1") != std::u16string::npos) {
      marksAtFetch.push_back(toUtf8(view.address) + " " + marks());
    }
    lastAddress = view.address;
  };
  run();
  // The cursor walks on in record order, through visited records too; only a start skips them.
  EXPECT_EQ(crawlOrder(), (std::vector<std::string>{"/b.html", "/a.html", "/x.html", "/c.html"}));
  EXPECT_EQ(sorted(requests()), (std::vector<std::string>{"/a.html", "/b.html", "/c.html", "/x.html"}));
  EXPECT_EQ(marksAtFetch, (std::vector<std::string>{url("/b.html") + " 11010", url("/a.html") + " 11110",
                                                     url("/x.html") + " 11110", url("/c.html") + " 11111"}));
  EXPECT_EQ(folder.read("geturl.txt"), "page c.html\r\n");
  EXPECT_EQ(view.address, u"調査完了です！！");
  EXPECT_TRUE(view.closed);
  EXPECT_FALSE(crawler->state().store.isOpen());
}

TEST_F(CrawlerTest, BigPagesFetchedAheadWaitAtTheBoundAndAreFetchedOnce) {
  // Twelve queued pages of 600 kB and 1 MiB for pages fetched ahead: they wait at the bound with
  // what came, and every page is asked for once, in both modes, with the same store.
  std::vector<std::pair<char, std::string>> records;
  std::vector<std::string> paths;
  for (int i = 1; i <= 12; ++i) {
    const std::string page = "big" + std::to_string(i) + ".html";
    site.write(page, "<a href=\"" + page + "\">" + std::string(600'000, static_cast<char>('a' + i)));
    records.emplace_back('0', "/" + page);
    paths.push_back("/" + page);
  }
  std::string stores[2];
  for (int several = 0; several < 2; ++several) {
    writeSettings();
    folder.write("keyurl.dat", "");
    writeStore(records);
    std::ofstream(site.file("requests.log"), std::ios::trunc).close();
    view = ScriptedCrawlerView{};
    CrawlLimits limits = several != 0 ? CrawlLimits{} : CrawlLimits::oneAtATime();
    limits.aheadBytes = size_t{1} << 20;
    run(limits);
    EXPECT_EQ(crawlOrder(), paths) << several;
    EXPECT_EQ(sorted(requests()), sorted(paths)) << several;  // none twice
    EXPECT_EQ(folder.read("geturl.txt").size(), std::string("<a href=\"big12.html\">").size() + 600'000 + 2) << several;
    stores[several] = folder.read("keyurl.dat");
  }
  EXPECT_TRUE(stores[0] == stores[1]);
}

TEST_F(CrawlerTest, ThePageFileHoldsTheBodyByteForByte) {
  std::string plain;
  for (int i = 0; i < 2048; ++i) plain += static_cast<char>('a' + i % 26);
  std::string wide = "x";  // double-byte characters straddle every 1024-byte boundary
  while (wide.size() < 5000) wide += "\x82\xA0";
  std::string binary;
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i % 256);
  for (const std::string& body : {plain, wide, binary, std::string()}) {
    site.write("page.html", body);
    TempFolder program;
    harvalo::writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
    program.write("yoyaku.txt", url("/page.html") + "\r\n\r\n\r\n");
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    Crawler c(program.path(), v, p, http);
    c.run();
    EXPECT_EQ(program.read("geturl.txt"), body + "\r\n");
  }
}

TEST_F(CrawlerTest, AnAddressThatCannotBeOpenedGivesAnEmptyPage) {
  writeSettings();
  writeReservations("http://127.0.0.1:1/nothing-listens\r\n\r\n\r\n");
  folder.write("geturl.txt", "the previous page\r\n");
  run();
  EXPECT_EQ(folder.read("geturl.txt"), "\r\n");
  ASSERT_EQ(platform.messages.size(), 1u);  // only that no site answered
  EXPECT_EQ(platform.messages[0].text, noSiteReached(startingAfresh()));
}

// A run that ends with the queue exhausted and no page answered by a server tells the user what
// can be done, while the window shows the end word; a run that reached a page (an error page is an
// answer too), or one ended by the stop button, says nothing more.
TEST_F(CrawlerTest, ARunThatReachedNoPageSaysWhatCanBeDone) {
  site.write("a.html", "page a");
  const std::string nowhere = "http://127.0.0.1:1/";
  struct Case {
    const char* what;
    std::vector<std::pair<char, std::string>> store;  // paths of the test server
    std::string reserved;
    bool stop;
    std::u16string message;  // empty: none
  } cases[] = {
      {"an empty queue", {}, "", false, nothingLeftToSurvey(startingAfresh())},
      {"every record visited", {{'1', "/a.html"}}, "", false, nothingLeftToSurvey(startingAfresh())},
      {"no server answers", {}, nowhere + "x.html", false, noSiteReached(startingAfresh())},
      {"one page answers", {{'0', "/a.html"}}, nowhere + "x.html", false, u""},
      {"an error page answers", {{'0', "/missing.html"}}, nowhere + "x.html", false, u""},
      {"stopped before any answer", {}, nowhere + "x.html", true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder program;
    harvalo::writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
    {
      UrlStore store;
      store.openStore(program.path());
      for (const auto& [mark, path] : c.store) store.insertUrl(fromUtf8(url(path)), std::u16string(1, static_cast<char16_t>(mark)), nullptr, nullptr);
    }
    program.write("yoyaku.txt", c.reserved + "\r\n\r\n\r\n");
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    std::u16string boxAtMessage;
    bool closedAtMessage = true;
    p.onMessage = [&] {
      boxAtMessage = v.address;
      closedAtMessage = v.closed;
    };
    Crawler c2(program.path(), v, p, http);
    if (c.stop) p.atYield[1] = [&] { c2.stopClicked(); };
    EXPECT_EQ(c2.run(), 0);
    EXPECT_TRUE(v.closed);
    EXPECT_EQ(v.address, c.stop ? u"end" : u"調査完了です！！");
    if (c.message.empty()) {
      EXPECT_TRUE(p.messages.empty());
    } else {
      ASSERT_EQ(p.messages.size(), 1u);
      EXPECT_EQ(p.messages[0].text, c.message);
      EXPECT_EQ(p.messages[0].title, u"Harvalo");
      EXPECT_EQ(p.messages[0].icon, MessageIcon::kInformation);  // the run's end, no failure
      EXPECT_EQ(boxAtMessage, u"調査完了です！！");  // the end word shows behind the message
      EXPECT_FALSE(closedAtMessage);
    }
  }
}

TEST_F(CrawlerTest, AnEmptiedAddressBoxWorksThePreviousPageAgainUntilStopped) {
  site.write("a.html", "page a");
  site.write("b.html", "page b");
  writeSettings();
  writeStore({{'0', "/a.html"}, {'0', "/b.html"}});
  bool emptied = false;
  long emptiedAt = 0;
  platform.onEveryYield = [&] {
    if (!emptied && view.address == u"http://" && !crawlOrder().empty()) {
      view.address = u"";  // the user clears the box after the first page
      emptied = true;
      emptiedAt = platform.yields;
    }
    if (emptied && platform.yields == emptiedAt + 50) crawler->stopClicked();
  };
  run();
  EXPECT_EQ(crawlOrder(), std::vector<std::string>{"/a.html"});  // b.html may have been fetched ahead, not crawled
  EXPECT_EQ(folder.read("geturl.txt"), "page a\r\n");
  EXPECT_EQ(marks(), "10");
  EXPECT_TRUE(view.closed);
  EXPECT_FALSE(view.stopEnabled);
}

// An address typed while a page arrives is never overwritten by the crawl: the next page's turn
// takes it, it is fetched, and it is not stored; the queue goes on after it. The same with one
// transfer at a time and with several.
TEST_F(CrawlerTest, AnAddressTypedWhileAPageArrivesIsFetchedNext) {
  for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
    SCOPED_TRACE(limits.transfers);
    TempFolder program;
    harvalo::writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
    site.write("a.html", std::string(300000, 'a'));  // arrives in many pieces, the window answering
    site.write("b.html", "page b");
    site.write("typed.html", "typed page");
    {
      UrlStore store;
      store.openStore(program.path());
      for (const char* path : {"/a.html", "/b.html"}) store.insertUrl(fromUtf8(url(path)), u"0", nullptr, nullptr);
    }
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    const std::u16string typed = fromUtf8(url("/typed.html"));
    size_t typedAt = 0;  // entries of the box's history when the user typed
    int yieldsShowingA = 0;
    int yieldsSinceTyping = 0;
    p.onEveryYield = [&] {
      // The box shows a.html at two yields before the page is asked for (when the text typed
      // there is what is fetched for this page); the user types at the third, in two goes: a
      // half-typed address is never taken.
      if (typedAt == 0 && v.address == fromUtf8(url("/a.html")) && ++yieldsShowingA == 3) {
        v.type(typed.substr(0, typed.size() - 6));
        typedAt = v.addressHistory.size();
      } else if (typedAt != 0 && ++yieldsSinceTyping == 3) {
        v.type(typed);
      }
    };
    Crawler typing(program.path(), v, p, http, limits);
    EXPECT_EQ(typing.run(), 0);
    ASSERT_NE(typedAt, 0u);
    // The crawl wrote nothing into the box until the typed page's turn showed it.
    ASSERT_LT(typedAt, v.addressHistory.size());
    EXPECT_EQ(v.addressHistory[typedAt], typed);
    EXPECT_EQ(crawlOrder(v), (std::vector<std::string>{"/a.html", "/typed.html", "/b.html"}));
    EXPECT_EQ(testing::storeEntriesOf(program.read("keyurl.dat")),
              (testing::StoreEntries{{"1", url("/a.html")}, {"1", url("/b.html")}}));
    EXPECT_TRUE(p.messages.empty());
  }
}

// Typing that never pauses (a key held down, a keystroke a second) holds the crawl at most ten
// seconds from the page's turn: then the page takes what the box holds.
TEST_F(CrawlerTest, TypingThatNeverPausesHoldsTheCrawlAtMostTenSeconds) {
  site.write("a.html", std::string(300000, 'a'));  // arrives in many pieces, the window answering
  site.write("typed.html", "typed page");
  writeSettings();
  writeStore({{'0', "/a.html"}});
  const std::u16string typed = fromUtf8(url("/typed.html?key="));
  size_t keys = 0;
  double typingBegan = -1, asked = -1;
  platform.secondsStep = 0.25;
  platform.onEveryYield = [&] {
    if (asked >= 0 || keys >= 100000) return;  // without a bound the crawl would wait for ever
    const std::vector<std::string> asks = requests();
    if (typingBegan < 0 && asks.empty()) return;  // from when a.html is asked for and arrives
    if (std::any_of(asks.begin(), asks.end(), [](const std::string& r) { return r.rfind("/typed.html", 0) == 0; })) {
      asked = platform.seconds;
      return;
    }
    if (typingBegan < 0) typingBegan = platform.seconds;
    view.type(typed + std::u16string(++keys, u'x'));  // one more key at every look of the window
  };
  run();
  ASSERT_GE(asked, 0) << "the typed page was never asked for (" << keys << " keys)";
  EXPECT_EQ(requests().back().rfind("/typed.html?key=x", 0), 0u) << requests().back();
  // From the typed page's turn, which came after a.html arrived.
  EXPECT_GE(asked - typingBegan, Crawler::kLongestTypingWaitSeconds);
  EXPECT_LE(asked - typingBegan, Crawler::kLongestTypingWaitSeconds + 60);
}

TEST_F(CrawlerTest, AStopDuringAPageEndsTheRunAfterThatPage) {
  site.write("a.html", std::string(10000, 'a'));
  site.write("b.html", "page b");
  writeSettings();
  writeStore({{'0', "/a.html"}, {'0', "/b.html"}});
  platform.onEveryYield = [&] {
    if (view.address == fromUtf8(url("/a.html")) && view.stopEnabled) crawler->stopClicked();
  };
  run();
  EXPECT_FALSE(view.stopEnabled);
  EXPECT_EQ(crawlOrder(), std::vector<std::string>{"/a.html"});
  EXPECT_EQ(folder.read("geturl.txt"), std::string(10000, 'a') + "\r\n");
  EXPECT_EQ(marks(), "10");
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(crawler->state().stopRequest, StopRequest::kNone);
  EXPECT_EQ(view.address, u"end");
}

// The last word of a run stays on screen for two seconds, the window answering and every file
// already closed, before the window closes; a hand-over to the organizer does not wait.
TEST_F(CrawlerTest, TheEndOfARunStaysOnScreen) {
  site.write("a.html", "page a");
  writeSettings();
  for (bool stop : {false, true}) {
    writeStore({{'0', "/a.html"}});
    ScriptedPlatform p;
    ScriptedCrawlerView v;
    Crawler c(folder.path(), v, p, http);
    if (stop) p.atYield[1] = [&] { c.stopClicked(); };
    const std::u16string lastWord = stop ? u"end" : u"調査完了です！！";
    double shownFrom = -1;  // the scripted clock when the window first answered with the last word
    p.onEveryYield = [&] {
      if (v.address != lastWord) return;
      EXPECT_FALSE(c.state().store.isOpen());
      EXPECT_FALSE(v.closed);
      if (shownFrom < 0) shownFrom = p.seconds;
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(v.closed);
    EXPECT_EQ(v.address, lastWord);
    ASSERT_GE(shownFrom, 0) << stop;
    // The clock has not been read since the window closed.
    EXPECT_GE(p.seconds - shownFrom, Crawler::kEndShownSeconds - p.secondsStep) << stop;
    EXPECT_GE(v.addressRepaints, 1);
    folder.write("keyurl.dat", "");
  }
  // The hand-over to seiri closes at once.
  TempFolder grown;
  std::string bytes;
  for (int i = 0; i < 85001; ++i) bytes += storeRecord('1', "x" + std::to_string(i));
  grown.write("keyurl.dat", bytes);
  harvalo::writeSettings(grown.path(), defaultSettings(grown.path(), u"01-23-2004"));
  ScriptedPlatform p;
  ScriptedCrawlerView v;
  Crawler c(grown.path(), v, p, http);
  EXPECT_EQ(c.run(), 0);
  EXPECT_TRUE(v.closed);
  EXPECT_EQ(p.idles, 0);
}

TEST_F(CrawlerTest, ClosingTheWindowMidPageEndsAtOnceAndTheNextStartResumes) {
  site.write("a.html", std::string(5000, 'a'));
  site.write("b.html", "page b");
  writeSettings();
  writeStore({{'0', "/a.html"}, {'0', "/b.html"}});
  folder.write("geturl.txt", "older page\r\n");
  std::string storeBefore = folder.read("keyurl.dat");
  platform.onEveryYield = [&] {
    const CrawlPage* inHand = crawler->pageInHand();
    if (view.address == fromUtf8(url("/a.html")) && inHand != nullptr && inHand->inFlight() != nullptr &&
        inHand->inFlight()->bytes.size() >= 2048) {
      crawler->closeAllFiles();
      throw ProcessEnded{};
    }
  };
  crawler = std::make_unique<Crawler>(folder.path(), view, platform, http);
  EXPECT_THROW(crawler->run(), ProcessEnded);
  EXPECT_FALSE(crawler->state().store.isOpen());
  EXPECT_EQ(marks(), "10");  // marked visited before its fetch
  std::string storeAfter = folder.read("keyurl.dat");
  EXPECT_EQ(storeAfter.substr(1), storeBefore.substr(1));
  EXPECT_EQ(folder.read("geturl.txt"), "older page\r\n");
  crawler.reset();  // the process has ended, and its lock on the store with it

  ScriptedPlatform again;
  ScriptedCrawlerView view2;
  Crawler next(folder.path(), view2, again, http);
  next.run();
  EXPECT_EQ(crawlOrder(view2), std::vector<std::string>{"/b.html"});  // resumed at the first queued record
  EXPECT_EQ(marks(), "11");
}

TEST_F(CrawlerTest, StartUpMendsAnInsertionCutInTwo) {
  writeSettings();
  writeStore({{'1', "/m.html"}, {'1', "/c.html"}});
  // A crash appended record 3 and did not link it.
  std::string bytes = folder.read("keyurl.dat") + storeRecord('0', url("/x.html"));
  folder.write("keyurl.dat", bytes);
  site.write("x.html", "x");
  run();
  UrlStore store;
  store.openStore(folder.path());
  EXPECT_EQ(store.readRecord(1).upper(), u"3     ");
  EXPECT_EQ(requests(), std::vector<std::string>{"/x.html"});
}

TEST_F(CrawlerTest, AnEndlessPageIsCutAt32MiB) {
  writeSettings();
  writeReservations(url("/_/endless") + "\r\n\r\n\r\n");
  run();
  EXPECT_EQ(folder.read("geturl.txt").size(), CrawlLimits{}.maxPageBytes + 2);
}

}  // namespace
}  // namespace harvalo
