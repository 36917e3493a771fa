// The data folder: beside the programs, or the folder HARVALO_HOME names (a relative one taken from
// the current folder and passed on in full to the programs started from here).
#include "data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cp932.h"
#include "environment.h"
#include "file.h"
#include "temp_folder.h"

namespace harvalo {
namespace {

TEST(DataFolderTest, TheProgramFolderUnlessHarvaloHomeNamesAnother) {
  const std::string current = std::filesystem::current_path().u8string();
  const std::string own = joinPath(current, "own");
  struct Case {
    std::string variable;
    std::string folder;
    std::string passedOn;  // the variable as the programs started from here see it
  } cases[] = {
      {"", programFolder(), ""},
      {own, own, own},
      {own + pathSeparator(), own, own + pathSeparator()},      // a separator at the end left out
      {"own", own, own},                                          // relative: from the current folder
      {std::string("data") + pathSeparator() + "harvalo", joinPath(joinPath(current, "data"), "harvalo"),
       joinPath(joinPath(current, "data"), "harvalo")},
  };
  for (const Case& c : cases) {
    setEnvironmentVariable(kDataFolderVariable, c.variable);
    EXPECT_EQ(dataFolder(), c.folder) << "[" << c.variable << "]";
    EXPECT_EQ(hasOwnDataFolder(), !c.variable.empty()) << "[" << c.variable << "]";
    EXPECT_EQ(environmentVariable(kDataFolderVariable), c.passedOn) << "[" << c.variable << "]";
  }
  setEnvironmentVariable(kDataFolderVariable, "");
}

// The folder HARVALO_HOME names is made when it is not there; one that cannot be made is reported
// with its place and what to do.
TEST(DataFolderTest, TheOwnDataFolderIsMadeOrTheUserIsToldWhyNot) {
  testing::TempFolder home;
  home.write("file.txt", "not a folder");
  struct Case {
    std::string folder;
    bool own;      // named by HARVALO_HOME
    bool problem;
  } cases[] = {
      {nativeFolderPath(home.file(".local/share/harvalo")), true, false},
      {nativeFolderPath(home.file(".local/share/harvalo")), true, false},  // there already
      {nativeFolderPath(home.file("file.txt/harvalo")), true, true},
      {nativeFolderPath(home.file("file.txt")), true, true},  // a file: there, but no folder
      {nativeFolderPath(home.file("portable")), false, false},  // beside the programs: never made here
  };
  for (const Case& c : cases) {
    setEnvironmentVariable(kDataFolderVariable, c.own ? c.folder : "");
    const std::optional<std::u16string> problem = dataFolderProblem(c.folder);
    EXPECT_EQ(problem.has_value(), c.problem) << c.folder;
    EXPECT_EQ(folderExists(c.folder), c.own && !c.problem) << c.folder;
    if (problem) {
      EXPECT_NE(problem->find(u"「" + fromUtf8(c.folder) + u"」を作れませんでした。"), std::u16string::npos);
      EXPECT_NE(problem->find(fromUtf8(nativeFolderPath(home.file("file.txt")))), std::u16string::npos) << toUtf8(*problem);
      EXPECT_NE(problem->find(u"HARVALO_HOME"), std::u16string::npos);
      // Never "no such path" for a path that is there: what is in the way, and what to do.
      EXPECT_EQ(problem->find(u"パスが見つかりません"), std::u16string::npos) << toUtf8(*problem);
      EXPECT_NE(problem->find(u"フォルダーのはずのところにファイルがあります"), std::u16string::npos) << toUtf8(*problem);
    }
  }
  setEnvironmentVariable(kDataFolderVariable, "");
}

}  // namespace
}  // namespace harvalo
