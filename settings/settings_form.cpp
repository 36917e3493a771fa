// The settings window's flow (see settings_form.h).
#include "settings_form.h"

#include "cp932.h"
#include "failure.h"
#include "failure_report.h"
#include "file.h"
#include "services.h"
#include "settings_editor.h"
#include "settings_layout.h"
#include "text.h"

namespace harvalo {

std::string nearestExistingFolder(std::u16string_view path, const std::string& fallback) {
  std::string candidate = nativeFolderPath(toUtf8(trimmedView(path)));
  if (!isAbsolutePath(candidate)) return fallback;
  while (!folderExists(candidate)) {
    const std::string parent = parentFolder(candidate);
    if (parent == candidate) return fallback;
    candidate = parent;
  }
  return candidate;
}

bool namesExistingFolder(std::u16string_view pathBox) {
  const std::string path = toUtf8(trimmedView(pathBox));
  return isAbsolutePath(path) && folderExists(path);
}

bool SettingsForm::load() {
  EditorLoad loaded;
  try {
    loaded = loadEditor(folders_, platform_);
  } catch (const Failure& failure) {
    platform_.messageBox(failureReport(failure), kSettingsTitle);
    failed_ = true;
    view_.closeWindow();
    return false;
  }
  if (loaded.defaultFolderProblem) platform_.messageBox(*loaded.defaultFolderProblem, kSettingsTitle);
  if (loaded.seedingFailure) {
    platform_.messageBox(u"初起動プログラム sinki を起動できませんでした。\n" + failureReport(*loaded.seedingFailure),
                         kSettingsTitle);
  }
  const EditorData& shown = loaded.data;
  view_.setReservationBoxes(shown.reservations);
  view_.setSizeBox(shown.sizeText);
  // The lists show line 1's folder, or its nearest parent that is there, or the data folder;
  // the path box the folder list's folder, or line 1 as read when that folder is not there.
  view_.showFolder(nearestExistingFolder(shown.downloadFolder, folders_.data));
  view_.setPathBox(namesExistingFolder(shown.downloadFolder) ? view_.folderListPath() : shown.downloadFolder);
  view_.selectOption(shown.option);
  view_.tickTodaysKinds(shown.todaysKinds);
  view_.focusPathBox();
  return true;
}

void SettingsForm::saveAndClose() {
  // A folder the crawler could not save into is refused: the window stays, nothing is written.
  if (std::optional<std::u16string> problem = downloadFolderProblem(view_.pathBox())) {
    platform_.messageBox(*problem + u"\n設定は保存していません。", kSettingsTitle);
    view_.focusPathBox();
    return;
  }
  view_.setSizeBox(correctedSizeText(view_.sizeBox()));
  try {
    saveEditor(folders_.data, view_.pathBox(), view_.sizeBox(), view_.selectedOption(), view_.todaysKindsTicked(),
               view_.reservationBoxes());
  } catch (const Failure& failure) {
    platform_.messageBox(failureReport(failure), kSettingsTitle);
    failed_ = true;
  }
  view_.closeWindow();
}

}  // namespace harvalo
