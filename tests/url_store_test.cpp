// The URL store: record bytes, the tree built by insertions in both forms, the queue operations,
// the size cap, long and non-ASCII addresses, damaged files, and the repair of an insertion that a
// crash cut between its two writes.
#include "url_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "cp932.h"
#include "failure.h"
#include "file.h"
#include "scripted_platform.h"
#include "store_check.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "text.h"

namespace harvalo {
namespace {

using testing::TempFolder;
using testing::rawRecord;
using testing::failureCodeOf;

void insertAll(UrlStore& store, std::initializer_list<std::u16string> addresses, std::u16string mark = u"0") {
  for (const auto& a : addresses) store.insertUrl(a, mark, nullptr, nullptr);
}

class UrlStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store.openStore(folder.path()); }
  std::string bytes() const { return folder.read("keyurl.dat"); }
  std::string record(int32_t n) const { return bytes().substr(static_cast<size_t>(n - 1) * 192, 192); }

  TempFolder folder;
  UrlStore store;
  ScriptedPlatform platform;
};

TEST_F(UrlStoreTest, OpenCreatesAnEmptyStore) {
  EXPECT_TRUE(folder.exists("keyurl.dat"));
  EXPECT_EQ(store.recordCount(), 0);
  EXPECT_EQ(store.findQueueCursor(), 0);
}

TEST_F(UrlStoreTest, FirstInsertionAndRepeatWithBlanks) {
  store.insertUrl(u"  http://a.example/  ", u"1", nullptr, nullptr);
  store.insertUrl(u"http://a.example/", u"0", nullptr, nullptr);
  store.insertUrl(u" http://a.example/", u"0", nullptr, nullptr);
  EXPECT_EQ(bytes(), rawRecord("1", "0", "0", "http://a.example/"));
  UrlRecord r = store.readRecord(1);
  EXPECT_EQ(r.mark(), u"1");
  EXPECT_EQ(r.upper(), u"0     ");
  EXPECT_EQ(r.url().size(), 179u);
  EXPECT_EQ(r.trimmedUrl(), u"http://a.example/");
}

TEST_F(UrlStoreTest, BThenAThenC) {
  insertAll(store, {u"b", u"a", u"c"});
  EXPECT_EQ(bytes(), rawRecord("0", "3", "2", "b") + rawRecord("0", "0", "0", "a") +
                         rawRecord("0", "0", "0", "c"));
}

TEST_F(UrlStoreTest, AscendingAddressesFollowUpperLinksOnly) {
  insertAll(store, {u"a", u"b", u"c", u"d"});
  EXPECT_EQ(record(1), rawRecord("0", "2", "0", "a"));
  EXPECT_EQ(record(2), rawRecord("0", "3", "0", "b"));
  EXPECT_EQ(record(3), rawRecord("0", "4", "0", "c"));
  EXPECT_EQ(record(4), rawRecord("0", "0", "0", "d"));
}

TEST_F(UrlStoreTest, OrderIsCaseSensitiveAndAPrefixSortsFirst) {
  insertAll(store, {u"a", u"A", u"ab", u"a"});
  EXPECT_EQ(store.recordCount(), 3);
  EXPECT_EQ(record(1), rawRecord("0", "3", "2", "a"));  // "A" lower, "ab" upper
}

TEST_F(UrlStoreTest, OrderIsByUnicodeNotByBytes) {
  // "Ａ" (U+FF21, bytes 82 60) sorts after "あ" (U+3042, bytes 82 A0) although its bytes sort before.
  insertAll(store, {u"http://x/あ", u"http://x/Ａ", u"http://x/~"});
  EXPECT_EQ(store.readRecord(1).upper(), u"2     ");
  EXPECT_EQ(store.readRecord(1).lower(), u"3     ");
  insertAll(store, {u"http://x/Ａ"});
  EXPECT_EQ(store.recordCount(), 3);
}

TEST_F(UrlStoreTest, LongAddressesAreCutOnACharacterBoundaryAndStoredOnce) {
  std::u16string ascii = u"http://long.example/" + std::u16string(300, u'x');
  std::u16string wide = u"http://long.example/" + std::u16string(100, u'あ');  // 20 + 200 bytes
  insertAll(store, {u"http://m.example/", ascii, wide, ascii, wide});
  EXPECT_EQ(store.recordCount(), 3);
  EXPECT_EQ(store.readRecord(2).trimmedUrl(), ascii.substr(0, 179));
  EXPECT_EQ(store.readRecord(3).trimmedUrl(), wide.substr(0, 20 + 79));  // 79 characters = 158 bytes
  EXPECT_EQ(record(3).substr(13 + 178), " ");                           // the odd byte is padding
  int32_t cursor = 0;
  store.insertUrl(wide, cursor, platform);
  EXPECT_EQ(store.recordCount(), 3);
}

