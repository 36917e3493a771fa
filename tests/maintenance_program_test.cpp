// The real sinki and seiri in a temporary program folder under Qt's offscreen platform. sinki
// replaces any store with the 52 built-in sites; seiri thins stores built to show each of its rules
// and starts the crawler (a stand-in here) again.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <unistd.h>

#include "cp932.h"
#include "text_file.h"
#include "program_runner.h"
#include "store_check.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "url_store.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;
using Entries = StoreEntries;  // mark, address

// A store file written record by record, links left 0: seiri reads stores in record order only.
void writeRawStore(const TempFolder& folder, const Entries& entries) { folder.write("keyurl.dat", rawStore(entries)); }

Entries storeEntries(const TempFolder& folder) { return testing::storeEntries(folder.file("keyurl.dat")); }

std::vector<std::string> workListLines(const TempFolder& folder) { return splitLines(folder.read("sswork.txt")); }

// A scrambled address for entry i, so that stores of many entries make shallow trees.
std::string address(const std::string& kind, int i) {
  char text[64];
  std::snprintf(text, sizeof text, "http://%s.example.jp/%08x/%d.html", kind.c_str(),
                static_cast<unsigned>(i) * 2654435761u, i);
  return text;
}

class SeiriTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installProgram(program.path(), "seiri");
    installStandIn(program.path(), "Harvalo");
  }
  void runSeiri() {
    ProgramRun run = runProgram(program.path(), "seiri", 60);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    // The crawler is started without waiting for it: give the stand-in a moment to note its start.
    for (int i = 0; i < 250 && startedStandIns(program.path()).empty(); ++i) usleep(20000);
    EXPECT_EQ(startedStandIns(program.path()), std::vector<std::string>{"Harvalo"});
    StoreCheck check = checkStore(program.file("keyurl.dat"));
    EXPECT_TRUE(check.whole()) << (check.problems.empty() ? "" : check.problems[0]);
  }
  TempFolder program;
};

// A lock file that is no plain file (a folder, a link) is no lock switched off: sinki and seiri end
// with a failure status before they touch the store or the work list, naming the lock file and
// what to do.
TEST(MaintenanceProgramTest, ALockFileThatCannotBeUsedTouchesNothing) {
  for (const char* name : {"sinki", "seiri"}) {
    for (const bool folder : {true, false}) {
      SCOPED_TRACE(std::string(name) + (folder ? " folder" : " link"));
      TempFolder program, work;
      installProgram(program.path(), name);
      installStandIn(program.path(), "Harvalo");
      writeRawStore(program, {{"0", address("kept", 1)}, {"1", address("kept", 2)}});
      program.write("sswork.txt", "0http://kept.example.jp/\r\n");
      if (folder) {
        std::filesystem::create_directory(program.file("keyurl.lock"));
      } else {
        std::filesystem::create_symlink(program.file("sswork.txt"), program.file("keyurl.lock"));
      }
      const std::string before = program.read("keyurl.dat") + program.read("sswork.txt");
      ProgramRun run = runProgram(program.path(), name, 60, {{"HARVALO_MESSAGE_LOG", work.file("messages.log")}});
      ASSERT_TRUE(run.ended);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(program.read("keyurl.dat") + program.read("sswork.txt"), before);
      EXPECT_TRUE(startedStandIns(program.path()).empty());
      const std::string said = work.read("messages.log");
      EXPECT_NE(said.find("「" + program.file("keyurl.lock") + "」がふつうのファイルではありません"), std::string::npos) << said;
      EXPECT_EQ(said.substr(said.size() - std::min<size_t>(said.size(), 7)), "\terror\n") << said;
    }
  }
}

