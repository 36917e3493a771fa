// The crawl loop and the ends of a run (see crawler.h). The loop decides one page after another;
// the effects of its decisions reach the files where it says so: while it waits for room to decide
// another page, after it has decided a page's take and its page file, while it waits for a page,
// before it reads the page file back, after a page's links are routed, when the queue looks empty
// and at the stop. With one transfer at a time every effect has reached the files before the next
// step; with several, those that are ready (a download waits for its transfer's end).
#include "crawler.h"

#include "cp932.h"
#include "crawler_texts.h"
#include "crawler_view.h"
#include "data_folder.h"
#include "file.h"
#include "formats.h"
#include "link_extraction.h"
#include "todays_links.h"

namespace harvalo {

Crawler::Crawler(ProgramFolders folders, CrawlerView& view, Platform& platform, HttpClient& http, CrawlLimits limits)
    : folder_(std::move(folders.data)),
      programs_(std::move(folders.programs)),
      view_(view),
      platform_(platform),
      limits_(limits),
      policy_(platform, [this] { closeAllFiles(); }),
      transfers_(http, {limits.transfers, limits.transfersPerServer}),
      events_(platform, transfers_),
      downloads_(run_, limits.maxDownloadBytes, transfers_, events_, policy_, view, platform),
      prefetch_(transfers_, {limits.pagesOnTheirWay, limits.recordsAhead, limits.aheadBytes, limits.maxPageBytes},
                [this] { return effects_.bodiesHeld(); }),
      effects_(folder_, run_, view, policy_, events_, downloads_, recentMedia_) {}

Crawler::~Crawler() { transfers_.cancelAll(); }

int Crawler::run() {
  try {
    claimStore();
    view_.showWindow();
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
  // Nothing waits for a server's time once the user has asked to stop.
  transfers_.giveUpWaits();
}

void Crawler::closeAllFiles() {
  run_.store.closeStore();
  // Transfers in flight end first (unless the process ends from inside their step: then it ends at
  // once anyway, and their callbacks find nothing to write to), then the part files of unfinished
  // downloads go.
  if (!events_.stepping()) transfers_.cancelAll();
  downloads_.abandonAll();
  effects_.clear();
  prefetch_.clear();
}

void Crawler::exitSequence(bool showTheEnd) {
  run_.stopRequest.clear();
  closeAllFiles();
  if (showTheEnd) {
    // The last word of the run stays on screen, the window answering, before the window closes:
    // a finished run does not look like a crash. The close box still ends it at once.
    view_.repaintAddress();
    const double start = platform_.secondsNow();
    while (platform_.secondsSince(start) < kEndShownSeconds) platform_.idle(20);
  }
  view_.closeWindow();
  throw RunEnded{};
}

void Crawler::crawlLoop() {
  effects_.resetPlan();
  Replan resume;
  for (;;) {
    std::optional<Replan> replan =
        run_.stopRequest == kStopRequested ? stopAfterPageInHand() : crawlPage(resume);
    if (replan) {
      // The files parted from what was decided ahead: back to that page.
      effects_.rollBack(*replan);
      cancelPageInHand();
      resume = std::move(*replan);
      continue;
    }
    resume = Replan{};
    view_.repaintAddress();
    // The window answers between two pages even when a page gives nothing to do (an emptied
    // address box fetches nothing and finds no links): without this the stop button and the
    // close box could never be reached again.
    events_.yieldEvents();
  }
}

std::optional<Replan> Crawler::crawlPage(const Replan& resume) {
  int32_t record = 0;  // the queue's record this page comes from
  switch (resume.resume) {
    case Replan::Resume::kNewPage: {
      if (pipelined()) {
        // Room to decide one more page: at most `pagesAhead` pages and `aheadBytes` of bodies
        // wait for the files. (The pages fetched ahead are not counted here: they keep within
        // what the decided bodies leave of the bound, and deciding the next page is what lets
        // a page held at the bound go on.)
        std::optional<Replan> replan = waitApplying([this] {
          return run_.stopRequest == kStopRequested ||
                 (effects_.pagesPending() < limits_.pagesAhead && effects_.bodiesHeld() < limits_.aheadBytes);
        });
        if (replan || run_.stopRequest == kStopRequested) return replan;
        fetchAhead();
      }
      std::optional<Replan> replan = decideNewPage(record);
      if (replan || record < 0) return replan;
      // The take reaches the store before the page is fetched, unless effects of pages before it
      // still wait for their downloads (several transfers).
      if ((replan = pipelined() ? effects_.applyReady() : effects_.applyAll())) return replan;
      if ((replan = fetchPage(record))) return replan;
      break;
    }
    case Replan::Resume::kTakenPage:
      // The take reached the store otherwise than decided: the page is the one it gave.
      record = resume.record;
      startPage(record, effects_.lastStartedUrl(), true);
      if (std::optional<Replan> replan = fetchPage(record)) return replan;
      break;
    case Replan::Resume::kLinksFromFile:
      // The page file could not be written: the links come from what it holds.
      startPage(0, resume.address, true);
      break;
  }
  return workThroughPage();
}

std::optional<Replan> Crawler::decideNewPage(int32_t& record) {
  // `record` ends as the page's record (0: the box's address), or -1 when there is no page now.
  record = -1;
  // This page's turn takes the box: what the user typed into it is this page's address, once the
  // typing has paused (a half-typed address is no address).
  if (view_.addressEdited()) waitForTypingToPause();
  const std::u16string box = view_.addressText();
  view_.addressTaken();
  if (box != kIdleAddress) {
    record = 0;
    startPage(0, box, false);
    return std::nullopt;
  }
  if (effects_.plan().cursor == 0) {
    // The queue looks empty: it is when every decision has reached the files.
    if (std::optional<Replan> replan = effects_.applyAll()) return replan;
    effects_.resetPlan();
    if (run_.queueCursor == 0 && view_.addressText() == kIdleAddress) {
      view_.setAddressText(kQueueExhausted);
      view_.repaintAddress();
      // A run that reached no page tells the user what can be done about it.
      if (!run_.pageAnswered) {
        platform_.messageBox(run_.pagesAsked == 0 ? nothingLeftToSurvey(startingAfresh()) : noSiteReached(startingAfresh()),
                             kCrawlerTitle);
      }
      exitSequence(true);
    }
    return std::nullopt;
  }
  const int32_t next = effects_.plan().cursor;
  std::u16string address;
  if (effects_.plannedAddress(next, address)) {
    record = next;
    effects_.passRecord(record);
    startPage(record, address, false);
    return std::nullopt;
  }
  // The record cannot be read now: it is taken when the files are up to date, and a failure is
  // met where a crawl of one transfer at a time meets it.
  if (std::optional<Replan> replan = effects_.applyAll()) return replan;
  if (run_.queueCursor == 0) return std::nullopt;
  record = run_.queueCursor;
  policy_.attempt([&] { run_.currentUrl = run_.store.takeNextUrl(run_.queueCursor); });
  effects_.setLastStartedUrl(run_.currentUrl);
  startPage(record, run_.currentUrl, true);
  effects_.resetPlan();
  return std::nullopt;
}

void Crawler::waitForTypingToPause() {
  std::u16string seen = view_.addressText();
  const double turn = platform_.secondsNow();
  double since = turn;
  while (run_.stopRequest != kStopRequested && platform_.secondsSince(since) < kTypingPauseSeconds &&
         platform_.secondsSince(turn) < kLongestTypingWaitSeconds) {
    events_.step(10);
    platform_.yieldEvents();
    const std::u16string now = view_.addressText();
    if (now != seen) {
      seen = now;
      since = platform_.secondsNow();
    }
  }
}

void Crawler::startPage(int32_t record, const std::u16string& address, bool taken) {
  effects_.beginPage(address);
  run_.currentUrl = address;
  if (!taken) effects_.decide(CrawlEffects::TakeRecord{record, address});
}

std::optional<Replan> Crawler::workThroughPage() {
  // The links come from the page file: an iteration that fetched nothing works the previous page
  // again. When the file holds what this run wrote last (or will, once the page's turn comes), the
  // page in memory gives the same lines (the CR LF at the end only ends the last line) and the
  // file is not read back.
  std::string fileBytes;
  std::string_view page = run_.pageText;
  if (!run_.pageFileHoldsPage) {
    if (std::optional<Replan> replan = effects_.applyAll()) return replan;  // the file as the decisions before leave it
    policy_.attempt([&] { fileBytes = readWholeFile(joinPath(folder_, kPageFileName)); });
    page = fileBytes;
  }
  fetchAhead();
  if (run_.todaysKinds) {
    extractTodaysLinks(page, run_.currentUrl, run_.mediaOption, links_, events_);
  } else {
    extractLinks(page, run_.currentUrl, links_, events_);
  }
  // Routing decides: a download starts and waits for its turn, a page link waits for its insertion.
  LinkRoutes routes;
  routes.download = [this](const std::u16string& link) {
    if (std::shared_ptr<Download> download = downloads_.start(link)) {
      effects_.decide(CrawlEffects::FinishDownload{std::move(download)});
    }
  };
  routes.storePage = [this](const std::u16string& link) { effects_.decide(CrawlEffects::InsertLink{link}); };
  routeLinks(links_, MediaChoice{run_.mediaOption, run_.todaysKinds}, recentMedia_, routes, events_);
  fetchAhead();
  // One transfer at a time: the page is done when its downloads are, and the insertions that
  // waited for them. Several: the next page is decided while they finish.
  return pipelined() ? effects_.applyReady() : effects_.applyAll();
}

std::optional<Replan> Crawler::waitApplying(const std::function<bool()>& ready) {
  for (;;) {
    if (pipelined()) {
      if (std::optional<Replan> replan = effects_.applyReady()) return replan;
    }
    if (ready()) return std::nullopt;
    fetchAhead();  // the places that pages ahead left free as they arrived
    events_.step(10);
    platform_.yieldEvents();
  }
}

std::optional<Replan> Crawler::stopAfterPageInHand() {
  // The page in hand is the first one whose turn has reached the files; pages decided after it are
  // given up, and their records stay queued.
  effects_.keepOnlyThePageInHand();
  if (std::optional<Replan> replan = effects_.applyAll()) return replan;
  view_.setAddressText(kStopRequested);
  exitSequence(true);
}

}  // namespace harvalo
