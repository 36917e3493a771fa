// The crawler's start-up (see crawler.h): a first run handed to the settings editor, one crawler
// per store, the store scan, a grown store handed to the organizer, the settings, and the
// reservation taken into the address box.
#include "crawler.h"

#include "cp932.h"
#include "crawler_texts.h"
#include "crawler_view.h"
#include "file.h"
#include "formats.h"
#include "reservation_file.h"
#include "settings_file.h"
#include "store_lock.h"
#include "text.h"
#include "text_file.h"

namespace harvalo {

void Crawler::startUp() {
  // The window is on screen already.
  view_.setAddressText(kIdleAddress);
  view_.setCounterText(u"0");

  // From here on every failure goes through the failure policy.

  // First run: no settings yet. The settings editor writes them (and starts the seeding program).
  bool firstRun = false;
  policy_.attempt([&] { firstRun = isMissingOrEmpty(joinPath(folder_, kSettingsFileName)); });
  if (firstRun) {
    policy_.attempt([&] { platform_.startProgram(folder_, kSettingsProgram); });
    view_.closeWindow();
    closeAllFiles();
    throw RunEnded{};
  }

  // One crawler per store: a second one started beside a running one says so and ends, touching
  // no file. (A lock file that cannot be opened is a failure like any other.)
  bool locked = false;
  if (policy_.attempt([&] { locked = tryLockStore(storeLock_, folder_); }) && !locked) {
    platform_.messageBox(kAlreadyRunning, kCrawlerTitle);
    throw RunEnded{true};  // the window goes with the process
  }

  // Store scan: mend an insertion that a crash cut in two, count, and find the queue cursor.
  int32_t records = 0;
  policy_.attempt([&] { run_.store.openStore(folder_); });
  policy_.attempt([&] { run_.store.repairLastInsertion(); });
  records = run_.store.recordCount();
  run_.queueCursor = 0;
  if (records != 0) policy_.attempt([&] { run_.queueCursor = run_.store.findQueueCursor(); });
  run_.store.closeStore();

  // A store grown past the threshold goes to the organizer first, which starts the crawler again.
  if (records > kOrganizerThreshold) {
    closeAllFiles();
    storeLock_.unlock();  // the organizer takes it over
    policy_.attempt([&] { platform_.startProgram(folder_, kOrganizerProgram); });
    exitSequence();
  }

  run_.stopRequest.clear();

  CrawlerSettings settings;
  if (policy_.attempt([&] { settings = readSettings(folder_); })) {
    run_.downloadFolder = settings.downloadFolder;
    run_.sizeFloor = sizeFloorBytes(settings);
    run_.mediaOption = static_cast<int16_t>(mediaOptionOf(trimmed(settings.mediaLine)));
    run_.todaysKinds = todaysKindsOf(settings.reserved);
  }

  // Files are saved only into a folder named in full: an empty or relative folder would put them
  // wherever the crawler happens to run (the root of the file system, say). The crawl goes on
  // without downloads, and the user is told once.
  if (!isAbsolutePath(toUtf8(run_.downloadFolder))) {
    platform_.messageBox(downloadFolderRefusal(run_.downloadFolder), kCrawlerTitle);
  } else {
    downloads_.allow();
    downloads_.removeLeftOverParts();
  }

  policy_.attempt([&] { run_.store.openStore(folder_); });

  // At most one reservation per start; a missing file counts as three empty lines.
  ReservationList reservations;
  policy_.attempt([&] { reservations = readReservations(folder_); });
  ReservationTake take = takeReservation(reservations);
  if (!take.taken.empty()) view_.setAddressText(take.taken);
  policy_.attempt([&] { writeReservations(folder_, take.rest); });
}

std::u16string Crawler::downloadFolderRefusal(const std::u16string& folder) {
  std::u16string text = trimmed(folder).empty()
                            ? std::u16string(u"ダウンロードフォルダーが設定されていません。")
                            : u"ダウンロードフォルダー「" + folder + u"」は、ドライブやルートから始まる完全なパスではありません。";
  return text + u"\nファイルはダウンロードせずに、ページの調査だけを続けます。\n"
                u"Harvalo を終了してから、環境設定でダウンロードフォルダーを選んでください。";
}

}  // namespace harvalo
