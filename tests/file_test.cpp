// Folders: a path made independent of the current folder, and a folder made with its parents.
#include "file.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace harvalo
