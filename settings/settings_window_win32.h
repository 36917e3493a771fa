// The settings window Form3 "Harvalo環境設定" on the Win32 API: the download folder (with the drive
// list and the folder list), the size floor, which kinds of files the crawler keeps, and three
// addresses reserved for its next starts. Its controls come from the one layout
// (settings_layout.h) and its flow from the engine (settings_form.h), as on every platform.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "settings_form.h"
#include "settings_layout.h"
#include "settings_view.h"

namespace harvalo {

class Platform;

class SettingsWindowWin32 : public SettingsView {
 public:
  // `folders`: the data files', sinki's, and the download folder a first run proposes (one folder in
  // the portable layout).
  SettingsWindowWin32(ProgramFolders folders, Platform& platform);
  HWND handle() const { return window_; }

  // The load: shows the window, writes the files of a first run (and starts sinki), and fills the
  // controls. Returns false when the files cannot be read: the report has been shown and the
  // window closed.
  bool load();
  // A failure was reported to the user (the program ends with a non-zero status).
  bool failed() const { return form_.failed(); }

  // The control of a window name in the layout ("Text1", "Check1").
  static int controlId(const char* name);

  // SettingsView.
  std::u16string pathBox() const override;
  void setPathBox(const std::u16string& text) override;
  void focusPathBox() override;
  std::u16string sizeBox() const override;
  void setSizeBox(const std::u16string& text) override;
  std::array<std::u16string, 3> reservationBoxes() const override;
  void setReservationBoxes(const std::array<std::u16string, 3>& texts) override;
  std::optional<int> selectedOption() const override;
  void selectOption(std::optional<int> option) override;
  bool todaysKindsTicked() const override;
  void tickTodaysKinds(bool ticked) override;
  void showFolder(const std::string& folder) override;
  std::u16string folderListPath() const override;
  void closeWindow() override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void command(int id, int code);
  void showFolderPath();
  HWND item(SettingsControl control) const;

  // The folder list: the folders from the drive's root down to the current one, then those in it.
  void setFolder(const std::wstring& path);
  void openSelectedFolder();
  // The drive list.
  void fillDrives();
  void selectDriveFor(const std::wstring& path);

  std::string folder_;
  SettingsForm form_;
  HWND window_ = nullptr;
  std::wstring currentFolder_;
  std::vector<std::wstring> listedFolders_;  // the folder of each line of the folder list
  std::vector<std::wstring> drives_;         // the root of each line of the drive list
};

}  // namespace harvalo
