// The settings window on the Win32 API (under Wine here), on a temporary program folder: controls
// at their places, the order of the Tab key, the folder list (a click shows the current folder, a
// double click or Enter opens one, the drive list moves it), a refused download folder, a save, the
// box of today's kinds.
#include "settings_window_win32.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cp932.h"
#include "scripted_platform.h"
#include "settings_editor.h"
#include "settings_layout.h"
#include "settings_layout_check.h"
#include "temp_folder.h"
#include "text_file.h"
#include "win32_platform.h"
#include "win32_text.h"

namespace harvalo {
namespace {

const int kText1 = SettingsWindowWin32::controlId("Text1");
const int kDrive1 = SettingsWindowWin32::controlId("Drive1");
const int kDir1 = SettingsWindowWin32::controlId("Dir1");
const int kText2 = SettingsWindowWin32::controlId("Text2");
const int kText3 = SettingsWindowWin32::controlId("Text3");
const int kCommand2 = SettingsWindowWin32::controlId("Command2");
const int kOption2 = SettingsWindowWin32::controlId("Option2");
const int kOption3 = SettingsWindowWin32::controlId("Option3");
const int kCheck1 = SettingsWindowWin32::controlId("Check1");

class SettingsWindowWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.file("photos/2004"));
    folder.write("mirusu.ini", toCp932(widePathText(folder.path())) +
                                   "\r\n01-23-2004\r\n26\r\nhttp://harvalo.example.jp/\r\nhttp://harvalo.example.jp/support/\r\n"
                                   "support@harvalo.example.jp\r\n\r\nharvalomediaselection1\r\n");
    folder.write("yoyaku.txt", "http://a.example/\r\n\r\n\r\n");
    window = std::make_unique<SettingsWindowWin32>(folder.path(), platform);
    ASSERT_TRUE(window->load());
    form = window->handle();
  }
  void TearDown() override {
    if (IsWindow(form)) DestroyWindow(form);
  }
  static std::u16string widePathText(const std::string& path) { return fromUtf8(path); }
  HWND item(int id) const { return GetDlgItem(form, id); }
  std::wstring text(int id) const {
    const std::u16string t = windowText(item(id));
    return std::wstring(t.begin(), t.end());
  }

  testing::TempFolder folder;
  ScriptedPlatform platform;
  std::unique_ptr<SettingsWindowWin32> window;
  HWND form = nullptr;
};

TEST_F(SettingsWindowWin32Test, LayoutAndTheOrderOfTheTabKey) {
  testing::SettingsWindowProbe probe;
  probe.pixels = [&](int twips) { return twipsToPixels(form, twips); };
  probe.clientArea = [&] {
    RECT client;
    GetClientRect(form, &client);
    return testing::PixelRect{0, 0, client.right, client.bottom};
  };
  probe.place = [&](const std::string& name) -> std::optional<testing::PixelRect> {
    HWND control = item(SettingsWindowWin32::controlId(name.c_str()));
    if (control == nullptr) return std::nullopt;
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
    return testing::PixelRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  };
  probe.caption = [&](const std::string& name) { return windowText(item(SettingsWindowWin32::controlId(name.c_str()))); };
  probe.tabOrder = [&] {
    std::vector<std::string> order;
    HWND at = item(kText1);
    for (int i = 0; i < 40 && (order.empty() || order.back() != "Text1"); ++i) {
      at = GetNextDlgTabItem(form, at, FALSE);
      std::string name = "?";
      for (const ControlPlace& place : kSettingsLayout) {
        if (GetDlgItem(form, SettingsWindowWin32::controlId(place.name)) == at) name = place.name;
      }
      order.push_back(name);
    }
    return order;
  };
  for (const std::string& problem : testing::settingsLayoutProblems(probe)) ADD_FAILURE() << problem;
  EXPECT_EQ(SendMessageW(item(kOption2), BM_GETCHECK, 0, 0), BST_CHECKED);  // line 8 ends in 1
  EXPECT_EQ(text(kText3), L"http://a.example/");
  EXPECT_EQ(text(kText2), L"26");
}

