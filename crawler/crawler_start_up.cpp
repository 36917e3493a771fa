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

std::optional<int> Crawler::claimStore() {
  // One crawler per store: a second one started beside a running one says so and ends, touching
  // no file and showing no window of its own. A lock file that cannot be used at all, whatever the
  // failure, ends it the same way, with what to do: without the lock the store is not the
  // crawler's to write.
  bool locked = false;
  try {
    locked = tryLockStore(storeLock_, folder_, kCrawlerProgram);
  } catch (const Failure& failure) {
    platform_.messageBox(storeLockProblem(failure), kCrawlerTitle);
    return 1;
  }
  if (!locked) {
    // Not a failure: the store is another program's for now, and the message says what comes.
    platform_.informationBox(storeHeldMessage(storeHolder(folder_)), kCrawlerTitle);
    return 1;
  }
  return std::nullopt;
}

std::optional<int> Crawler::startUp() {
  // The window is on screen now.
  view_.setAddressText(kIdleAddress);
  view_.setCounterText(u"0");

  // From here on every failure goes through the failure policy; one that ends the run has been
  // reported, and start-up ends with status 1.
  constexpr int kReported = 1;

  // First run: no settings yet. The settings editor writes them (and starts the seeding program).
  bool firstRun = false;
  if (policy_.attempt([&] { firstRun = isMissingOrEmpty(joinPath(folder_, kSettingsFileName)); }) == Attempt::kRunEnds) {
    return kReported;
  }
  if (firstRun) {
    // The user is told what comes, then meets the settings editor.
    platform_.informationBox(kFirstStart, kCrawlerTitle);
    if (policy_.attempt([&] { platform_.startProgram(programs_, kSettingsProgram); }) == Attempt::kRunEnds) {
      return kReported;
    }
    view_.closeWindow();
    closeAllFiles();
    return 0;
  }

  // Store scan: cut a record that a failed append or a crash left in part, mend an insertion that a
  // crash cut in two, count, and find the queue cursor.
  if (policy_.attempt([&] { run_.store.openStore(folder_); }) == Attempt::kRunEnds) return kReported;
  if (policy_.attempt([&] {
        run_.store.cutPartialRecord();
        run_.store.repairLastInsertion();
      }) == Attempt::kRunEnds) {
    return kReported;
  }
  const int32_t records = run_.store.recordCount();
  run_.queueCursor = RecordNumber();
  if (records != 0 &&
      policy_.attempt([&] { run_.queueCursor = RecordNumber(run_.store.findQueueCursor()); }) == Attempt::kRunEnds) {
    return kReported;
  }
  run_.store.closeStore();

  // A store grown past the threshold goes to the organizer first, which starts the crawler again.
  if (records > kOrganizerThreshold) {
    closeAllFiles();
    storeLock_.unlock();  // the organizer takes it over
    if (policy_.attempt([&] { platform_.startProgram(programs_, kOrganizerProgram); }) == Attempt::kRunEnds) {
      return kReported;
    }
    return beginTheEnd(TheEnd::kClosesAtOnce).ends()->status;
  }

  run_.stopRequest = StopRequest::kNone;

  CrawlerSettings settings;
  const Attempt read = policy_.attempt([&] { settings = readSettings(folder_); });
  if (read == Attempt::kRunEnds) return kReported;
  if (read == Attempt::kDone) {
    run_.downloadFolder = settings.downloadFolder;
    run_.sizeFloor = sizeFloorBytes(settings);
    run_.mediaOption = static_cast<MediaOption>(mediaOptionOf(trimmed(settings.mediaLine)));
    run_.todaysKinds = todaysKindsOf(settings.reserved);
  }
  // Today's web is crawled with manners: robots.txt, slow-down answers and crawl delays kept.
  if (run_.todaysKinds) {
    // Today's web: a server's manners kept, compressed answers asked for as a browser asks, page
    // addresses asked for in their ASCII form.
    transfers_.keepManners(std::make_unique<ServerManners>(kAgent, platform_));
    transfers_.askAs(HttpAsk().withCompressed());
    prefetch_.askAsTodaysWeb();
    stylesheets_.setMediaOption(run_.mediaOption);
  }

  // Files are saved only into a folder named in full that is there and takes files. Otherwise the
  // run ends before a record is taken: a crawl of pages alone would use up their records and
  // never collect their files.
  const FileDownloads::Folder folder = downloads_.prepareFolder();
  if (folder != FileDownloads::Folder::kReady) {
    platform_.messageBox(FileDownloads::refusal(folder, run_.downloadFolder), kCrawlerTitle);
    closeAllFiles();
    view_.closeWindow();
    return kReported;
  }
  downloads_.allow();

  if (policy_.attempt([&] { run_.store.openStore(folder_); }) == Attempt::kRunEnds) return kReported;

  // At most one reservation per start; a missing file counts as three empty lines.
  ReservationList reservations;
  if (policy_.attempt([&] { reservations = readReservations(folder_); }) == Attempt::kRunEnds) return kReported;
  ReservationTake take = takeReservation(reservations);
  if (!take.taken.empty()) view_.setAddressText(take.taken);
  run_.reservation = take.taken;
  if (policy_.attempt([&] { writeReservations(folder_, take.rest); }) == Attempt::kRunEnds) return kReported;
  return std::nullopt;
}

}  // namespace harvalo
