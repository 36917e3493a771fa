// The crawler killed (SIGKILL) at random moments during a crawl of a generated local site (after a
// random number of its requests), up to twenty times, and started again each time until the queue is exhausted. After every kill the store is
// whole records and nothing written before is lost; once an insertion cut in two is mended it is a
// valid tree with no address stored twice; and the next start resumes at the first queued record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

#include "cp932.h"
#include "program_runner.h"
#include "settings_file.h"
#include "store_check.h"
#include "temp_folder.h"
#include "test_http_server.h"
#include "url_store.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

// Every record of `before` is still in `after`, at its place: the same address, a mark that can
// only have gone from queued to visited, links that can only have gone from 0 to a record.
void expectNothingLost(const std::string& before, const std::string& after, int round) {
  ASSERT_EQ(after.size() % 192, 0u) << "round " << round;
  ASSERT_GE(after.size(), before.size()) << "round " << round;
  for (size_t at = 0; at + 192 <= before.size(); at += 192) {
    const std::string a = before.substr(at, 192), b = after.substr(at, 192);
    if (a == b) continue;
    const size_t n = at / 192 + 1;
    EXPECT_EQ(a.substr(13), b.substr(13)) << "round " << round << ", record " << n;
    EXPECT_TRUE(a[0] == b[0] || (a[0] == '0' && b[0] == '1')) << "round " << round << ", record " << n;
    for (size_t link : {size_t{1}, size_t{7}}) {
      std::string la = a.substr(link, 6), lb = b.substr(link, 6);
      EXPECT_TRUE(la == lb || la == "0     ") << "round " << round << ", record " << n;
    }
  }
}

TEST(KillTest, TwentyKillsAndTheCrawlStillEndsWhole) {
  TempFolder work;
  TempFolder program;
  TestHttpServer server(work.file("site"), work.file("requests.log"));
  generateSite(work.file("site"), server.port(), 150, 3);
  const std::string downloads = work.file("downloads");
  installCrawler(program.path(), downloads, u"10", server.url("/index.html"));

  const unsigned seed = 20041223;
  std::mt19937 random(seed);
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::string before = "";
  int kills = 0;
  int insertionsMended = 0;
  for (int round = 1; round <= 20; ++round) {
    // The record the next start takes first: the first queued one (after the mend).
    int32_t expectedFirst = 0;
    if (round > 1) {
      UrlStore store;
      store.openStore(program.path());
      expectedFirst = store.findQueueCursor();
    }
    // What the last crawler sent has all reached the server's log (several transfers were in
    // flight when it was killed).
    size_t logged = server.requests().size();
    for (int quiet = 0; quiet < 10;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      const size_t now = server.requests().size();
      quiet = now == logged ? quiet + 1 : 0;
      logged = now;
    }

    // The kill falls after the crawler has been seen at work: once the server has logged a random
    // number of its requests, and a moment more, however slowly a busy machine runs it. (A crawler
    // that neither works nor ends is caught by the test's time limit.)
    const size_t wanted = logged + 1 + random() % 25;
    int pid = startProgramProcess(program.path(), "Harvalo");
    bool endedByItself = false;
    while (server.requests().size() < wanted) {
      if (programHasEnded(pid)) {
        endedByItself = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (endedByItself) break;  // the crawl reached the end of the queue between two kills
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 15));
    kill(pid, SIGKILL);
    waitForProgram(pid, 10);
    ++kills;

    const std::string after = program.read("keyurl.dat");
    expectNothingLost(before, after, round);
    // The start resumed at the first queued record: when it took any record, it took that one
    // first (a record is marked visited as it is taken, before its page is fetched).
    if (expectedFirst != 0) {
      bool tookAny = false;
      for (size_t at = 0; at + 192 <= before.size(); at += 192) tookAny = tookAny || (before[at] == '0' && after[at] == '1');
      const size_t first = static_cast<size_t>(expectedFirst - 1) * 192;
      if (tookAny) {
        EXPECT_EQ(after[first], '1') << "round " << round << ": record " << expectedFirst << " was passed over";
      }
    }

  // Mended as the next start mends it, the store is a valid tree with no address twice.
    work.write("mended.dat", after);
    {
      UrlStore mended;
      mended.openFile(work.file("mended.dat"));
      if (mended.repairLastInsertion()) ++insertionsMended;
    }
    StoreCheck check = checkStore(work.file("mended.dat"));
    EXPECT_TRUE(check.whole()) << "round " << round << ": " << (check.problems.empty() ? "" : check.problems[0]);
    before = after;
  }

  EXPECT_GE(kills, 10);
  std::printf("kills during the crawl: %d; insertions cut in two and mended: %d\n", kills, insertionsMended);

  // The last start crawls on to the end of the queue.
  ProgramRun last = runProgram(program.path(), "Harvalo", 180);
  ASSERT_TRUE(last.ended);
  EXPECT_EQ(last.exitCode, 0);
  StoreCheck final = checkStore(program.file("keyurl.dat"));
  EXPECT_TRUE(final.whole()) << (final.problems.empty() ? "" : final.problems[0]);
  EXPECT_EQ(final.queued, 0);
  EXPECT_GT(final.records, 150);
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".harvalo-download", 0), std::string::npos);  // no part left
    EXPECT_GE(entry.file_size(), 10000u);
  }
}

}  // namespace
}  // namespace harvalo