TEST_F(UrlStoreTest, CrawlerFormYieldsTwiceBeforeTheStoreIsTouched) {
  std::vector<int32_t> recordsAtYield;
  platform.onEveryYield = [&] { recordsAtYield.push_back(store.recordCount()); };
  int32_t cursor = 0;
  store.insertUrl(u"http://a/", cursor, platform);
  EXPECT_EQ(recordsAtYield, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(store.recordCount(), 1);
  EXPECT_EQ(cursor, 1);  // the first record of an empty store is queued for the crawler at once
  EXPECT_EQ(store.readRecord(1).mark(), u"0");
}

TEST_F(UrlStoreTest, CrawlerFormSetsAZeroCursorOnly) {
  for (int i = 0; i < 10; ++i) insertAll(store, {u"http://site/" + decimalText(i)}, u"1");
  int32_t cursor = 0;
  store.insertUrl(u"http://site/new", cursor, platform);
  EXPECT_EQ(store.recordCount(), 11);
  EXPECT_EQ(cursor, 11);
  cursor = 5;
  store.insertUrl(u"http://site/newer", cursor, platform);
  EXPECT_EQ(store.recordCount(), 12);
  EXPECT_EQ(cursor, 5);
  store.insertUrl(u"http://site/new", cursor, platform);  // already stored
  EXPECT_EQ(store.recordCount(), 12);
}

TEST_F(UrlStoreTest, CrawlerFormStopsAboveTheCap) {
  // Only record 1 is in the tree; the other records are filler that the descent never reads.
  std::string filler = rawRecord("1", "0", "0", "http://m/");
  std::string many;
  many.reserve(120000 * 192);
  for (int i = 0; i < 120000; ++i) many += filler;
  store.closeStore();
  folder.write("keyurl.dat", many);
  store.openStore(folder.path());
  int32_t cursor = 0;
  store.insertUrl(u"http://z/", cursor, platform);
  EXPECT_EQ(store.recordCount(), 120001);
  EXPECT_EQ(cursor, 120001);
  EXPECT_EQ(store.readRecord(1).upper(), u"120001");
  store.insertUrl(u"http://zz/", cursor, platform);
  EXPECT_EQ(store.recordCount(), 120001);
  // The rebuild form has no cap.
  store.insertUrl(u"http://zz/", u"0", nullptr, nullptr);
  EXPECT_EQ(store.recordCount(), 120002);
}

TEST_F(UrlStoreTest, TakeNextUrlWalksTheQueue) {
  insertAll(store, {u"  http://b/", u"http://a/", u"http://c/"});
  std::string before = bytes();
  int32_t cursor = store.findQueueCursor();
  ASSERT_EQ(cursor, 1);
  EXPECT_EQ(store.takeNextUrl(cursor), u"http://b/");
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(store.takeNextUrl(cursor), u"http://a/");
  EXPECT_EQ(store.takeNextUrl(cursor), u"http://c/");
  EXPECT_EQ(cursor, 0);
  std::string after = bytes();
  for (size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(after[r * 192], '1');
    EXPECT_EQ(after.substr(r * 192 + 1, 191), before.substr(r * 192 + 1, 191));
  }
  EXPECT_EQ(store.findQueueCursor(), 0);
}

TEST_F(UrlStoreTest, FindQueueCursorNeedsExactlyZero) {
  store.closeStore();
  std::string bytes;
  for (int i = 0; i < 700; ++i) bytes += rawRecord(i % 2 ? " " : "1", "0", "0", "x");
  bytes += rawRecord("0", "0", "0", "y");
  folder.write("keyurl.dat", bytes);
  store.openStore(folder.path());
  EXPECT_EQ(store.findQueueCursor(), 701);
}

TEST_F(UrlStoreTest, RecordAccessOutsideTheStoreFails) {
  insertAll(store, {u"a"});
  for (int32_t n : {0, 2, -1}) EXPECT_EQ(failureCodeOf([&] { store.readRecord(n); }), kBadRecordNumber) << n;
  EXPECT_THROW(store.writeRecord(3, UrlRecord::make(u"0", 0, 0, u"x")), Failure);
  store.writeRecord(2, UrlRecord::make(u"0", 0, 0, u"x"));
  EXPECT_EQ(store.recordCount(), 2);
  store.closeStore();
  EXPECT_EQ(failureCodeOf([&] { store.readRecord(1); }), kBadFileNameOrNumber);
}

TEST_F(UrlStoreTest, MarksThatNeedTwoBytesOrNoneAreKeptToOneByte) {
  insertAll(store, {u"a"}, u"あ");
  insertAll(store, {u"b"}, u"");
  EXPECT_EQ(store.readRecord(1).mark(), u"?");
  EXPECT_EQ(store.readRecord(2).mark(), u" ");
}

TEST_F(UrlStoreTest, AReopenSeesAStoreThatWasReplaced) {
  insertAll(store, {u"http://m/", u"http://a/"});
  EXPECT_EQ(store.readRecord(2).trimmedUrl(), u"http://a/");
  // Another program replaces the file with one of the same length, as a rebuild does.
  std::string replacement = rawRecord("1", "2", "0", "http://n/") + rawRecord("0", "0", "0", "http://z/");
  folder.write("keyurl.dat.other", replacement);
  store.closeStore();  // (Windows replaces no file that is open)
  renameFile(folder.file("keyurl.dat.other"), folder.file("keyurl.dat"));
  store.openStore(folder.path());
  int32_t cursor = 0;
  store.insertUrl(u"http://a/", cursor, platform);
  EXPECT_EQ(store.recordCount(), 3);
  EXPECT_EQ(store.readRecord(1).trimmedUrl(), u"http://n/");
  EXPECT_EQ(folder.read("keyurl.dat").substr(0, 192), rawRecord("1", "2", "3", "http://n/"));
}

// --- damaged stores ---

std::string treeOf(std::initializer_list<std::u16string> addresses) {
  TempFolder folder;
  UrlStore store;
  store.openStore(folder.path());
  for (const auto& a : addresses) store.insertUrl(a, u"0", nullptr, nullptr);
  store.closeStore();
  return folder.read("keyurl.dat");
}

TEST(UrlStoreDamageTest, CutAtEveryLengthOfTheLastRecord) {
  std::string whole = treeOf({u"http://m/", u"http://c/", u"http://x/", u"http://a/"});
  for (size_t cut = 3 * 192; cut <= 4 * 192; ++cut) {
    TempFolder folder;
    folder.write("keyurl.dat", whole.substr(0, cut));
    UrlStore store;
    store.openStore(folder.path());
    ASSERT_EQ(store.recordCount(), cut == 4 * 192 ? 4 : 3);
    EXPECT_EQ(store.findQueueCursor(), 1);
    store.insertUrl(u"http://z/", u"0", nullptr, nullptr);
    store.closeStore();
    std::string after = folder.read("keyurl.dat");
    EXPECT_EQ(after.size() % 192, 0u) << cut;
    // The three intact records are still there, record 3 with its new link to the new record.
    EXPECT_EQ(after.substr(0, 2 * 192), whole.substr(0, 2 * 192));
    EXPECT_EQ(after.substr(2 * 192 + 13, 179), whole.substr(2 * 192 + 13, 179));
  }
}

TEST(UrlStoreDamageTest, BadLinksEndTheDescent) {
  struct Case {
    const char* name;
    std::string upperOfRoot;
  } cases[] = {{"beyond the last record", "9"}, {"back to itself", "1"}, {"negative", "-2"}, {"text", "zz"}};
  for (const Case& c : cases) {
    TempFolder folder;
    folder.write("keyurl.dat", rawRecord("0", c.upperOfRoot, "0", "http://m/"));
    UrlStore store;
    store.openStore(folder.path());
    store.insertUrl(u"http://z/", u"0", nullptr, nullptr);
    EXPECT_EQ(store.recordCount(), 2) << c.name;
    EXPECT_EQ(store.readRecord(1).upper(), u"2     ") << c.name;
  }
  // A loop: record 2 links back to record 1.
  TempFolder folder;
  folder.write("keyurl.dat", rawRecord("0", "2", "0", "http://m/") + rawRecord("0", "1", "0", "http://p/"));
  UrlStore store;
  store.openStore(folder.path());
  store.insertUrl(u"http://z/", u"0", nullptr, nullptr);
  EXPECT_EQ(store.recordCount(), 3);
  EXPECT_EQ(store.readRecord(2).upper(), u"3     ");
}

TEST(UrlStoreDamageTest, LinkFieldsThatAreNotWholeNumbersAreDamaged) {
  struct Case {
    std::string field;
    int32_t value;
  } cases[] = {{"0     ", 0}, {"2     ", 2}, {"007   ", 7}, {"999999", 999999},
               {"1.5   ", kDamagedLink}, {"9e99  ", kDamagedLink}, {"2e0   ", kDamagedLink},
               {"+2    ", kDamagedLink}, {"-2    ", kDamagedLink}, {" 2    ", kDamagedLink},
               {"2 2   ", kDamagedLink}, {"2x    ", kDamagedLink}, {"      ", kDamagedLink},
               {std::string("2\0    ", 6), kDamagedLink}, {"0x2   ", kDamagedLink}, {"2", kDamagedLink}};
  for (const Case& c : cases) EXPECT_EQ(linkFieldValue(c.field), c.value) << '"' << c.field << '"';

  // In a store: the descent ends at a damaged link as at a missing one (a "1.5" read as a number
  // would lead back to record 1 for ever), and the insertion replaces it.
  for (const Case& c : cases) {
    if (c.value != kDamagedLink || c.field.size() != 6) continue;
    TempFolder folder;
    std::string root = rawRecord("0", "0", "0", "http://m/");
    root.replace(1, 6, c.field);
    folder.write("keyurl.dat", root + rawRecord("0", "0", "0", "http://p/"));
    StoreCheck check = checkStore(folder.file("keyurl.dat"));
    ASSERT_FALSE(check.problems.empty()) << c.field;
    EXPECT_EQ(check.problems[0], "record 1 has a damaged link field") << c.field;
    UrlStore store;
    store.openStore(folder.path());
    store.insertUrl(u"http://z/", u"0", nullptr, nullptr);
    EXPECT_EQ(store.recordCount(), 3) << c.field;
    EXPECT_EQ(store.readRecord(1).upper(), u"3     ") << c.field;
  }
}

TEST(UrlStoreDamageTest, RandomDamageNeverLosesARecord) {
  std::string whole;
  {
    TempFolder folder;
    UrlStore store;
    store.openStore(folder.path());
    for (int i = 0; i < 60; ++i) store.insertUrl(u"http://s" + decimalText((i * 37) % 101) + u"/", u"0", nullptr, nullptr);
    whole = folder.read("keyurl.dat");
  }
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = whole;
    for (int flips = 0; flips < 4; ++flips) {
      size_t record = random() % (damaged.size() / 192);
      size_t at = record * 192 + 1 + random() % 12;  // inside a link field
      damaged[at] = "0123456789 x-.e+"[random() % 16];
    }
    TempFolder folder;
    folder.write("keyurl.dat", damaged);
    UrlStore store;
    store.openStore(folder.path());
    int32_t before = store.recordCount();
    store.insertUrl(u"http://s" + decimalText(round) + u"x/", u"0", nullptr, nullptr);
    store.closeStore();
    std::string after = folder.read("keyurl.dat");
    ASSERT_EQ(after.size() % 192, 0u);
    // At most one old record changed, and only in one link field.
    int changed = 0;
    for (int32_t r = 0; r < before; ++r) {
      std::string a = damaged.substr(static_cast<size_t>(r) * 192, 192);
      std::string b = after.substr(static_cast<size_t>(r) * 192, 192);
      if (a == b) continue;
      ++changed;
      EXPECT_EQ(a.substr(0, 1), b.substr(0, 1));
      EXPECT_EQ(a.substr(13), b.substr(13));
      EXPECT_TRUE(a.substr(1, 6) == b.substr(1, 6) || a.substr(7, 6) == b.substr(7, 6));
    }
    EXPECT_LE(changed, 1);
  }
}

