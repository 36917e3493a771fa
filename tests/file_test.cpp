// Folders: a path made independent of the current folder, and a folder made with its parents. A
// rename that never replaces, and a plain file opened for reading that is never a link, a folder or
// a FIFO.
#include "file.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cp932.h"
#include "failure.h"
#include "store_fixtures.h"
#include "temp_folder.h"

namespace harvalo {
namespace {

using testing::TempFolder;

TEST(FileTest, AbsolutePathJoinsTheCurrentFolderToARelativePath) {
  const std::string current = std::filesystem::current_path().u8string();
  EXPECT_EQ(absolutePath("harvalo"), joinPath(current, "harvalo"));
  EXPECT_EQ(absolutePath(current), current);
}

TEST(FileTest, MakeFoldersMakesEveryMissingParentAndFailsOnAFileInTheWay) {
  TempFolder folder;
  const std::string nested = nativeFolderPath(folder.file("ダウンロード/Harvalo/deeper"));
  makeFolders(nested);
  EXPECT_TRUE(folderExists(nested));
  makeFolders(nested);  // there already: no failure
  makeFolders(nativeFolderPath(folder.file("ダウンロード")) + pathSeparator());
  EXPECT_TRUE(folderExists(nested));

  folder.write("file.txt", "not a folder");
  EXPECT_NE(testing::failureCodeOf([&] { makeFolders(nativeFolderPath(folder.file("file.txt"))); }), 0);
  EXPECT_NE(testing::failureCodeOf([&] { makeFolders(nativeFolderPath(folder.file("file.txt/Harvalo"))); }), 0);
  EXPECT_FALSE(folderExists(folder.file("file.txt")));
}

TEST(FileTest, RenameToNewNameNeverReplaces) {
  TempFolder folder;
  folder.write("part", "new bytes");
  folder.write("taken.jpg", "earlier file");
  std::filesystem::create_directory(folder.file("a-folder.jpg"));
  for (const char* taken : {"taken.jpg", "a-folder.jpg"}) {
    EXPECT_EQ(testing::failureCodeOf([&] { renameToNewName(folder.file("part"), folder.file(taken)); }),
              kFileAlreadyExists)
        << taken;
  }
  EXPECT_EQ(folder.read("taken.jpg"), "earlier file");
  EXPECT_TRUE(std::filesystem::is_empty(folder.file("a-folder.jpg")));
  EXPECT_EQ(folder.read("part"), "new bytes");
#ifndef _WIN32
  // A link, even one that leads nowhere, is a taken name.
  std::filesystem::create_symlink(folder.file("nowhere"), folder.file("link.jpg"));
  EXPECT_EQ(testing::failureCodeOf([&] { renameToNewName(folder.file("part"), folder.file("link.jpg")); }),
            kFileAlreadyExists);
  EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere")));
#endif
  renameToNewName(folder.file("part"), folder.file("free.jpg"));
  EXPECT_EQ(folder.read("free.jpg"), "new bytes");
  EXPECT_FALSE(folder.exists("part"));
  // A part file that has gone is no taken name.
  EXPECT_EQ(testing::failureCodeOf([&] { renameToNewName(folder.file("part"), folder.file("other.jpg")); }),
            kPathNotFound);
}

// A download folder of 200 characters and a name of 255 bytes make a path past Windows' 259
// characters: the file is made, named, found, read and removed all the same, as on Linux.
TEST(FileTest, APathPastTheOldLimitIsAFileLikeAnyOther) {
  TempFolder folder;
  std::string deep = nativeFolderPath(folder.file(std::string(100, 'd')));
  deep = nativeFolderPath(deep + pathSeparator() + std::string(100, 'e'));
  makeFolders(deep);
  const std::string part = deep + pathSeparator() + ".harvalo-download.part";
  const std::string name = deep + pathSeparator() + std::string(251, 'n') + ".jpg";
  ASSERT_GT(fromUtf8(name).size(), 259u);
  {
    File f;
    f.open(part, File::Mode::kCreateNew);
    f.append("long way");
    f.close();
  }
  renameToNewName(part, name);
  EXPECT_TRUE(fileExists(name));
  EXPECT_EQ(fileLength(name), 8);
  EXPECT_EQ(readWholeFile(name), "long way");
  EXPECT_EQ(folderEntries(deep), std::vector<std::string>{std::string(251, 'n') + ".jpg"});
  removeFile(name);
  EXPECT_TRUE(folderEntries(deep).empty());
}

TEST(FileTest, APlainFileIsReadAsItselfAndNothingElseIs) {
  TempFolder folder;
  folder.write("plain.jpg", "bytes");
  File file;
  file.open(folder.file("plain.jpg"), File::Mode::kReadPlainFile);
  char buffer[8];
  EXPECT_EQ(file.readAt(0, buffer, sizeof buffer), 5u);
  file.close();
  std::filesystem::create_directory(folder.file("folder.jpg"));
  EXPECT_EQ(testing::failureCodeOf([&] { file.open(folder.file("folder.jpg"), File::Mode::kReadPlainFile); }),
            kBadFileNameOrNumber);
  EXPECT_EQ(testing::failureCodeOf([&] { file.open(folder.file("missing.jpg"), File::Mode::kReadPlainFile); }),
            kFileNotFound);
#ifndef _WIN32
  std::filesystem::create_symlink(folder.file("plain.jpg"), folder.file("link.jpg"));
  EXPECT_EQ(testing::failureCodeOf([&] { file.open(folder.file("link.jpg"), File::Mode::kReadPlainFile); }),
            kBadFileNameOrNumber);
  // A FIFO with no writer would hold a plain open for ever.
  ASSERT_EQ(::mkfifo(folder.file("fifo.jpg").c_str(), 0600), 0);
  EXPECT_EQ(testing::failureCodeOf([&] { file.open(folder.file("fifo.jpg"), File::Mode::kReadPlainFile); }),
            kBadFileNameOrNumber);
#endif
  EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace harvalo