TEST_F(SettingsWindowWin32Test, TheFolderList) {
  const std::wstring start = text(kText1);
  HWND dir1 = item(kDir1);
  const LRESULT lines = SendMessageW(dir1, LB_GETCOUNT, 0, 0);
  ASSERT_GE(lines, 2);
  // The child "photos" is the last line; a click only highlights it and shows the current folder.
  SendMessageW(dir1, LB_SETCURSEL, static_cast<WPARAM>(lines - 1), 0);
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(kDir1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(dir1));
  EXPECT_EQ(text(kText1), start);
  // A double click opens it.
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(kDir1, LBN_DBLCLK), reinterpret_cast<LPARAM>(dir1));
  EXPECT_EQ(text(kText1), start + L"\\photos");
  // Enter in the list opens the highlighted one.
  SendMessageW(dir1, LB_SETCURSEL, static_cast<WPARAM>(SendMessageW(dir1, LB_GETCOUNT, 0, 0) - 1), 0);
  SetFocus(dir1);
  SendMessageW(form, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(text(kText1), start + L"\\photos\\2004");
  // The drive list moves the folder list to the drive's root.
  SendMessageW(item(kDrive1), CB_SETCURSEL, 0, 0);
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(kDrive1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(item(kDrive1)));
  EXPECT_EQ(text(kText1).size(), 3u);  // "C:\"
}

TEST_F(SettingsWindowWin32Test, ARelativeOrMissingFolderIsRefusedAndAFolderInFullSaved) {
  const std::string before = folder.read("mirusu.ini");
  const std::wstring target = widePath(folder.path()) + L"\\photos";
  for (const std::wstring& refused : {std::wstring(L"photos"), target + L"\\never-made"}) {
    platform.messages.clear();
    SetWindowTextW(item(kText1), refused.c_str());
    SendMessageW(form, WM_COMMAND, MAKEWPARAM(kCommand2, BN_CLICKED), 0);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].text.find(u"ダウンロードフォルダー"), std::u16string::npos);
    EXPECT_TRUE(IsWindow(form));
    EXPECT_EQ(folder.read("mirusu.ini"), before);
  }

  SetWindowTextW(item(kText1), target.c_str());
  SetWindowTextW(item(kText2), L"200");
  SendMessageW(item(kOption3), BM_CLICK, 0, 0);
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(kCommand2, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(form));
  const std::vector<std::string> lines = splitLines(folder.read("mirusu.ini"));
  EXPECT_EQ(lines[0], toCp932(std::u16string(target.begin(), target.end())));
  EXPECT_EQ(lines[2], "150");
  EXPECT_EQ(lines[7], "harvalomediaselection2");
  EXPECT_FALSE(window->failed());
}

// Line 7 of the settings file: empty, as in every older file, the box is clear; ticked, a save
// writes "kinds=today" there and nothing else changes; a window on that file shows it ticked, and
// cleared, a save writes the line empty again.
TEST_F(SettingsWindowWin32Test, TheBoxOfTodaysKinds) {
  EXPECT_EQ(SendMessageW(item(kCheck1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  std::vector<std::string> before = splitLines(folder.read("mirusu.ini"));
  SendMessageW(item(kCheck1), BM_CLICK, 0, 0);
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(kCommand2, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(form));
  std::vector<std::string> lines = splitLines(folder.read("mirusu.ini"));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], "kinds=today");
  EXPECT_EQ(lines[7], "harvalomediaselection1");
  lines[6] = before[6] = "";
  EXPECT_EQ(lines, before);

  SettingsWindowWin32 again(folder.path(), platform);
  ASSERT_TRUE(again.load());
  HWND box = GetDlgItem(again.handle(), kCheck1);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(box, BM_CLICK, 0, 0);
  SendMessageW(again.handle(), WM_COMMAND, MAKEWPARAM(kCommand2, BN_CLICKED), 0);
  EXPECT_EQ(splitLines(folder.read("mirusu.ini"))[6], "");
  EXPECT_TRUE(platform.messages.empty());
}

}  // namespace
}  // namespace harvalo
