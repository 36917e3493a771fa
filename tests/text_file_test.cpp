// Text files: the line rule (CR ends a line, one LF after it is skipped, a lone LF is text), the
// read of a fixed number of lines with its failure codes, whole-file writes and isMissingOrEmpty.
#include "text_file.h"

#include <gtest/gtest.h>

#include "failure.h"
#include "temp_folder.h"
#include "store_fixtures.h"

namespace harvalo {
namespace {

using testing::TempFolder;

// Checks the text file functions on real files in a temporary folder, comparing bytes, lines or
// failure codes. Each case of the line rule goes through both splitLines and LineReader, which
// must agree with a list written by hand. The block test can then take its expected lines from
// splitLines.
TEST(TextFileTest, LineRule) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb\r\nc", {"a\nb", "c"}},
      {"a\r\n\nb", {"a", "\nb"}},
      {"\r\n\r\n\r\n", {"", "", ""}},
      {"a\n", {"a\n"}},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    EXPECT_EQ(splitLines(c.bytes), c.lines);
    folder.write("f.txt", c.bytes);
    LineReader reader(folder.file("f.txt"));
    std::vector<std::string> read;
    std::string line;
    while (reader.next(line)) read.push_back(line);
    EXPECT_EQ(read, c.lines);
  }
}

TEST(TextFileTest, LineReaderAcrossBlocks) {
  TempFolder folder;
  // Lines that straddle the 64 KiB read blocks, with a CR LF split between two blocks.
  std::string bytes;
  std::vector<std::string> expected;
  // Lengths run from 0 to 96, empty lines included. With the x added below, the 3000 lines come to
  // 149,686 bytes, which cross two 64 KiB boundaries.
  for (int i = 0; i < 3000; ++i) {
    std::string line(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
    expected.push_back(line);
    bytes += line + "\r\n";
  }
  bytes.insert(65535, std::string(1, 'x'));
  // The x lengthened one line, so the list built in the loop no longer fits and is replaced.
  expected = splitLines(bytes);
  folder.write("f.txt", bytes);
  LineReader reader(folder.file("f.txt"));
  std::vector<std::string> read;
  std::string line;
  while (reader.next(line)) read.push_back(line);
  EXPECT_EQ(read, expected);
}

TEST(TextFileTest, ReadFirstLinesFailures) {
  TempFolder folder;
  EXPECT_EQ(testing::failureCodeOf([&] { readFirstLines(folder.file("missing.txt"), 1); }), kFileNotFound);
  folder.write("two.txt", "a\r\nb\r\n");
  // The final CR LF ends line two and does not begin a third, so asking for three runs past the
  // end.
  EXPECT_EQ(testing::failureCodeOf([&] { readFirstLines(folder.file("two.txt"), 3); }), kInputPastEnd);
  EXPECT_EQ(readFirstLines(folder.file("two.txt"), 2), (std::vector<std::u16string>{u"a", u"b"}));
  folder.write("sjis.txt", "\x92\xb2\x8d\xb8\r\n");
  EXPECT_EQ(readFirstLines(folder.file("sjis.txt"), 1)[0], u"調査");
}

TEST(TextFileTest, WriteLinesIsByteExactAndLeavesNoTemporaryFile) {
  TempFolder folder;
  folder.write("f.txt", "old contents that are longer than the new ones\r\n");
  // The empty line and the trailing blank must survive, as lines are written untrimmed.
  writeLines(folder.file("f.txt"), {u"調査", u"", u"a b "});
  EXPECT_EQ(folder.read("f.txt"), "\x92\xb2\x8d\xb8\r\n\r\na b \r\n");
  EXPECT_FALSE(folder.exists("f.txt.new"));
}

TEST(TextFileTest, WriteIntoAMissingFolderFails) {
  TempFolder folder;
  // A missing folder has its own code, distinct from the kFileNotFound of a missing file.
  EXPECT_EQ(testing::failureCodeOf([&] { writeLines(folder.file("no/such/f.txt"), {u"a"}); }), kPathNotFound);
}

TEST(TextFileTest, IsMissingOrEmpty) {
  TempFolder folder;
  // The check itself creates the missing file, empty, which is why the second call finds a file
  // and still returns true.
  EXPECT_TRUE(isMissingOrEmpty(folder.file("new.ini")));
  EXPECT_TRUE(folder.exists("new.ini"));
  EXPECT_EQ(folder.read("new.ini"), "");
  EXPECT_TRUE(isMissingOrEmpty(folder.file("new.ini")));
  // A lone CR LF already counts as content: the test is on bytes, not on text in lines.
  folder.write("full.ini", "\r\n");
  EXPECT_FALSE(isMissingOrEmpty(folder.file("full.ini")));
}

}  // namespace
}  // namespace harvalo
