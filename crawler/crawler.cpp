// The crawler's start-up, crawl loop and ends of a run (see crawler.h).
#include "crawler.h"

#include "cp932.h"
#include "crawler_view.h"
#include "file.h"
#include "failure.h"
#include "formats.h"
#include "link_extraction.h"
#include "reservation_file.h"
#include "services.h"
#include "settings_file.h"
#include "store_lock.h"
#include "text.h"
#include "text_file.h"

namespace harvalo {

namespace {
constexpr const char16_t* kIdleAddress = u"http://";
constexpr const char16_t* kQueueExhausted = u"調査完了です！！";
constexpr const char16_t* kStopRequested = u"end";
constexpr const char16_t* kCrawlerTitle = u"Harvalo";
constexpr const char16_t* kAlreadyRunning =
    u"Harvalo は既に動いています。\n同じフォルダーの Harvalo は一度に一つしか動かせません。";
}  // namespace

Crawler::Crawler(std::string programFolder, CrawlerView& view, Platform& platform, HttpClient& http,
                 CrawlLimits limits)
    : folder_(std::move(programFolder)),
      view_(view),
      platform_(platform),
      http_(http),
      limits_(limits),
      policy_(platform, [this] { closeAllFiles(); }),
      pump_(*this),
      transfers_(http, {limits.transfers, limits.transfersPerServer}) {}


Crawler::~Crawler() { transfers_.cancelAll(); }

int Crawler::run() {
  try {
    startUp();
    crawlLoop();
  } catch (const RunEnded& ended) {
    return ended.afterFailure ? 1 : 0;
  }
  return 0;
}

void Crawler::stopClicked() {
  view_.disableStopButton();
  run_.stopRequest = kStopRequested;
}

void Crawler::closeAllFiles() {
  run_.store.closeStore();
  // Transfers in flight end (unless the process ends from inside their step: then it ends at once
  // anyway), and the part files of unfinished downloads go.
  if (!stepping_) transfers_.cancelAll();
  for (const std::shared_ptr<Download>& d : openDownloads_) discardPartial(*d);
  openDownloads_.clear();
  effects_.clear();
  ahead_.clear();
  aheadHeld_ = 0;
}

void Crawler::exitSequence(bool showTheEnd) {
  run_.stopRequest.clear();
  closeAllFiles();
  if (showTheEnd) {
    // The last word of the run stays on screen, the window answering, before the window closes:
    // a finished run does not look like a crash. The close box still ends it at once.
    view_.repaintAddress();
    const double start = platform_.secondsNow();
    for (;;) {
      double shown = platform_.secondsNow() - start;
      if (shown < 0) shown += 86400.0;  // past midnight
      if (shown >= kEndShownSeconds) break;
      platform_.idle(20);
    }
  }
  view_.closeWindow();
  throw RunEnded{};
}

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
  downloadsAllowed_ = isAbsolutePath(toUtf8(run_.downloadFolder));
  if (!downloadsAllowed_) {
    platform_.messageBox(downloadFolderRefusal(run_.downloadFolder), kCrawlerTitle);
  } else {
    removeLeftOverParts();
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

void Crawler::removeLeftOverParts() {
  // A download that a killed run left unfinished is not a file the user keeps. Tidying up is no
  // reason to end a run: a part that cannot be removed stays, and downloads take other names.
  const std::string folder = toUtf8(run_.downloadFolder);
  for (const std::string& name : folderEntries(folder)) {
    if (!isPartialDownloadName(name)) continue;
    try {
      removeFile(joinPath(folder, name));
    } catch (const Failure&) {
    }
  }
}

void Crawler::crawlLoop() {
  resetPlan();
  Replan resume;
  for (;;) {
    try {
      if (run_.stopRequest == kStopRequested) stopAfterPageInHand();
      crawlPage(resume);
      resume = Replan{};
      view_.repaintAddress();
      // The window answers between two pages even when a page gives nothing to do (an emptied
      // address box fetches nothing and finds no links): without this the stop button and the
      // close box could never be reached again.
      yield();
    } catch (Replan& replan) {
      rollBack(replan);
      resume = std::move(replan);
    }
  }
}

void Crawler::beginPage(const std::u16string& address) {
  pages_.push_back({++plannerPage_, recentMedia_, address});
}

void Crawler::crawlPage(const Replan& resume) {
  int32_t record = 0;  // the queue's record this page comes from
  switch (resume.resume) {
    case Resume::kNewPage: {
      if (pipelined()) {
        // Room to decide one more page: at most `pagesAhead` pages and `aheadBytes` of bodies wait
        // for the files.
        waitUntil([this] {
          applyEffects(false);
          return run_.stopRequest == kStopRequested ||
                 (pagesPending() < limits_.pagesAhead && bytesHeld() < limits_.aheadBytes);
        });
        if (run_.stopRequest == kStopRequested) return;
        fetchAhead();
      }
      const std::u16string box = view_.addressText();
      if (box != kIdleAddress) {
        beginPage(box);
        run_.currentUrl = box;
        Effect start(EffectKind::kStart, plannerPage_);
        start.text = box;
        decide(std::move(start));
      } else if (plan_.cursor == 0) {
        // The queue looks empty: it is when every decision has reached the files.
        applyEffects(true);
        resetPlan();
        if (run_.queueCursor == 0 && view_.addressText() == kIdleAddress) {
          view_.setAddressText(kQueueExhausted);
          exitSequence(true);
        }
        return;
      } else {
        record = plan_.cursor;
        std::u16string address;
        if (plannedAddress(record, address)) {
          beginPage(address);
          run_.currentUrl = address;
          plan_.cursor = record + 1 > plan_.count ? 0 : record + 1;
          Effect start(EffectKind::kStart, plannerPage_);
          start.record = record;
          start.text = address;
          decide(std::move(start));
        } else {
          // The record cannot be read now: it is taken when the files are up to date, and a
          // failure is met where a crawl of one transfer at a time meets it.
          applyEffects(true);
          record = run_.queueCursor;
          if (record == 0) return;
          beginPage(run_.currentUrl);
          policy_.attempt([&] { run_.currentUrl = run_.store.takeNextUrl(run_.queueCursor); });
          lastStartedUrl_ = run_.currentUrl;
          pages_.back().address = run_.currentUrl;
          resetPlan();
        }
      }
      fetchPage(record);
      break;
    }
    case Resume::kTakenPage:
      // The take reached the store otherwise than decided: the page is the one it gave.
      run_.currentUrl = lastStartedUrl_;
      beginPage(run_.currentUrl);
      record = resume.record;
      fetchPage(record);
      break;
    case Resume::kLinksFromFile:
      // The page file could not be written: the links come from what it holds.
      run_.currentUrl = resume.address;
      beginPage(run_.currentUrl);
      break;
  }
  workThroughPage();
}

void Crawler::stopAfterPageInHand() {
  // The page in hand is the first one whose turn has reached the files; pages decided after it
  // are given up, and their records stay queued.
  if (!effects_.empty()) {
    const Effect& front = effects_.front();
    discardFrom(front.kind == EffectKind::kStart ? front.page : front.page + 1);
    resetPlan();
    applyEffects(true);
  }
  endAfterStop();
}

void Crawler::endAfterStop() {
  view_.setAddressText(kStopRequested);
  exitSequence(true);
}

void Crawler::workThroughPage() {
  // The links come from the page file: an iteration that fetched nothing works the previous page
  // again. When the file holds what this run wrote last (or will, once the page's turn comes), the
  // page in memory gives the same lines (the CR LF at the end only ends the last line) and the
  // file is not read back.
  std::string fileBytes;
  std::string_view page = run_.pageText;
  if (!pageFileHoldsPage_) {
    applyEffects(true);  // the file as the decisions before leave it
    policy_.attempt([&] { fileBytes = readWholeFile(joinPath(folder_, kPageFileName)); });
    page = fileBytes;
  }
  fetchAhead();
  extractLinks(page, run_.currentUrl, links_, pump_);
  LinkRoutes routes;
  routes.download = [this](const std::u16string& link) { startDownload(link); };
  routes.storePage = [this](const std::u16string& link) { storePage(link); };
  routeLinks(links_, MediaChoice{run_.mediaOption, run_.todaysKinds}, recentMedia_, routes, pump_);
  fetchAhead();
  // One transfer at a time: the page is done when its downloads are, and the insertions that
  // waited for them. Several: the next page is decided while they finish.
  applyEffects(!pipelined());
}

}  // namespace harvalo
