// The settings window Form3 "Harvalo環境設定" on the Win32 API: the download folder (with the drive
// list and the folder list), the size floor, which kinds of files the crawler keeps, and three
// addresses reserved for its next starts. The same engine as on every platform does the work.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace harvalo {

class Platform;

class SettingsWindowWin32 {
 public:
  SettingsWindowWin32(std::string programFolder, Platform& platform);
  HWND handle() const { return window_; }

  // The load: shows the window, writes the files of a first run (and starts sinki), and fills the
  // controls. Returns false when the files cannot be read: the report has been shown and the
  // window closed.
  bool load();
  // A failure was reported to the user (the program ends with a non-zero status).
  bool failed() const { return failed_; }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void command(int id, int code);
  void saveAndClose();
  void close();
  void showFolderPath();
  std::optional<int> selectedOption() const;

  // The folder list: the folders from the drive's root down to the current one, then those in it.
  void setFolder(const std::wstring& path);
  void openSelectedFolder();
  // The drive list.
  void fillDrives();
  void selectDriveFor(const std::wstring& path);

  std::string folder_;
  Platform& platform_;
  HWND window_ = nullptr;
  HWND text1_, drive1_, dir1_, text2_, text3_, text4_, text5_, command1_, command2_;
  HWND options_[3];
  HWND check1_;
  std::wstring currentFolder_;
  std::vector<std::wstring> listedFolders_;  // the folder of each line of the folder list
  std::vector<std::wstring> drives_;         // the root of each line of the drive list
  bool failed_ = false;
};

// The nearest folder that exists: `path` itself, or the closest of its parents; for an empty or
// relative path, `fallback`.
std::wstring nearestExistingFolder(const std::wstring& path, const std::wstring& fallback);

}  // namespace harvalo