// --- stores too long to hold in memory ---

// Every operation gives the same results and the same file when the store is read from the file a
// block or a record at a time as when it is held in memory: a store never held (limit 0), one
// that outgrows the limit while it is filled, and the store as the programs use it.
TEST(UrlStoreLongTest, ReadInPlaceItWorksAsHeld) {
  std::vector<std::string> files;
  std::vector<std::vector<std::u16string>> results;
  for (int32_t limit : {UrlStore::kCopyRecordLimit, 0, 700}) {
    TempFolder folder;
    ScriptedPlatform platform;
    std::vector<std::u16string> seen;
    UrlStore store(limit);
    store.openStore(folder.path());
    std::mt19937 random(11);
    int32_t cursor = 0;
    for (int i = 0; i < 1500; ++i) {
      store.insertUrl(u"http://s" + decimalText(static_cast<long long>(random() % 2000)) + u"/", cursor, platform);
      if (i % 3 == 0 && cursor != 0) seen.push_back(store.takeNextUrl(cursor));
    }
    seen.push_back(decimalText(store.recordCount()) + u" records, cursor " + decimalText(cursor));
    // Reopened: the queue scan, every record backward (as the organizer reads), a cut insertion mended.
    store.writeRecord(store.recordCount() + 1, UrlRecord::make(u"0", 0, 0, u"http://s0000/"));
    store.openStore(folder.path());
    seen.push_back(decimalText(store.findQueueCursor()));
    for (int32_t n = store.recordCount(); n >= 1; --n) seen.push_back(store.readRecord(n).trimmedUrl());
    EXPECT_TRUE(store.repairLastInsertion());
    store.closeStore();
    files.push_back(folder.read("keyurl.dat"));
    results.push_back(seen);
    EXPECT_TRUE(checkStore(folder.file("keyurl.dat")).whole()) << limit;
  }
  EXPECT_EQ(files[1], files[0]);
  EXPECT_EQ(files[2], files[0]);
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
  EXPECT_GT(files[0].size(), 1000u * 192);  // several blocks
}

