// The work list and the store rebuild: list bytes, the order and marks of the new store, the
// skipShort bounds, repeated addresses, the event and repaint hooks, and a rebuild that fails
// part-way leaving the old store whole.
#include "store_rebuild.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cp932.h"
#include "failure.h"
#include "scripted_platform.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "url_store.h"
#include "work_list.h"

namespace harvalo {
namespace {

using testing::TempFolder;

// The rebuilt store's records: mark and trimmed address.
testing::StoreEntries storeContents(const std::string& folder) { return testing::storeEntries(folder + "/keyurl.dat"); }

TEST(WorkListTest, LinesAreMarkAddressCrLf) {
  TempFolder folder;
  folder.write("sswork.txt", "an old and longer work list\r\n");
  WorkList list;
  list.createWorkList(folder.path());
  list.addWorkLine(u"0", u"http://a.example/");
  list.addWorkLine(u"1", u"http://調査.example/");
  list.addWorkLine(u"", u"http://c.example/");
  EXPECT_EQ(folder.read("sswork.txt"), "an old and longer work list\r\n");  // replaced only when complete
  list.closeWorkList();
  EXPECT_EQ(folder.read("sswork.txt"),
            "0http://a.example/\r\n1http://\x92\xb2\x8d\xb8.example/\r\nhttp://c.example/\r\n");
  EXPECT_FALSE(folder.exists("sswork.txt.new"));
}

TEST(WorkListTest, EntriesWithALineBreakAreLeftOut) {
  TempFolder folder;
  WorkList list;
  list.createWorkList(folder.path());
  EXPECT_TRUE(list.addWorkLine(u"0", u"http://a.example/"));
  EXPECT_FALSE(list.addWorkLine(u"0", u"http://b.example/x\ry"));
  EXPECT_FALSE(list.addWorkLine(u"1", u"http://c.example/x\ny"));
  EXPECT_FALSE(list.addWorkLine(u"\r", u"http://d.example/"));
  EXPECT_TRUE(list.addWorkLine(u"1", u"http://e.example/\t"));
  list.closeWorkList();
  EXPECT_EQ(folder.read("sswork.txt"), "0http://a.example/\r\n1http://e.example/\t\r\n");
}

TEST(WorkListTest, AListThatCannotTakeItsNameLeavesNoTemporaryFile) {
  TempFolder folder;
  std::filesystem::create_directories(folder.file("sswork.txt/in the way"));
  WorkList list;
  list.createWorkList(folder.path());
  list.addWorkLine(u"0", u"http://a.example/");
  EXPECT_THROW(list.closeWorkList(), Failure);
  EXPECT_FALSE(folder.exists("sswork.txt.new"));
}

TEST(WorkListTest, AnUnfinishedListLeavesTheOldOne) {
  TempFolder folder;
  folder.write("sswork.txt", "0http://old.example/\r\n");
  {
    WorkList list;
    list.createWorkList(folder.path());
    list.addWorkLine(u"0", u"http://new.example/");
  }
  EXPECT_EQ(folder.read("sswork.txt"), "0http://old.example/\r\n");
  EXPECT_FALSE(folder.exists("sswork.txt.new"));
}

class RebuildTest : public ::testing::Test {
 protected:
  void rebuild(const std::string& workList, RebuildOptions options = {}) {
    folder.write("sswork.txt", workList);
    rebuildStore(folder.path(), options, platform);
  }
  TempFolder folder;
  ScriptedPlatform platform;
};

TEST_F(RebuildTest, ReplacesTheStoreInListOrder) {
  UrlStore old;
  old.openStore(folder.path());
  for (int i = 0; i < 50; ++i) old.insertUrl(u"http://old.example/" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"/" + std::u16string(static_cast<size_t>(i), u'x'), u"1", nullptr, nullptr);
  old.closeStore();
  rebuild("0http://b.example/\r\n1http://a.example/\r\n http://c.example/\r\n0 http://a.example/ \r\n");
  using Entries = testing::StoreEntries;
  EXPECT_EQ(storeContents(folder.path()),
            (Entries{{"0", "http://b.example/"}, {"1", "http://a.example/"}, {" ", "http://c.example/"}}));
  UrlStore store;
  store.openStore(folder.path());
  EXPECT_EQ(store.readRecord(1).lower(), u"2     ");
  EXPECT_EQ(store.readRecord(1).upper(), u"3     ");
  EXPECT_EQ(store.findQueueCursor(), 1);
  EXPECT_FALSE(folder.exists("keyurl.dat.new"));
}

TEST_F(RebuildTest, EmptyOrMissingInputs) {
  rebuild("");
  EXPECT_EQ(folder.read("keyurl.dat"), "");
  TempFolder other;
  other.write("keyurl.dat", std::string(192, '0'));
  EXPECT_THROW(rebuildStore(other.path(), {}, platform), Failure);  // no work list
  EXPECT_EQ(other.read("keyurl.dat"), std::string(192, '0'));
}

TEST_F(RebuildTest, SkipShortBounds) {
  // Address parts of 11 and 12 characters, a line of 5 characters, an empty line.
  const std::string list = "0http://a.jp\r\n0http://ab.jp\r\n0abcd\r\n\r\n";
  rebuild(list, {true, false, nullptr});
  using Entries = testing::StoreEntries;
  EXPECT_EQ(storeContents(folder.path()), (Entries{{"0", "http://ab.jp"}}));
  rebuild(list, {false, false, nullptr});
  EXPECT_EQ(storeContents(folder.path()),
            (Entries{{"0", "http://a.jp"}, {"0", "http://ab.jp"}, {"0", "abcd"}}));
  // The address part is counted untrimmed: eleven characters and a blank pass.
  rebuild("1http://a.jp \r\n", {true, false, nullptr});
  EXPECT_EQ(storeContents(folder.path()), (Entries{{"1", "http://a.jp"}}));
}

TEST_F(RebuildTest, OverlongLinesAreStoredCutAndOnce) {
  std::string longAddress = "http://long.example/" + std::string(400, 'q');
  rebuild("1" + longAddress + "\r\n0" + longAddress + "\r\n0" + longAddress + "z\r\n", {true, false, nullptr});
  using Entries = testing::StoreEntries;
  EXPECT_EQ(storeContents(folder.path()), (Entries{{"1", longAddress.substr(0, 179)}}));
}

TEST_F(RebuildTest, EventsAndRepaints) {
  int repaints = 0;
  RebuildOptions options{true, true, [&] { ++repaints; }};
  // Five lines, one repeated: three appends after the first record. Events are processed before
  // each of the six line reads; an insertion finds its place through the store's index, in no
  // steps of a descent.
  rebuild("0http://a.example/\r\n0http://b.example/\r\n0http://c.example/\r\n0http://d.example/\r\n"
          "0http://b.example/\r\n",
          options);
  EXPECT_EQ(repaints, 3);
  EXPECT_EQ(platform.yields, 6);
  // Without pumpEvents nothing yields, and afterAppend still runs.
  platform.yields = 0;
  repaints = 0;
  rebuild("0http://a.example/\r\n0http://b.example/\r\n", {false, false, [&] { ++repaints; }});
  EXPECT_EQ(platform.yields, 0);
  EXPECT_EQ(repaints, 1);
}

TEST_F(RebuildTest, AFailurePartWayLeavesTheOldStoreWhole) {
  std::string old = std::string(192, ' ');
  old.replace(0, 1, "1");
  folder.write("keyurl.dat", old);
  folder.write("sswork.txt", "0http://a.example/\r\n0http://b.example/\r\n");
  RebuildOptions options;
  options.afterAppend = [] { throw Failure(kDiskFull, "disk full"); };
  EXPECT_THROW(rebuildStore(folder.path(), options, platform), Failure);
  EXPECT_EQ(folder.read("keyurl.dat"), old);
  EXPECT_FALSE(folder.exists("keyurl.dat.new"));
}

}  // namespace
}  // namespace harvalo
