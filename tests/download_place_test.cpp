// Where a finished download is kept: its name when free, the first free numbered name when it is
// taken, or the file that already holds its bytes; never a file replaced, never a link followed,
// never a wait on a FIFO.
#include "download_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cp932.h"
#include "failure.h"
#include "file.h"
#include "temp_folder.h"

namespace harvalo {
namespace {

using testing::TempFolder;
using Files = std::map<std::string, std::string>;

// Files named in UTF-8 on every platform, through the platform's own file access.
void put(const TempFolder& folder, const std::string& name, const std::string& bytes) {
  File file;
  file.open(folder.file(name), File::Mode::kCreateNew);
  file.append(bytes);
}

// The plain files of `folder` with their bytes (folders, links and FIFOs left out).
Files plainFiles(const TempFolder& folder) {
  Files files;
  for (const std::string& name : folderEntries(folder.path())) {
    try {
      File file;
      file.open(folder.file(name), File::Mode::kReadPlainFile);
    } catch (const Failure&) {
      continue;
    }
    files[name] = readWholeFile(folder.file(name));
  }
  return files;
}

TEST(DownloadPlaceTest, ATakenNameGivesTheFirstFreeNumberedNameUnlessAFileHoldsTheSameBytes) {
  const std::string body = "the downloaded bytes";
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> before;  // what the folder holds already
    std::u16string name;
    std::string placed;  // the file that holds the download afterwards
    bool written;
  } cases[] = {
      {"a free name", [](const TempFolder&) {}, u"p.jpg", "p.jpg", true},
      {"taken once", [](const TempFolder& f) { put(f, "p.jpg", "an earlier picture"); }, u"p.jpg", "p-2.jpg", true},
      {"taken twice",
       [](const TempFolder& f) {
         put(f, "p.jpg", "an earlier picture");
         put(f, "p-2.jpg", "another one");
       },
       u"p.jpg", "p-3.jpg", true},
      {"taken by the same bytes", [&](const TempFolder& f) { put(f, "p.jpg", body); }, u"p.jpg", "p.jpg", false},
      {"a numbered name taken by the same bytes",
       [&](const TempFolder& f) {
         put(f, "p.jpg", "an earlier picture");
         put(f, "p-2.jpg", body);
       },
       u"p.jpg", "p-2.jpg", false},
      {"the same length, other bytes",
       [&](const TempFolder& f) { put(f, "p.jpg", std::string(body.size(), 'x')); }, u"p.jpg", "p-2.jpg", true},
      {"the same bytes only past the first free name",
       [&](const TempFolder& f) {
         put(f, "p.jpg", "an earlier picture");
         put(f, "p-3.jpg", body);
       },
       u"p.jpg", "p-2.jpg", true},
      {"a name without a suffix", [](const TempFolder& f) { put(f, "clipmpeg", "other"); }, u"clipmpeg", "clipmpeg-2",
       true},
      {"taken by a folder", [](const TempFolder& f) { std::filesystem::create_directory(f.file("p.jpg")); }, u"p.jpg",
       "p-2.jpg", true},
      {"a name in Japanese", [](const TempFolder& f) { put(f, "写真.jpg", "an earlier picture"); }, u"写真.jpg",
       "写真-2.jpg", true},
#ifndef _WIN32
      // A link to a file of the same bytes is no file of the download folder's own.
      {"taken by a link",
       [&](const TempFolder& f) {
         put(f, "elsewhere.bin", body);
         std::filesystem::create_symlink(f.file("elsewhere.bin"), f.file("p.jpg"));
       },
       u"p.jpg", "p-2.jpg", true},
      {"taken by a FIFO", [](const TempFolder& f) { ASSERT_EQ(::mkfifo(f.file("p.jpg").c_str(), 0600), 0); }, u"p.jpg",
       "p-2.jpg", true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.before(folder);
    const Files before = plainFiles(folder);
    put(folder, ".harvalo-download.part", body);
    const PlacedDownload placed = placeDownload(folder.file(".harvalo-download.part"), static_cast<int64_t>(body.size()),
                                                folder.path() + "/", c.name);
    EXPECT_EQ(placed.path, folder.file(c.placed));
    EXPECT_EQ(placed.written, c.written);
    EXPECT_EQ(readWholeFile(folder.file(c.placed)), body);
    // Every file that was there holds what it held; the part file is gone when it took a name.
    Files expected = before;
    expected[c.placed] = body;
    if (!c.written) expected[".harvalo-download.part"] = body;
    EXPECT_EQ(plainFiles(folder), expected);
  }
}

TEST(DownloadPlaceTest, ANameAtTheLengthLimitIsCutBeforeItsNumber) {
  TempFolder folder;
  const std::u16string name = u"17-2026-0000-1-120-" + std::u16string(255 - 19 - 4, u'a') + u".jpg";
  ASSERT_TRUE(fileNameFits(name));
  put(folder, toUtf8(name), "an earlier picture");
  put(folder, "part", "new");
  const PlacedDownload placed = placeDownload(folder.file("part"), 3, folder.path() + "/", name);
  EXPECT_TRUE(placed.written);
  EXPECT_EQ(placed.path, folder.path() + "/" + toUtf8(name.substr(0, 255 - 6)) + "-2.jpg");
  EXPECT_EQ(folder.read(toUtf8(name)), "an earlier picture");
}

TEST(DownloadPlaceTest, SameBytesAreComparedWholeAndOnlyInPlainFiles) {
  TempFolder folder;
  const std::string big(200000, 'b');
  std::string almost = big;
  almost[150000] = 'c';  // past the first piece read
  put(folder, "ours", big);
  put(folder, "same", big);
  put(folder, "almost", almost);
  put(folder, "shorter", big.substr(1));
  EXPECT_TRUE(holdsSameBytes(folder.file("same"), folder.file("ours"), 200000));
  EXPECT_FALSE(holdsSameBytes(folder.file("almost"), folder.file("ours"), 200000));
  EXPECT_FALSE(holdsSameBytes(folder.file("shorter"), folder.file("ours"), 200000));
  EXPECT_FALSE(holdsSameBytes(folder.file("missing"), folder.file("ours"), 200000));
  put(folder, "empty-a", "");
  put(folder, "empty-b", "");
  EXPECT_TRUE(holdsSameBytes(folder.file("empty-a"), folder.file("empty-b"), 0));
}

}  // namespace
}  // namespace harvalo
