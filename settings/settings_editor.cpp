// The settings editor's work on the data files (see settings_editor.h).
#include "settings_editor.h"

#include "cp932.h"
#include "failure_report.h"
#include "file.h"
#include "formats.h"
#include "leading_number.h"
#include "reservation_file.h"
#include "services.h"
#include "settings_file.h"
#include "text.h"
#include "text_file.h"

namespace harvalo {

// Carries the editor's values between the window and the two data files. A start fills in
// whichever file is missing or empty before it reads both, since the reads throw on files with too
// few lines; troubles with the proposed folder or with sinki travel in the result instead of
// ending the load. The folder check runs here on the first run's default, while a save does not
// repeat it: the window's flow has to call it first.
EditorLoad loadEditor(const ProgramFolders& folders, Platform& platform) {
  const std::string& folder = folders.data;
  EditorLoad load;
  if (isMissingOrEmpty(joinPath(folder, kReservationFileName))) writeReservations(folder, ReservationList{});
  if (isMissingOrEmpty(joinPath(folder, kSettingsFileName))) {
    const std::string& downloads = folders.firstDownloads;
    std::optional<Failure> notMade;
    // A folder that cannot be made does not end the first run. The failure is kept, and is told
    // only if the check below refuses the folder as well.
    try {
      makeFolders(downloads);
    } catch (const Failure& failure) {
      notMade = failure;
    }
    CrawlerSettings defaults = defaultSettings(downloads, platform.todayText());
    if (std::optional<std::u16string> problem = downloadFolderProblem(defaults.downloadFolder)) {
      defaults.downloadFolder.clear();
      if (notMade) {
        problem = u"ダウンロードフォルダー「" + fromUtf8(downloads) + u"」を作れませんでした。\n" + failureReport(*notMade);
      }
      load.defaultFolderProblem = *problem + u"\nダウンロードフォルダーを選んでから保存してください。";
    }
    writeSettings(folder, defaults);
    load.firstRun = true;
    try {
      platform.startProgram(folders.programs, kSeedingProgram);
    } catch (const Failure& failure) {
      load.seedingFailure = failure;
    }
  }
  CrawlerSettings settings = readSettings(folder);
  ReservationList reservations = readReservations(folder);
  load.data.downloadFolder = settings.downloadFolder;
  load.data.sizeText = settings.sizeFloorKb;
  int option = mediaOptionOf(settings.mediaLine);
  if (option >= 0 && option <= 2) load.data.option = option;
  load.data.todaysKinds = todaysKindsOf(settings.reserved);
  for (size_t i = 0; i < 3; ++i) load.data.reservations[i] = trimmed(reservations.lines[i]);
  return load;
}

std::optional<std::u16string> downloadFolderProblem(std::u16string_view pathBox) {
  const std::u16string path = trimmed(pathBox);
  if (path.empty()) return u"ダウンロードフォルダーが空です。";
  // An index equal to the path's length means that no character is lost.
  const size_t lost = firstCharacterCp932Loses(path);
  if (lost < path.size()) {
    return u"ダウンロードフォルダー「" + path + u"」には、設定ファイルに書けない文字「" + path.substr(lost, 1) +
           u"」があります。別のフォルダーを選んでください。";
  }
  if (!isAbsolutePath(toUtf8(path))) {
    return u"ダウンロードフォルダー「" + path + u"」は、ドライブやルートから始まる完全なパスではありません。";
  }
  // The crawler would fetch files it could not keep: a folder that is not there is refused too.
  if (!folderExists(toUtf8(path))) {
    return u"ダウンロードフォルダー「" + path + u"」がありません。フォルダー一覧で、今あるフォルダーを選んでください。";
  }
  return std::nullopt;
}

std::u16string correctedSizeText(const std::u16string& text) {
  std::u16string corrected = text;
  // "200" becomes "150", and "5" passes this line and becomes "10" on the next.
  if (LeadingNumber(corrected) > 150) corrected = u"150";
  if (LeadingNumber(corrected) < 10) corrected = u"10";
  return corrected;
}

void saveEditor(const std::string& folder, std::u16string_view pathBox, std::u16string_view sizeBox,
                std::optional<int> selectedOption, bool todaysKinds,
                const std::array<std::u16string, 3>& reservationBoxes) {
  CrawlerSettings current = readSettings(folder);
  ReservationList reservations;
  for (size_t i = 0; i < 3; ++i) reservations.lines[i] = trimmed(reservationBoxes[i]);
  writeReservations(folder, reservations);
  // When this write throws, the reservations are already on disk.
  writeSettings(folder, settingsForSave(current, pathBox, sizeBox, selectedOption, todaysKinds));
}

}  // namespace harvalo
