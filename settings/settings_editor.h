// The settings editor's work on the data files, apart from its window: what a start loads (and
// writes at a first run), the size box's correction, and what a save writes.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "data_folder.h"
#include "failure.h"

namespace harvalo {

class Platform;

// What the window shows after its load.
struct EditorData {
  std::u16string downloadFolder;  // settings line 1, as read
  std::u16string sizeText;        // settings line 3, as read
  std::optional<int> option;      // 0, 1 or 2 from line 8 as read (untrimmed); none for other values
  bool todaysKinds = false;       // line 7 chooses today's kinds of video and image
  std::array<std::u16string, 3> reservations;  // trimmed
};


struct EditorLoad {
  EditorData data;
  bool firstRun = false;                 // the settings file was written with its defaults
  // At a first run: the proposed download folder is not one the settings file can hold (or could
  // not be made), so line 1 was written empty; the text tells the user why.
  std::optional<std::u16string> defaultFolderProblem;
  std::optional<Failure> seedingFailure;  // sinki could not be started
};

// A start: writes three empty reservation lines when that file is missing or empty; writes the
// default settings and starts sinki when the settings file is missing or empty; then reads both
// files. Throws Failure when a file cannot be read (fewer lines than it must hold) or written.
// The files are in `folders.data`, sinki in `folders.programs`; a first run proposes
// `folders.firstDownloads` as the download folder, and makes it when it is not there.
EditorLoad loadEditor(const ProgramFolders& folders, Platform& platform);

// Why a path box cannot be saved as the download folder, or nothing when it can. The crawler saves
// files only into a folder named in full, and the settings file holds cp932: an empty or relative
// path, one with a character cp932 has no form for (it would be saved as "?", another folder), or
// a folder that is not there (the crawler would fetch files it cannot keep) is refused.
std::optional<std::u16string> downloadFolderProblem(std::u16string_view pathBox);

// The size box brought into range: a value above 150 becomes "150", then a value below 10 "10";
// a value from 10 to 150 stays as typed.
std::u16string correctedSizeText(const std::u16string& text);

// A save: reads the settings (throws before anything is written when they cannot be read), writes
// the reservation boxes trimmed, then the settings with the path box, the (corrected) size box,
// the selected option and the box of today's kinds.
void saveEditor(const std::string& folder, std::u16string_view pathBox, std::u16string_view sizeBox,
                std::optional<int> selectedOption, bool todaysKinds,
                const std::array<std::u16string, 3>& reservationBoxes);


}  // namespace harvalo
