// The settings file: defaults byte for byte, the eight-line read with its failures, the media
// option and size floor as each reader takes them, the choice of today's kinds in line 7, and the
// editor's save rules.
#include "settings_file.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "failure.h"
#include "formats.h"
#include "decimal_comma_locale.h"
#include "temp_folder.h"
#include "store_fixtures.h"
#include "text_file.h"

namespace harvalo {
namespace {

using testing::TempFolder;

TEST(SettingsFileTest, DefaultsAreWrittenByteForByte) {
  TempFolder folder;
  CrawlerSettings defaults = defaultSettings("/opt/harvalo", u"01-23-2004");
  writeSettings(folder.path(), defaults);
  std::string bytes = folder.read("mirusu.ini");
  EXPECT_EQ(bytes.substr(0, 14 + 12 + 4), "/opt/harvalo\r\n01-23-2004\r\n26\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 25), "\r\nharvalomediaselection\r\n");
  EXPECT_EQ(defaults.reserved, u"");
  EXPECT_EQ(defaults.mediaLine.size(), kMediaFillerLength);
  EXPECT_EQ(mediaOptionOf(defaults.mediaLine), kKeepAll);
  EXPECT_EQ(sizeFloorBytes(defaults), 26000.0);
  EXPECT_EQ(readSettings(folder.path()), defaults);
}

// A German desktop's locale (decimal point ",") changes no number of the file: a floor of "10.5"
// is 10500 bytes, so a file of 10200 bytes is below it; the date is written with its digits.
TEST(SettingsFileTest, NumbersAreTheSameUnderADecimalCommaLocale) {
  testing::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.active()) << "no decimal-comma locale here: scripts/install-deps.sh generates de_DE.UTF-8";
  TempFolder folder;
  folder.write("mirusu.ini", "/dl\r\n01-23-2004\r\n10.5\r\n4\r\n5\r\n6\r\n\r\nharvalomediaselection2\r\n");
  CrawlerSettings s = readSettings(folder.path());
  EXPECT_EQ(sizeFloorBytes(s), 10500.0);
  EXPECT_EQ(mediaOptionOf(s.mediaLine), 2);
  writeSettings(folder.path(), s);
  EXPECT_EQ(folder.read("mirusu.ini").substr(0, 23), "/dl\r\n01-23-2004\r\n10.5\r\n");
}

TEST(SettingsFileTest, ReadKeepsLinesUntrimmedAndIgnoresExtraLines) {
  TempFolder folder;
  folder.write("mirusu.ini", " /dl \r\nd\r\n 30kb\r\n4\r\n5\r\n6\r\n7\r\nfiller 2  \r\nextra\r\nmore\r\n");
  CrawlerSettings s = readSettings(folder.path());
  EXPECT_EQ(s.downloadFolder, u" /dl ");
  EXPECT_EQ(s.sizeFloorKb, u" 30kb");
  EXPECT_EQ(s.mediaLine, u"filler 2  ");
  EXPECT_EQ(sizeFloorBytes(s), 30000.0);
  // The crawler trims line 8 before taking its last character; the editor does not.
  EXPECT_EQ(mediaOptionOf(u"filler 2"), 2);
  EXPECT_EQ(mediaOptionOf(s.mediaLine), 0);
  writeSettings(folder.path(), s);
  EXPECT_EQ(folder.read("mirusu.ini"), " /dl \r\nd\r\n 30kb\r\n4\r\n5\r\n6\r\n7\r\nfiller 2  \r\n");
}

TEST(SettingsFileTest, ShortMissingOrLineFeedOnlyFilesCannotBeRead) {
  struct Case {
    const char* bytes;  // nullptr: no file
    int code;
  } cases[] = {
      {nullptr, kFileNotFound},
      {"", kInputPastEnd},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", kInputPastEnd},
      {"1\n2\n3\n4\n5\n6\n7\n8\n", kInputPastEnd},  // one line
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.bytes != nullptr) folder.write("mirusu.ini", c.bytes);
    EXPECT_EQ(testing::failureCodeOf([&] { readSettings(folder.path()); }), c.code) << (c.bytes ? c.bytes : "(none)");
  }
  TempFolder folder;
  folder.write("mirusu.ini", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");  // no CR LF after the last line
  EXPECT_EQ(readSettings(folder.path()).mediaLine, u"8");
}

TEST(SettingsFileTest, AFileInAnotherEncodingIsReadAsCp932) {
  TempFolder folder;
  // UTF-8 with a byte order mark: the text comes out garbled but whole, and the numbers still read.
  folder.write("mirusu.ini", "\xEF\xBB\xBF/home/\xE5\xB1\xB1\r\n01-23-2004\r\n40\r\n4\r\n5\r\n6\r\n\r\nfiller1\r\n");
  CrawlerSettings s = readSettings(folder.path());
  EXPECT_NE(s.downloadFolder.find(u"/home/"), std::u16string::npos);
  EXPECT_NE(s.downloadFolder, u"/home/山");
  EXPECT_EQ(sizeFloorBytes(s), 40000.0);
  EXPECT_EQ(mediaOptionOf(s.mediaLine), 1);
  // UTF-16: the CR bytes still end lines, so the file reads as lines of garbage, never a crash.
  std::string utf16;
  for (char c : std::string("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  folder.write("mirusu.ini", utf16);
  EXPECT_NO_THROW(readSettings(folder.path()));
}

TEST(SettingsFileTest, MediaOptionOfTakesTheLastCharacter) {
  struct Case {
    std::u16string text;
    int option;
  } cases[] = {
      {u"", 0},  {u"abcdefghijklmnopqrstu", 0}, {u"abcdefghijklmnopqrstu1", 1}, {u"x2", 2}, {u"x7", 7},
      {u"2 ", 0}, {u"x２", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mediaOptionOf(c.text), c.option);
}

TEST(SettingsFileTest, SaveRules) {
  CrawlerSettings current = defaultSettings("/old", u"01-23-2004");
  current.publisherPage = u"  page  ";
  current.reserved = u"something";

  CrawlerSettings saved = settingsForSave(current, u"  /new/folder ", u" 30kb ", 1, false);
  EXPECT_EQ(saved.downloadFolder, u"/new/folder");
  EXPECT_EQ(saved.sizeFloorKb, u"30kb");
  EXPECT_EQ(saved.publisherPage, u"page");
  EXPECT_EQ(saved.reserved, u"");
  EXPECT_EQ(saved.mediaLine, u"harvalomediaselection1");

  // The line keeps its first 21 characters: a longer line loses its old digit.
  EXPECT_EQ(settingsForSave(saved, u"/", u"10", 2, false).mediaLine, u"harvalomediaselection2");
  // A shorter line grows by one character per save, up to 22.
  current.mediaLine = u"short";
  CrawlerSettings grown = settingsForSave(current, u"/", u"10", 0, false);
  EXPECT_EQ(grown.mediaLine, u"short0");
  EXPECT_EQ(settingsForSave(grown, u"/", u"10", 0, false).mediaLine, u"short00");
  // No option selected: the line stays, trimmed.
  current.mediaLine = u"  harvalomediaselection7  ";
  EXPECT_EQ(settingsForSave(current, u"/", u"10", std::nullopt, false).mediaLine, u"harvalomediaselection7");
}

TEST(SettingsFileTest, Line7ChoosesTodaysKindsOnlyByItsOwnText) {
  struct Case {
    std::u16string line7;
    bool chosen;
  } cases[] = {
      {u"kinds=today", true},   {u"  kinds=today  ", true}, {u"", false},          {u"something", false},
      {u"kinds=today1", false}, {u"Kinds=Today", false},    {u"kinds = today", false}, {u"1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(todaysKindsOf(c.line7), c.chosen) << toUtf8(c.line7);

  // A save writes the text when the box is ticked and an empty line when it is not, whatever the
  // line held; the other lines are what they would be without the box.
  TempFolder folder;
  CrawlerSettings current = defaultSettings("/old", u"01-23-2004");
  current.reserved = u"a user's note";
  CrawlerSettings on = settingsForSave(current, u"/new", u"30", 1, true);
  CrawlerSettings off = settingsForSave(current, u"/new", u"30", 1, false);
  EXPECT_EQ(on.reserved, u"kinds=today");
  EXPECT_EQ(off.reserved, u"");
  off.reserved = on.reserved;
  EXPECT_EQ(off, on);
  // Round trip through the file: still eight lines, line 7 read back as chosen, and saved again
  // unchanged by a save that keeps the box ticked.
  writeSettings(folder.path(), on);
  const std::string bytes = folder.read("mirusu.ini");
  EXPECT_EQ(splitLines(bytes).size(), 8u);
  EXPECT_EQ(splitLines(bytes)[6], "kinds=today");
  CrawlerSettings read = readSettings(folder.path());
  EXPECT_TRUE(todaysKindsOf(read.reserved));
  writeSettings(folder.path(), settingsForSave(read, read.downloadFolder, read.sizeFloorKb, 1, true));
  EXPECT_EQ(folder.read("mirusu.ini"), bytes);
  // The defaults of a new file leave the kinds unchosen.
  EXPECT_FALSE(todaysKindsOf(defaultSettings("/p", u"01-23-2004").reserved));
}

TEST(SettingsFileTest, UnencodableCharactersAreWrittenAsQuestionMarks) {
  TempFolder folder;
  CrawlerSettings s = defaultSettings("/dl", u"01-23-2004");
  s.downloadFolder = u"/d\u00E9j\u00E0";
  writeSettings(folder.path(), s);
  EXPECT_EQ(readSettings(folder.path()).downloadFolder, u"/d?j?");
}

}  // namespace
}  // namespace harvalo
