// The settings window's flow, written once for every toolkit: what its load shows (after writing
// the files of a first run), and what a save checks and writes. The windows only build their
// controls (settings_layout.h) and pass their events on.
#pragma once

#include <string>
#include <string_view>

#include "data_folder.h"
#include "settings_view.h"

namespace harvalo {

class Platform;

// The nearest folder that exists: `path` (spaces at both ends left out, with the platform's
// separators) itself, or the closest of its parents; for an empty or relative path, `fallback`.
std::string nearestExistingFolder(std::u16string_view path, const std::string& fallback);

// Whether the path box names a folder that exists: its text, spaces at both ends left out, is a
// path in full to a folder. The load shows the folder list's path for such a line 1, and line 1 as
// read for any other.
bool namesExistingFolder(std::u16string_view pathBox);

class SettingsForm {
 public:
  SettingsForm(ProgramFolders folders, SettingsView& view, Platform& platform)
      : folders_(std::move(folders)), view_(view), platform_(platform) {}

  // The load, once the window is shown: writes the files of a first run (and starts sinki), and
  // fills the controls. Returns false when the files cannot be read: the report has been shown
  // and the window closed.
  bool load();
  // A click on Command2: a download folder the crawler could not save into is refused (the window
  // stays, nothing is written); else the size box is corrected, both files saved and the window
  // closed.
  void saveAndClose();
  // A failure was reported to the user (the program ends with a non-zero status).
  bool failed() const { return failed_; }

 private:
  ProgramFolders folders_;
  SettingsView& view_;
  Platform& platform_;
  bool failed_ = false;
};

}  // namespace harvalo