TEST(SinkiTest, ReplacesAnyStoreWithTheBuiltInSitesTheSameEachTime) {
  TempFolder program;
  installProgram(program.path(), "sinki");
  Entries old;
  for (int i = 0; i < 5000; ++i) old.emplace_back(i % 3 ? "1" : "0", address("old", i));
  writeRawStore(program, old);
  program.write("sswork.txt", "0http://old.example.jp/\r\n");
  ProgramRun run = runProgram(program.path(), "sinki", 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GE(run.seconds, 3.0);  // the pause
  Entries entries = storeEntries(program);
  ASSERT_EQ(entries.size(), 52u);
  for (const auto& [mark, url] : entries) EXPECT_EQ(mark, "0");
  EXPECT_EQ(entries[0].second, "https://commons.wikimedia.org");
  EXPECT_EQ(workListLines(program).size(), 52u);
  EXPECT_TRUE(checkStore(program.file("keyurl.dat")).whole());
  const std::string first = program.read("keyurl.dat");

  program.write("keyurl.dat", "");
  std::remove(program.file("keyurl.dat").c_str());  // a missing store is created
  run = runProgram(program.path(), "sinki", 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(program.read("keyurl.dat"), first);
}

TEST_F(SeiriTest, AnEmptyOrMissingStoreStillStartsTheCrawler) {
  runSeiri();
  EXPECT_EQ(program.read("keyurl.dat"), "");
  EXPECT_EQ(program.read("sswork.txt"), "");
}

TEST_F(SeiriTest, NoVisitedRecordsNewestQueuedFirst) {
  Entries old;
  for (int i = 1; i <= 5; ++i) old.emplace_back("0", address("q", i));
  writeRawStore(program, old);
  runSeiri();
  // Pass 2 writes 5..1, pass 3 writes 1..5 again, which the rebuild ignores.
  EXPECT_EQ(workListLines(program).size(), 10u);
  EXPECT_EQ(storeEntries(program), (Entries{old[4], old[3], old[2], old[1], old[0]}));
}

TEST_F(SeiriTest, TheNewest30000VisitedRecordsAreKept) {
  Entries old;
  for (int i = 1; i <= 30010; ++i) old.emplace_back("1", address("v", i));
  writeRawStore(program, old);
  runSeiri();
  Entries entries = storeEntries(program);
  ASSERT_EQ(entries.size(), 30000u);
  EXPECT_EQ(entries.front(), old[30009]);
  EXPECT_EQ(entries.back(), old[10]);  // record 11; records 1 to 10 are gone
}

TEST_F(SeiriTest, ASmallStoreIsReadWhole) {
  // 101 records: pass 2 reaches record 1. Record 50 is queued among visited ones.
  Entries old;
  for (int i = 1; i <= 101; ++i) old.emplace_back(i == 50 || i == 1 ? "0" : "1", address("s", i));
  writeRawStore(program, old);
  runSeiri();
  Entries entries = storeEntries(program);
  ASSERT_EQ(entries.size(), 101u);
  // 99 visited records newest first, then the two queued ones from pass 2, 50 before 1.
  EXPECT_EQ(entries[0], old[100]);
  EXPECT_EQ(entries[98], old[1]);
  EXPECT_EQ(entries[99], old[49]);
  EXPECT_EQ(entries[100], old[0]);
  UrlStore store;
  store.openStore(program.path());
  EXPECT_EQ(store.findQueueCursor(), 100);  // the first entry of pass 2
}

TEST_F(SeiriTest, TheLineLimitCountsAllThreePasses) {
  // 20000 old queued records, 30000 visited, then 101 new queued ones.
  Entries old;
  for (int i = 1; i <= 20000; ++i) old.emplace_back("0", address("old", i));
  for (int i = 1; i <= 30000; ++i) old.emplace_back("1", address("seen", i));
  for (int i = 1; i <= 101; ++i) old.emplace_back("0", address("new", i));
  writeRawStore(program, old);
  runSeiri();
  std::vector<std::string> lines = workListLines(program);
  ASSERT_EQ(lines.size(), 41999u);
  // Pass 3 added 42000 - 1 - 30101 lines: old records 1 to 11898.
  EXPECT_EQ(lines.back(), "0" + address("old", 11898));
  Entries entries = storeEntries(program);
  ASSERT_EQ(entries.size(), 41999u);
  EXPECT_EQ(entries[0], old[49999]);                       // the newest visited record
  EXPECT_EQ(entries[30000], old[50100]);                   // pass 2 starts the queue
  EXPECT_EQ(entries[30101], old[0]);                       // then pass 3 from the oldest
  EXPECT_EQ(entries.back(), old[11897]);
  UrlStore store;
  store.openStore(program.path());
  EXPECT_EQ(store.findQueueCursor(), 30001);
}

TEST_F(SeiriTest, CloseRepeatsOfALongPrefixAreLeftOut) {
  const std::string prefix = "http://long.example.jp/" + std::string(97, 'p');  // 120 characters
  ASSERT_EQ(prefix.size(), 120u);
  Entries old = {{"0", prefix + "/a.html"}, {"0", prefix + "/b.html"}};  // near: b is left out
  for (int i = 1; i <= 9; ++i) old.emplace_back("0", address("between", i));
  old.emplace_back("0", prefix + "/c.html");  // nine others between: c is written
  for (int i = 1; i <= 101; ++i) old.emplace_back("1", address("v", i));  // keep them out of pass 2
  writeRawStore(program, old);
  runSeiri();
  std::vector<std::string> lines = workListLines(program);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0" + prefix + "/a.html"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0" + prefix + "/b.html"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0" + prefix + "/c.html"), 1);
}

TEST_F(SeiriTest, AKilledRunLeavesTheOldStoreOrTheNewOneWhole) {
  Entries old;
  for (int i = 1; i <= 60000; ++i) old.emplace_back(i % 2 ? "1" : "0", address("k", i));
  writeRawStore(program, old);
  const std::string before = program.read("keyurl.dat");
  for (int delayMs : {150, 400, 800}) {
    program.write("keyurl.dat", before);
    int pid = startProgramProcess(program.path(), "seiri");
    usleep(static_cast<useconds_t>(delayMs) * 1000);
    kill(pid, SIGKILL);
    waitForProgram(pid, 10);
    std::string after = program.read("keyurl.dat");
    if (after != before) {
      StoreCheck check = checkStore(program.file("keyurl.dat"));
      EXPECT_TRUE(check.whole()) << delayMs;
      EXPECT_EQ(check.records, 30000 + 51 + 11948) << delayMs;  // the three passes
    }
  }
}

TEST_F(SeiriTest, OddMarksAndShortAddresses) {
  Entries old = {{"0", "http://a.jp"},             // 11 characters: in the list, not in the store
                 {"x", address("odd", 1)},         // neither 0 nor 1: passes 1, 2 and 3
                 {"1", address("seen", 1)},
                 {"0", address("queued", 1)}};
  writeRawStore(program, old);
  runSeiri();
  std::vector<std::string> lines = workListLines(program);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1" + address("seen", 1), "x" + address("odd", 1),                 // pass 1
                       "0" + address("queued", 1), "x" + address("odd", 1), "0http://a.jp",  // pass 2
                       "0http://a.jp", "x" + address("odd", 1), "0" + address("queued", 1)}));  // pass 3
  EXPECT_EQ(storeEntries(program), (Entries{old[2], old[1], old[3]}));
}

TEST_F(SeiriTest, AddressesWithALineBreakAreLeftOut) {
  // Only a damaged store holds one; written into the work list it would make two lines.
  Entries old = {{"1", address("seen", 1)},
                 {"1", "http://cr.example.jp/a\rb.html"},
                 {"0", "http://lf.example.jp/a\nb/c.html"},
                 {"0", address("queued", 1)}};
  writeRawStore(program, old);
  runSeiri();
  EXPECT_EQ(workListLines(program), (std::vector<std::string>{"1" + address("seen", 1),                         // pass 1
                                                              "0" + address("queued", 1),                       // pass 2
                                                              "0" + address("queued", 1)}));                    // pass 3
  EXPECT_EQ(storeEntries(program), (Entries{old[0], old[3]}));
}

}  // namespace
}  // namespace harvalo
