// The settings and reservation files read from arbitrary bytes, and what the crawler and the
// settings window make of them: no crash; a short file is a reported failure.
#include <cstdint>
#include <string>

#include "failure.h"
#include "fuzz_folder.h"
#include "reservation_file.h"
#include "settings_editor.h"
#include "settings_file.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  const std::string folder = fuzz::fuzzFolder();
  // The first half is the settings file, the second the reservation file.
  fuzz::writeFile(folder + "/mirusu.ini", data, size / 2);
  fuzz::writeFile(folder + "/yoyaku.txt", data + size / 2, size - size / 2);
  try {
    CrawlerSettings settings = readSettings(folder);
    sizeFloorBytes(settings);
    mediaOptionOf(trimmed(settings.mediaLine));
    downloadFolderProblem(settings.downloadFolder);
    todaysKindsOf(settings.reserved);
    const bool todaysKinds = size % 8 >= 4;
    CrawlerSettings saved = settingsForSave(settings, settings.downloadFolder, correctedSizeText(settings.sizeFloorKb),
                                            size % 4 == 3 ? std::nullopt : std::optional<int>(static_cast<int>(size % 4)),
                                            todaysKinds);
    if (todaysKindsOf(saved.reserved) != todaysKinds || (!todaysKinds && !saved.reserved.empty())) __builtin_trap();
  } catch (const Failure& failure) {
    if (failure.code() != kInputPastEnd && failure.code() != kFileNotFound) __builtin_trap();
  }
  try {
    ReservationList list = readReservations(folder);
    ReservationTake take = takeReservation(list);
    if (!take.rest.lines[2].empty() && !take.taken.empty()) __builtin_trap();
  } catch (const Failure& failure) {
    if (failure.code() != kInputPastEnd) __builtin_trap();
  }
  return 0;
}
