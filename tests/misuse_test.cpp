// The real programs used the wrong way: two crawlers started on one program folder, an organizer
// started while the crawler still holds the store, a damaged store of 1 GiB, and the exit status
// after a failure message. Message boxes go to a log file (HARVALO_MESSAGE_LOG), as in any
// unattended run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "cp932.h"
#include "file_lock.h"
#include "program_runner.h"
#include "settings_file.h"
#include "store_check.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "test_http_server.h"
#include "url_store.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

int64_t modifiedNanoseconds(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The lines that message boxes left in a log: title, a tab, the text.
std::vector<std::string> logLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Harvalo started a second time while it crawls the same program folder: the second one says so
// and ends with a failure status, touching nothing; the first crawls on to its end with a whole store.
TEST(MisuseTest, TwoCrawlersOnOneProgramFolder) {
  TempFolder work, program;
  TestHttpServer server(work.file("site"), work.file("requests.log"));
  generateSite(work.file("site"), server.port(), 300, 5);
  installCrawler(program.path(), work.file("downloads"), u"10", server.url("/index.html"));
  const Environment environment = {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}};

  int first = startProgramProcess(program.path(), "Harvalo", environment);
  for (int i = 0; i < 1500 && server.requests().size() < 20; ++i) usleep(20000);
  ASSERT_GE(server.requests().size(), 20u) << "the first crawler did not get going";
  const int64_t reservationsWritten = modifiedNanoseconds(program.file("yoyaku.txt"));

  ProgramRun second = runProgram(program.path(), "Harvalo", 60, environment);
  ASSERT_TRUE(second.ended);
  EXPECT_EQ(second.exitCode, 1);
  std::vector<std::string> shown = logLines(work.file("messages.log"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Harvalo\tHarvalo は既に動いています。", 0), 0u) << shown[0];
  EXPECT_EQ(modifiedNanoseconds(program.file("yoyaku.txt")), reservationsWritten);

  ProgramRun crawl = waitForProgram(first, 240);
  ASSERT_TRUE(crawl.ended);
  EXPECT_EQ(crawl.exitCode, 0);
  StoreCheck check = checkStore(program.file("keyurl.dat"));
  EXPECT_TRUE(check.whole()) << (check.problems.empty() ? "" : check.problems[0]);
  EXPECT_GT(check.records, 300);
  EXPECT_EQ(check.queued, 0);
  EXPECT_EQ(logLines(work.file("messages.log")).size(), 1u);
}

// seiri started while the crawler that handed it the store still holds the lock waits for it, and
// does its work once the lock is free.
TEST(MisuseTest, TheOrganizerWaitsForTheStore) {
  TempFolder program;
  installProgram(program.path(), "seiri");
  installStandIn(program.path(), "Harvalo");
  StoreEntries entries;
  for (int i = 0; i < 20; ++i) entries.emplace_back(i % 2 ? "1" : "0", "http://w.example.jp/page" + std::to_string(i) + ".html");
  const std::string store = rawStore(entries);
  program.write("keyurl.dat", store);
  FileLock crawler;
  ASSERT_TRUE(crawler.tryLock(program.file("keyurl.lock"), "Harvalo"));
  int pid = startProgramProcess(program.path(), "seiri");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(program.read("keyurl.dat"), store);  // untouched while the lock is held
  EXPECT_FALSE(program.exists("sswork.txt"));
  EXPECT_TRUE(startedStandIns(program.path()).empty());
  crawler.unlock();
  ProgramRun run = waitForProgram(pid, 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  for (int i = 0; i < 250 && startedStandIns(program.path()).empty(); ++i) usleep(20000);
  EXPECT_EQ(startedStandIns(program.path()), std::vector<std::string>{"Harvalo"});
  EXPECT_NE(program.read("keyurl.dat"), store);
  EXPECT_TRUE(checkStore(program.file("keyurl.dat")).whole());
  EXPECT_EQ(program.read("keyurl.lock"), "seiri");  // the holder's name, for a crawler started meanwhile
}

// Harvalo started while seiri holds the store says that seiri is at work and will start it, not
// that Harvalo is already running; it ends at once, touching nothing.
TEST(MisuseTest, ACrawlerStartedWhileTheOrganizerWorksSaysSo) {
  TempFolder work, program;
  installCrawler(program.path(), work.file("downloads"), u"10", "http://127.0.0.1:1/");
  const std::string reservations = program.read("yoyaku.txt");
  FileLock organizer;
  ASSERT_TRUE(organizer.tryLock(program.file("keyurl.lock"), "seiri"));
  ProgramRun run = runProgram(program.path(), "Harvalo", 60, {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1);
  std::vector<std::string> shown = logLines(work.file("messages.log"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Harvalo\tseiri（データの整理）がアドレス帳を整理しています。", 0), 0u) << shown[0];
  EXPECT_EQ(program.read("yoyaku.txt"), reservations);
}

// A damaged store of 1 GiB (sparse: zero bytes that take no disk): the crawler hands it to seiri,
// seiri thins it, the checker calls it damaged, and none of them holds more than a small part of
// it in memory or aborts.
TEST(MisuseTest, AHugeDamagedStoreKeepsMemoryBounded) {
  TempFolder program, work;
  auto writeSparseStore = [&] {
    std::filesystem::remove(program.file("keyurl.dat"));
    std::ofstream out(program.file("keyurl.dat"), std::ios::binary);
    out.seekp((int64_t{1} << 30) - 1);
    out.put('\0');
  };
  writeSparseStore();
  installProgram(program.path(), "Harvalo");
  installProgram(program.path(), "harvalo-store-check");
  installStandIn(program.path(), "seiri");
  writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
  const Environment environment = {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}};
  constexpr long kBoundKb = 200 * 1024;  // far below the 1 GiB a copy of the store would take

  ProgramRun crawler = runProgram(program.path(), "Harvalo", 120, environment);
  ASSERT_TRUE(crawler.ended);
  EXPECT_EQ(crawler.exitCode, 0);
  for (int i = 0; i < 250 && startedStandIns(program.path()).empty(); ++i) usleep(20000);
  EXPECT_EQ(startedStandIns(program.path()), std::vector<std::string>{"seiri"});
  EXPECT_LT(crawler.peakMemoryKb, kBoundKb);

  ProgramRun checker = runProgram(program.path(), "harvalo-store-check", 120);
  ASSERT_TRUE(checker.ended);
  EXPECT_EQ(checker.exitCode, 1);  // damaged, not aborted
  EXPECT_LT(checker.peakMemoryKb, kBoundKb);

  std::filesystem::remove(program.file("started.txt"));
  installProgram(program.path(), "seiri");
  installStandIn(program.path(), "Harvalo");
  ProgramRun organizer = runProgram(program.path(), "seiri", 300, environment);
  ASSERT_TRUE(organizer.ended);
  EXPECT_EQ(organizer.exitCode, 0);
  EXPECT_LT(organizer.peakMemoryKb, kBoundKb);
  for (int i = 0; i < 250 && startedStandIns(program.path()).empty(); ++i) usleep(20000);
  EXPECT_EQ(startedStandIns(program.path()), std::vector<std::string>{"Harvalo"});
  EXPECT_LT(program.read("keyurl.dat").size(), size_t{1} << 20);
  EXPECT_FALSE(work.exists("messages.log"));
  std::printf("peak memory on a 1 GiB store: Harvalo %ld KiB, checker %ld KiB, seiri %ld KiB\n",
              crawler.peakMemoryKb, checker.peakMemoryKb, organizer.peakMemoryKb);
}

// A failure shown to the user ends the program with a non-zero status; a normal end, a stop and a
// hand-over with 0 (the other tests check those).
TEST(MisuseTest, AFailureMessageEndsWithAFailureStatus) {
  TempFolder work;
  const Environment environment = {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}};
  for (const char* name : {"Harvalo", "環境設定"}) {
    TempFolder program;
    installProgram(program.path(), name);
    program.write("mirusu.ini", "a\r\nb\r\nc\r\n");  // three lines of eight
    program.write("yoyaku.txt", "\r\n\r\n\r\n");
    ProgramRun run = runProgram(program.path(), name, 60, environment);
    ASSERT_TRUE(run.ended) << name;
    EXPECT_EQ(run.exitCode, 1) << name;
  }
  std::vector<std::string> shown = logLines(work.file("messages.log"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("62"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("62"), std::string::npos) << shown[1];
}

// A store with bytes past its last whole record is damaged to the checker; with --mend the checker
// cuts them, as the crawler's start does, and the store is whole.
TEST(MisuseTest, TheCheckerMendsBytesPastTheLastWholeRecord) {
  TempFolder program;
  installProgram(program.path(), "harvalo-store-check");
  {
    UrlStore linked;
    linked.openStore(program.path());
    for (int i = 0; i < 170; ++i) linked.insertUrl(fromUtf8("http://w.example.jp/page" + std::to_string(i)), u"0", nullptr, nullptr);
  }
  const std::string store = program.read("keyurl.dat");
  program.write("keyurl.dat", store + std::string(128, ' '));
  program.write("mend.sh", "#!/bin/sh\nexec ./harvalo-store-check --mend keyurl.dat\n");
  std::filesystem::permissions(program.file("mend.sh"), std::filesystem::perms::owner_all);
  ProgramRun check = runProgram(program.path(), "harvalo-store-check", 60);
  ASSERT_TRUE(check.ended);
  EXPECT_EQ(check.exitCode, 1);  // damaged
  ProgramRun mend = runProgram(program.path(), "mend.sh", 60);
  ASSERT_TRUE(mend.ended);
  EXPECT_EQ(mend.exitCode, 0);  // whole
  EXPECT_EQ(program.read("keyurl.dat"), store);
}

// The checker takes the store's lock: beside a program that holds it, it says which and ends with
// status 3, reading and mending nothing; beside a real crawler appending to the store, a check or
// a mend never reads it half-written, and the store is whole afterwards.
TEST(MisuseTest, TheCheckerTakesTheStoresLock) {
  TempFolder work, program;
  installProgram(program.path(), "harvalo-store-check");
  program.write("mend.sh", "#!/bin/sh\nexec ./harvalo-store-check --mend keyurl.dat 2>>checker.err\n");
  program.write("check.sh", "#!/bin/sh\nexec ./harvalo-store-check 2>>checker.err\n");
  for (const char* script : {"mend.sh", "check.sh"}) {
    std::filesystem::permissions(program.file(script), std::filesystem::perms::owner_all);
  }
  {
    UrlStore store;
    store.openStore(program.path());
    for (int i = 0; i < 50; ++i) store.insertUrl(fromUtf8("http://w.example.jp/p" + std::to_string(i)), u"0", nullptr, nullptr);
  }
  const std::string damaged = program.read("keyurl.dat") + std::string(100, ' ');  // a record cut short
  program.write("keyurl.dat", damaged);
  {
    FileLock crawler;
    ASSERT_TRUE(crawler.tryLock(program.file("keyurl.lock"), "Harvalo"));
    for (const char* script : {"check.sh", "mend.sh"}) {
      ProgramRun run = runProgram(program.path(), script, 60);
      ASSERT_TRUE(run.ended);
      EXPECT_EQ(run.exitCode, 3) << script;
    }
    EXPECT_EQ(program.read("keyurl.dat"), damaged);  // not mended under another's hand
    EXPECT_NE(program.read("checker.err").find("Harvalo holds the store"), std::string::npos) << program.read("checker.err");
  }
  ProgramRun mend = runProgram(program.path(), "mend.sh", 60);
  ASSERT_TRUE(mend.ended);
  EXPECT_EQ(mend.exitCode, 0);  // with the lock free, mended and whole

  // Beside a crawler at work.
  TestHttpServer server(work.file("site"), work.file("requests.log"));
  generateSite(work.file("site"), server.port(), 300, 5);
  TempFolder crawling;
  installCrawler(crawling.path(), work.file("downloads"), u"10", server.url("/index.html"));
  installProgram(crawling.path(), "harvalo-store-check");
  crawling.write("keyurl.dat", "");
  for (const char* script : {"mend.sh", "check.sh"}) {
    crawling.write(script, program.read(script));
    std::filesystem::permissions(crawling.file(script), std::filesystem::perms::owner_all);
  }
  // The checks begin once the crawler is at work (it holds the store): a checker that came first
  // would rightly keep the crawler from starting.
  const int crawler = startProgramProcess(crawling.path(), "Harvalo", {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}});
  for (int i = 0; i < 600 && server.requests().empty() && !programHasEnded(crawler); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int held = 0;
  while (!programHasEnded(crawler)) {
    for (const char* script : {"check.sh", "mend.sh"}) {
      ProgramRun run = runProgram(crawling.path(), script, 60);
      ASSERT_TRUE(run.ended);
      if (run.exitCode == 3) ++held;
      EXPECT_TRUE(run.exitCode == 3 || run.exitCode == 0) << script << " said " << run.exitCode;
    }
  }
  EXPECT_GT(held, 0);
  EXPECT_FALSE(std::filesystem::exists(work.file("messages.log"))) << "the crawler said something";
  EXPECT_TRUE(checkStore(crawling.file("keyurl.dat")).whole());
  EXPECT_GT(checkStore(crawling.file("keyurl.dat")).records, 100);
}

// A program folder left owned by another user (a run as root, say): the crawler started by the user
// cannot take the store's lock, touches no file, and says which file and what to do, not "70
// unexpected, restart" (a restart fails the same way). Run as the user nobody.
TEST(MisuseTest, FilesLeftToAnotherUserAreToldWithTheirPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  if (std::system("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
  TempFolder work, program;
  for (const std::string& folder : {work.path(), program.path()}) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
  }
  installCrawler(program.path(), work.file("downloads"), u"10", "http://127.0.0.1:1/");
  program.write("keyurl.dat", "");
  // The message log is the user's.
  const std::string log = work.file("messages.log");
  work.write("messages.log", "");
  std::filesystem::permissions(log, std::filesystem::perms::all);
  program.write("as-nobody.sh", "#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups ./Harvalo\n");
  std::filesystem::permissions(program.file("as-nobody.sh"), std::filesystem::perms::owner_all);
  const std::string before = program.read("yoyaku.txt") + program.read("keyurl.dat");
  ProgramRun run = runProgram(program.path(), "as-nobody.sh", 60, {{"HARVALO_MESSAGE_LOG", log}});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> shown = logLines(log);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("「" + program.file("keyurl.lock") + "」を読み書きする権限がありません"), std::string::npos)
      << shown[0];
  EXPECT_EQ(shown[0].find("予期しないエラー"), std::string::npos) << shown[0];
  EXPECT_EQ(program.read("yoyaku.txt") + program.read("keyurl.dat"), before);
}

// Under a limit on the size of a file (ulimit -f), a download that grows past it is that file's
// failure alone: it is given up (instead of the crawler being killed without a word, or ending as
// on a full disk with the page coming back at every start), nothing of it stays behind, and the
// crawl goes on through the page's other files and links.
TEST(MisuseTest, AFileOverTheSizeLimitIsGivenUpAndTheCrawlGoesOn) {
  TempFolder work, program;
  std::filesystem::create_directories(work.file("site"));
  std::filesystem::create_directories(work.file("downloads"));
  TestHttpServer server(work.file("site"));
  work.write("site/index.html", "<a href=\"big.jpg\">big</a><a href=\"small.jpg\"><a href=\"next.html\">\r\n");
  work.write("site/big.jpg", std::string(400000, 'b'));
  work.write("site/small.jpg", std::string(30000, 's'));
  work.write("site/next.html", "the end\r\n");
  installCrawler(program.path(), work.file("downloads"), u"10", server.url("/index.html"));
  const Environment environment = {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}};
  // The limit is inherited by the program started now, and lifted again for the test.
  struct rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  struct rlimit limited = before;
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int pid = startProgramProcess(program.path(), "Harvalo", environment);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  ProgramRun run = waitForProgram(pid, 120);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);  // not 128 + SIGXFSZ
  EXPECT_TRUE(logLines(work.file("messages.log")).empty());
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(work.file("downloads"))) kept.push_back(entry.path().filename().string());
  ASSERT_EQ(kept.size(), 1u);  // small.jpg, and no part file
  EXPECT_NE(kept[0].find("small.jpg"), std::string::npos) << kept[0];
  EXPECT_EQ(testing::storeEntriesOf(program.read("keyurl.dat")), (testing::StoreEntries{{"1", server.url("/next.html")}}));
  EXPECT_EQ(program.read("yoyaku.txt"), "\r\n\r\n\r\n");  // the page is not met again
}

// Started where there is no network at all (a namespace of its own, its loopback down: every
// connection finds no route, every name no resolver), in both modes: the run ends at the first
// page's turn with the message that says so and nothing is used up: every queued record still
// queued, the reservation back in its file.
TEST(MisuseTest, AStartWithNoNetworkUsesUpNothing) {
  if (!canMakeOwnNetwork()) GTEST_SKIP() << "no network namespace of its own here (root only)";
  const StoreEntries queued = {{"1", "http://seen.example/"}, {"0", "http://a.example/"},
                               {"0", "http://192.0.2.10/photos/"}, {"0", "http://b.example/"}};
  for (const char* oneAtATime : {"1", "0"}) {
    SCOPED_TRACE(oneAtATime);
    TempFolder work, program;
    installCrawler(program.path(), work.file("downloads"), u"10", "http://r.example/");
    program.write("keyurl.dat", rawStore(queued));
    const std::string reserved = program.read("yoyaku.txt");
    const Environment environment = {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}, {"HARVALO_ONE_AT_A_TIME", oneAtATime}};
    ProgramRun run = waitForProgram(startProgramProcessIn(OwnNetwork::kNone, program.path(), "Harvalo", environment), 120);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> shown = logLines(work.file("messages.log"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("ネットワークにつながっていないため"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("sinki"), std::string::npos) << shown[0];
    EXPECT_EQ(storeEntriesOf(program.read("keyurl.dat")), queued);
    EXPECT_EQ(program.read("yoyaku.txt"), reserved);
  }
}

// With the network up (here: a loopback of its own and a resolver that knows no name), a queue of
// names that do not exist and servers that refuse is crawled through as ever: those are the
// pages' own failures, and old queues hold many. Every record visited, and the message that no
// site answered.
TEST(MisuseTest, DeadSitesAreCrawledThroughWithTheNetworkUp) {
  if (!canMakeOwnNetwork()) GTEST_SKIP() << "no network namespace of its own here (root only)";
  TempFolder work, program;
  installCrawler(program.path(), work.file("downloads"), u"10", "http://r.invalid/");
  program.write("keyurl.dat", rawStore({{"0", "http://a.invalid/"}, {"0", "http://127.0.0.1:1/"}, {"0", "http://b.invalid/x.html"}}));
  const Environment environment = {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}};
  ProgramRun run = waitForProgram(startProgramProcessIn(OwnNetwork::kLoopbackOnly, program.path(), "Harvalo", environment), 120);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> shown = logLines(work.file("messages.log"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("どのサイトからも返事がなく"), std::string::npos) << shown[0];
  EXPECT_EQ(storeEntriesOf(program.read("keyurl.dat")),
            (StoreEntries{{"1", "http://a.invalid/"}, {"1", "http://127.0.0.1:1/"}, {"1", "http://b.invalid/x.html"}}));
  EXPECT_EQ(program.read("yoyaku.txt"), "\r\n\r\n\r\n");
}

}  // namespace
}  // namespace harvalo