// A store built with its writes held (the rebuild's) ends as the same file as one written through,
// whether it stays within the copy, outgrows it part-way (it writes what it held and goes on
// through) or is never held; until writeOut the file is as it was, and a close without it
// leaves it so.
TEST(UrlStoreLongTest, HeldWritesGiveTheFileOfWritesThrough) {
  auto build = [](int32_t limit, bool hold, bool writeOut, TempFolder& folder) {
    UrlStore store(limit);
    store.openStore(folder.path());
    if (hold) store.holdWrites();
    std::mt19937 random(5);
    for (int i = 0; i < 1500; ++i) {
      const std::u16string address = u"http://s" + decimalText(static_cast<long long>(random() % 2000)) + u"/";
      store.insertUrl(address, i % 2 == 0 ? u"1" : u"0", nullptr, nullptr);
      EXPECT_TRUE(store.contains(address));  // what is held is read back
    }
    if (writeOut) store.writeOut();
    store.closeStore();
    return folder.read("keyurl.dat");
  };
  TempFolder through;
  const std::string expected = build(UrlStore::kCopyRecordLimit, false, false, through);
  ASSERT_GT(expected.size(), 1000u * 192);
  for (int32_t limit : {UrlStore::kCopyRecordLimit, 700, 0}) {
    TempFolder held;
    EXPECT_EQ(build(limit, true, true, held), expected) << limit;
  }
  TempFolder unwritten;
  EXPECT_EQ(build(UrlStore::kCopyRecordLimit, true, false, unwritten), "");
  // Past the bound every write went through, and the 700 records held before it were written then.
  TempFolder outgrown;
  EXPECT_EQ(build(700, true, false, outgrown), expected);
}

