// The settings window's flow, the same for every toolkit, with a scripted window on a temporary
// program folder: the path box's rule and the nearest existing folder (one table, on Linux and
// under Windows), what a load shows, and what a save refuses and writes.
#include "settings_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cp932.h"
#include "file.h"
#include "scripted_platform.h"
#include "temp_folder.h"
#include "text_file.h"

namespace harvalo {
namespace {

using testing::TempFolder;

// The window as plain values; what the flow did to it.
class ScriptedSettingsView : public SettingsView {
 public:
  std::u16string path, size;
  std::array<std::u16string, 3> reservations;
  std::optional<int> option;
  bool todaysKinds = false;
  std::string listFolder;  // where the drive and folder lists were moved
  bool closed = false;
  int pathFocused = 0;

  std::u16string pathBox() const override { return path; }
  void setPathBox(const std::u16string& text) override { path = text; }
  void focusPathBox() override { ++pathFocused; }
  std::u16string sizeBox() const override { return size; }
  void setSizeBox(const std::u16string& text) override { size = text; }
  std::array<std::u16string, 3> reservationBoxes() const override { return reservations; }
  void setReservationBoxes(const std::array<std::u16string, 3>& texts) override { reservations = texts; }
  std::optional<int> selectedOption() const override { return option; }
  void selectOption(std::optional<int> selected) override { option = selected; }
  bool todaysKindsTicked() const override { return todaysKinds; }
  void tickTodaysKinds(bool ticked) override { todaysKinds = ticked; }
  void showFolder(const std::string& folder) override { listFolder = folder; }
  std::u16string folderListPath() const override { return fromUtf8(listFolder); }
  void closeWindow() override { closed = true; }
};

std::string native(const std::string& path) { return nativeFolderPath(path); }

TEST(SettingsPathBoxTest, ThePathBoxRuleAndTheNearestFolder) {
  TempFolder folder;
  std::filesystem::create_directories(folder.file("photos/2004"));
  folder.write("file.txt", "not a folder");
  const std::string photos = native(folder.file("photos"));
  const std::string fallback = native(folder.path());
  struct Case {
    std::string path;
    bool names;            // namesExistingFolder
    std::string nearest;   // nearestExistingFolder with the program folder as the fallback
  } cases[] = {
      {photos, true, photos},
      {"  " + photos + "  ", true, photos},  // spaces at both ends left out, on every platform
      {photos + " ", true, photos},
      {" " + photos, true, photos},
      {photos + std::string(1, pathSeparator()), true, photos},
      {native(folder.file("photos/2004")), true, native(folder.file("photos/2004"))},
      {native(folder.file("photos/gone/deeper")), false, photos},
      {native(folder.file("file.txt")), false, fallback},
      {"photos", false, fallback},
      {"", false, fallback},
      {"   ", false, fallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namesExistingFolder(fromUtf8(c.path)), c.names) << "[" << c.path << "]";
    EXPECT_EQ(nearestExistingFolder(fromUtf8(c.path), fallback), c.nearest) << "[" << c.path << "]";
  }
}

class SettingsFormTest : public ::testing::Test {
 protected:
  void writeSettings(const std::string& line1, const std::string& line7 = "") {
    folder.write("mirusu.ini", toCp932(fromUtf8(line1)) + "\r\n01-23-2004\r\n 30 \r\np\r\np2\r\nm\r\n" + line7 +
                                   "\r\nharvalomediaselection2\r\n");
    folder.write("yoyaku.txt", " http://a.example/ \r\n\r\nhttp://c.example/\r\n");
  }
  TempFolder folder;
  ScriptedPlatform platform;
  ScriptedSettingsView view;
  SettingsForm form{folder.path(), view, platform};
};

TEST_F(SettingsFormTest, ALoadShowsTheFiles) {
  std::filesystem::create_directories(folder.file("photos"));
  writeSettings(native(folder.file("photos")), "kinds=today");
  ASSERT_TRUE(form.load());
  EXPECT_EQ(view.listFolder, native(folder.file("photos")));
  EXPECT_EQ(view.path, fromUtf8(native(folder.file("photos"))));  // the folder list's path
  EXPECT_EQ(view.size, u" 30 ");                                  // as read
  EXPECT_EQ(view.reservations, (std::array<std::u16string, 3>{u"http://a.example/", u"", u"http://c.example/"}));
  EXPECT_EQ(view.option, 2);
  EXPECT_TRUE(view.todaysKinds);
  EXPECT_EQ(view.pathFocused, 1);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_TRUE(platform.startedPrograms.empty());

  // A folder that is gone: the lists show its nearest parent, the path box the line as read.
  const std::string gone = native(folder.file("photos/gone"));
  writeSettings("  " + gone);
  ScriptedSettingsView again;
  SettingsForm second(folder.path(), again, platform);
  ASSERT_TRUE(second.load());
  EXPECT_EQ(again.listFolder, native(folder.file("photos")));
  EXPECT_EQ(again.path, fromUtf8("  " + gone));
  EXPECT_FALSE(again.todaysKinds);
}

TEST_F(SettingsFormTest, AFirstRunWritesTheDefaultsAndStartsSinki) {
  ASSERT_TRUE(form.load());
  EXPECT_EQ(platform.startedPrograms, std::vector<std::string>{"sinki"});
  EXPECT_EQ(view.listFolder, native(folder.path()));
  EXPECT_EQ(view.size, u"26");
  EXPECT_EQ(view.option, 0);
  EXPECT_FALSE(view.todaysKinds);
  EXPECT_EQ(splitLines(folder.read("mirusu.ini")).size(), 8u);
}

// A user's own data folder proposes a download folder elsewhere (in the user's download folder): a
// first run makes it with its parents, or, when it cannot, leaves line 1 empty and says why.
TEST(SettingsFirstRunTest, TheProposedDownloadFolderIsMadeOrTheUserIsToldWhyNot) {
  struct Case {
    std::string proposed;  // under the user's home folder
    bool made;
  } cases[] = {
      {"ダウンロード/Harvalo", true},
      {"Downloads", true},
      {"file.txt/Harvalo", false},  // a file in the way
  };
  for (const Case& c : cases) {
    TempFolder data;
    TempFolder home;
    home.write("file.txt", "not a folder");
    const std::string proposed = native(home.file(c.proposed));
    ScriptedPlatform platform;
    ScriptedSettingsView view;
    SettingsForm form(ProgramFolders(data.path(), data.path(), proposed), view, platform);
    ASSERT_TRUE(form.load()) << c.proposed;
    EXPECT_EQ(platform.startedPrograms, std::vector<std::string>{"sinki"}) << c.proposed;
    const std::vector<std::string> lines = splitLines(data.read("mirusu.ini"));
    ASSERT_EQ(lines.size(), 8u) << c.proposed;
    EXPECT_EQ(folderExists(proposed), c.made) << c.proposed;
    if (c.made) {
      EXPECT_EQ(lines[0], toCp932(fromUtf8(proposed))) << c.proposed;
      EXPECT_EQ(view.path, fromUtf8(proposed)) << c.proposed;
      EXPECT_TRUE(platform.messages.empty()) << c.proposed;
    } else {
      EXPECT_EQ(lines[0], "") << c.proposed;
      ASSERT_EQ(platform.messages.size(), 1u) << c.proposed;
      EXPECT_NE(platform.messages[0].text.find(u"ダウンロードフォルダー「" + fromUtf8(proposed) + u"」を作れませんでした。"),
                std::u16string::npos);
      EXPECT_NE(platform.messages[0].text.find(fromUtf8(native(home.file("file.txt")))), std::u16string::npos)
          << toUtf8(platform.messages[0].text);
    }
    EXPECT_FALSE(data.exists("Harvalo")) << c.proposed;
  }
}

TEST_F(SettingsFormTest, AFileThatCannotBeReadIsReportedAndClosesTheWindow) {
  folder.write("mirusu.ini", "only\r\ntwo lines\r\n");
  EXPECT_FALSE(form.load());
  EXPECT_TRUE(view.closed);
  EXPECT_TRUE(form.failed());
  ASSERT_EQ(platform.messages.size(), 1u);
}

TEST_F(SettingsFormTest, ASaveRefusesAFolderItCannotSaveAndWritesTheBoxes) {
  writeSettings(native(folder.path()));
  ASSERT_TRUE(form.load());
  const std::string before = folder.read("mirusu.ini");
  // A relative folder, and folders in full that are not there (never made, or a file).
  folder.write("a-file", "x");
  const std::u16string refused[] = {u"relative/folder", fromUtf8(native(folder.file("never-made"))),
                                    fromUtf8(native(folder.file("a-file")))};
  for (size_t i = 0; i < std::size(refused); ++i) {
    view.path = refused[i];
    form.saveAndClose();
    ASSERT_EQ(platform.messages.size(), i + 1);
    EXPECT_NE(platform.messages[i].text.find(u"「" + refused[i] + u"」"), std::u16string::npos);
    EXPECT_NE(platform.messages[i].text.find(u"設定は保存していません。"), std::u16string::npos);
    EXPECT_EQ(platform.messages[i].text.find(u"がありません") != std::u16string::npos, i > 0);
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(view.pathFocused, static_cast<int>(i) + 2);
    EXPECT_EQ(folder.read("mirusu.ini"), before);
  }

  view.path = fromUtf8(" " + native(folder.path()) + " ");
  view.size = u"200";
  view.option = 1;
  view.todaysKinds = true;
  view.reservations = {u" http://x.example/ ", u"", u""};
  form.saveAndClose();
  EXPECT_TRUE(view.closed);
  EXPECT_FALSE(form.failed());
  EXPECT_EQ(view.size, u"150");  // the box shows the corrected size
  const std::vector<std::string> lines = splitLines(folder.read("mirusu.ini"));
  EXPECT_EQ(lines[0], toCp932(fromUtf8(native(folder.path()))));
  EXPECT_EQ(lines[2], "150");
  EXPECT_EQ(lines[6], "kinds=today");
  EXPECT_EQ(lines[7], "harvalomediaselection1");
  EXPECT_EQ(folder.read("yoyaku.txt"), "http://x.example/\r\n\r\n\r\n");
}

}  // namespace
}  // namespace harvalo