// A file longer than any store the suite writes (sparse, so it costs no disk): memory stays small,
// the store counts the 999999 records that links can reach, and the checker names the rest.
TEST(UrlStoreLongTest, AHugeFileCountsTheRecordsLinksCanReach) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes the gigabyte of zeros that a sparse file saves elsewhere";
#endif
  TempFolder folder;
  {
    FILE* f = std::fopen(folder.file("keyurl.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, (int64_t{1} << 30) - 1, SEEK_SET);
    std::fputc(0, f);
    std::fclose(f);
  }
  UrlStore store;
  store.openStore(folder.path());
  EXPECT_EQ(store.recordCount(), 999999);
  EXPECT_EQ(store.fileRecordCount(), (int64_t{1} << 30) / 192);
  EXPECT_EQ(store.findQueueCursor(), 0);
  EXPECT_FALSE(store.repairLastInsertion());
  StoreCheck check = checkStore(folder.file("keyurl.dat"), 3);
  EXPECT_FALSE(check.whole());
  EXPECT_EQ(check.records, 999999);
  ASSERT_GE(check.problems.size(), 2u);
  EXPECT_EQ(check.problems[1], "the file holds 5592405 records; no link can reach one past 999999");
}

// --- an insertion cut between its two writes ---

TEST(UrlStoreRepairTest, MendsAnInsertionCutBetweenItsWrites) {
  const std::initializer_list<std::u16string> first = {u"http://m/", u"http://c/", u"http://x/", u"http://d/"};
  for (const char16_t* last : {u"http://a/", u"http://e/", u"http://y/", u"http://n/"}) {
    TempFolder complete;
    TempFolder cut;
    {
      UrlStore store;
      store.openStore(complete.path());
      for (const auto& a : first) store.insertUrl(a, u"0", nullptr, nullptr);
      store.insertUrl(last, u"0", nullptr, nullptr);
    }
    {
      UrlStore store;
      store.openStore(cut.path());
      for (const auto& a : first) store.insertUrl(a, u"0", nullptr, nullptr);
      // The first write of the insertion: the new record, not yet linked.
      store.writeRecord(5, UrlRecord::make(u"0", 0, 0, last));
      EXPECT_TRUE(store.repairLastInsertion());
      EXPECT_FALSE(store.repairLastInsertion());
    }
    EXPECT_EQ(cut.read("keyurl.dat"), complete.read("keyurl.dat"));
  }
}

TEST(UrlStoreRepairTest, LeavesWholeStoresAlone) {
  for (auto addresses : {std::initializer_list<std::u16string>{}, {u"http://a/"}, {u"http://b/", u"http://a/", u"http://c/"}}) {
    TempFolder folder;
    UrlStore store;
    store.openStore(folder.path());
    for (const auto& a : addresses) store.insertUrl(a, u"0", nullptr, nullptr);
    std::string before = folder.read("keyurl.dat");
    EXPECT_FALSE(store.repairLastInsertion());
    EXPECT_EQ(folder.read("keyurl.dat"), before);
  }
}

// --- an append that a full disk cuts short, and the bytes it left ---

#ifndef _WIN32
// The disk fills in the middle of an append (here: the file size limit, which fails the write
// with EFBIG after the bytes that fit, as a full disk does): the failure is reported as a full
// disk, and the file keeps only whole records, each as it was.
TEST(UrlStoreRepairTest, AnAppendThatCannotBeWrittenWholeLeavesOnlyWholeRecords) {
  TempFolder folder;
  UrlStore store;
  store.openStore(folder.path());
  for (int i = 0; i < 170; ++i) store.insertUrl(u"http://s.example/" + decimalText(i), u"0", nullptr, nullptr);
  const std::string before = folder.read("keyurl.dat");
  ASSERT_EQ(before.size(), 170u * 192);
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  struct rlimit tight = limit;
  tight.rlim_cur = 32768;  // 170 records and 128 bytes
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const int code = failureCodeOf([&] { store.insertUrl(u"http://s.example/new", u"0", nullptr, nullptr); });
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(store.recordCount(), 170);
  store.closeStore();
  const std::string after = folder.read("keyurl.dat");
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(checkStore(folder.file("keyurl.dat")).whole());
}
#endif

// Bytes past the last whole record (a crash, or an older program's failed append) are cut; a whole
// store is left as it is.
TEST(UrlStoreRepairTest, CutsBytesPastTheLastWholeRecord) {
  const std::string whole = treeOf({u"http://m/", u"http://c/", u"http://x/"});
  for (size_t stray : {0u, 1u, 128u, 191u}) {
    TempFolder folder;
    folder.write("keyurl.dat", whole + std::string(stray, '0'));
    EXPECT_EQ(checkStore(folder.file("keyurl.dat")).whole(), stray == 0) << stray;
    UrlStore store;
    store.openStore(folder.path());
    EXPECT_EQ(store.cutPartialRecord(), stray != 0) << stray;
    EXPECT_FALSE(store.cutPartialRecord());
    EXPECT_EQ(store.recordCount(), 3);
    store.closeStore();
    EXPECT_EQ(folder.read("keyurl.dat"), whole);
    EXPECT_TRUE(checkStore(folder.file("keyurl.dat")).whole());
  }
}

}  // namespace
}  // namespace harvalo
