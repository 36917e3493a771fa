// The crawl loop and the ends of a run (see crawler.h). The loop takes one step of the page in
// hand after another; a step that can do nothing more until something happens returns Wait, and the
// loop waits. The effects of the decisions reach the files where the steps say so: while the crawl
// waits for room to decide another page, after a page's take and its page file are decided, while
// it waits for a page's body, before it reads the page file back, after a page's links are routed,
// when the queue looks empty and at the stop. With one transfer at a time every effect has reached
// the files before the next step; with several, those that are ready (a download waits for its
// transfer's end).
#include "crawler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "cp932.h"
#include "crawler_texts.h"
#include "crawler_view.h"
#include "data_folder.h"
#include "file.h"
#include "formats.h"

namespace harvalo {

Crawler::Crawler(ProgramFolders folders, CrawlerView& view, Platform& platform, HttpClient& http, CrawlLimits limits)
    : folder_(std::move(folders.data)),
      programs_(std::move(folders.programs)),
      view_(view),
      platform_(platform),
      limits_(limits),
      policy_(platform, platform, [this] { closeAllFiles(); }),
      transfers_(http, {limits.transfers, limits.transfersPerServer}),
      events_(platform, transfers_),
      downloads_(run_, limits.maxDownloadBytes, limits.aheadBytes, transfers_, events_, policy_, view, platform),
      pages_(transfers_),
      prefetch_(
          transfers_, pages_, limits_, [this] { return pages_.bytesHeldAtTurns(); },
          [this] { events_.yieldEvents(); }),
      stylesheets_(transfers_, events_),
      effects_(folder_, run_, pages_, view, policy_, events_, downloads_, recentMedia_) {}

Crawler::~Crawler() { transfers_.cancelAll(); }

int Crawler::run() {
  if (std::optional<int> ended = claimStore()) return *ended;
  view_.showWindow();
  if (std::optional<int> ended = startUp()) return *ended;
  return crawlLoop();
}

void Crawler::stopClicked() {
  view_.disableStopButton();
  run_.stopRequest = StopRequest::kEnd;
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
}

int Crawler::crawlLoop() {
  effects_.resetPlan();
  for (;;) {
    try {
      Outcome outcome = advance();
      if (const Outcome::End* end = outcome.ends()) return end->status;
      if (std::exception_ptr failure = events_.failure()) {
        // Met by the transfers while the step yielded: reported as theirs, and the run is over.
        (void)policy_.reportAndEnd(failure);
        return 1;
      }
      if (const Outcome::EndsHere* ends = outcome.endsHere()) {
        // Met outside the effects (none is): the run ends all the same.
        (void)policy_.endWith(ends->message);
        return 1;
      }
      if (Replan* replan = outcome.replans()) {
        // The files parted from what was decided ahead: back to that page.
        effects_.rollBack(*replan);
        resume_ = std::move(*replan);
        (void)goTo(Turn{});
      } else if (const Outcome::Wait* wait = outcome.waits()) {
        if (run_.stopRequest == StopRequest::kEnd) sayWhyTheStopWaits();
        events_.wait(wait->timeoutMs);
      }
    } catch (const std::exception&) {
      // A failure met outside the operations the policy runs (no memory for the bytes a transfer
      // brought): it is reported like theirs, and the run is over.
      (void)policy_.reportAndEnd(std::current_exception());
      return 1;
    }
  }
}

Outcome Crawler::advance() {
  return std::visit([this](auto& step) { return on(step); }, step_);
}

Outcome Crawler::goTo(Step next) {
  step_ = std::move(next);
  return Outcome::goOn();
}

Outcome Crawler::on(Turn&) {
  if (run_.stopRequest == StopRequest::kEnd) return goTo(Stop{});
  const Replan resume = std::exchange(resume_, Replan{});
  if (const auto* taken = std::get_if<Replan::TakenPage>(&resume.resume)) {
    // The take reached the store otherwise than decided: the page is the one it gave.
    beginTakenPage(taken->record, effects_.lastStartedUrl());
    return goTo(Fetch{});
  }
  if (const auto* fromFile = std::get_if<Replan::LinksFromFile>(&resume.resume)) {
    // The page file could not be written: the links come from what it holds.
    beginTakenPage(RecordNumber(), fromFile->address);
    return goTo(Route{});
  }
  if (severalInFlight()) return goTo(RoomToDecide{});
  return goTo(Choose{});
}

Outcome Crawler::on(RoomToDecide&) {
  // Room to decide one more page: at most `pagesAhead` pages and `aheadBytes` of bodies wait for
  // the files. (The pages fetched ahead are not counted here: they keep within what the decided
  // bodies leave of the bound, and deciding the next page is what lets a page held at the bound go
  // on.)
  Outcome applied = effects_.applyReady();
  if (!applied.goesOn()) return applied;
  if (run_.stopRequest == StopRequest::kEnd) return endOfIteration();
  fetchAhead();  // the places that pages ahead left free as they arrived
  if (effects_.pagesPending() < limits_.pagesAhead && effects_.bodiesHeld() < limits_.aheadBytes) return goTo(Choose{});
  return Outcome::wait();
}

Outcome Crawler::on(Choose&) {
  // This page's turn takes the box: what the user typed into it is this page's address, once the
  // typing has paused (a half-typed address is no address).
  if (!view_.addressEdited()) return choose();
  Typing typing;
  typing.seen = view_.addressText();
  typing.turn = platform_.secondsNow();
  typing.since = typing.turn;
  return goTo(std::move(typing));
}

Outcome Crawler::on(Typing& typing) {
  // Until the box has not changed for kTypingPauseSeconds, at most kLongestTypingWaitSeconds from
  // the page's turn (or until the stop button is clicked).
  if (typing.waited) {
    const std::u16string now = view_.addressText();
    if (now != typing.seen) {
      typing.seen = now;
      typing.since = platform_.secondsNow();
    }
  }
  const double paused = platform_.secondsSince(typing.since), waited = platform_.secondsSince(typing.turn);
  if (run_.stopRequest == StopRequest::kEnd || paused >= kTypingPauseSeconds || waited >= kLongestTypingWaitSeconds) {
    return choose();  // the step changes: `typing` is not touched again
  }
  typing.waited = true;
  const double left = std::min(kTypingPauseSeconds - paused, kLongestTypingWaitSeconds - waited);
  return Outcome::wait(static_cast<int>(left * 1000) + 1);
}

Outcome Crawler::on(QueueLooksEmpty&) {
  // The queue looks empty: it is when every decision has reached the files.
  Outcome applied = effects_.applyAll();
  if (!applied.goesOn()) return applied;
  effects_.resetPlan();
  if (run_.queueCursor || !boxIsIdle()) return endOfIteration();
  view_.setAddressText(kQueueExhausted);
  view_.repaintAddress();
  // A run that reached no page tells the user what can be done about it: the run's end, not a
  // failure of the crawler's.
  if (!run_.pageAnswered) {
    platform_.informationBox(run_.pagesAsked == 0           ? nothingLeftToSurvey(startingAfresh())
                         : !run_.untrustedSite.empty() ? untrustedCertificate(run_.untrustedSite, startingAfresh())
                                                       : noSiteReached(startingAfresh()),
                         kCrawlerTitle);
  }
  return beginTheEnd(TheEnd::kShowsTheLastWord);
}

Outcome Crawler::on(TakeFromStore&) {
  // The record cannot be read now: it is taken when the files are up to date, and a failure is met
  // where a crawl of one transfer at a time meets it.
  Outcome applied = effects_.applyAll();
  if (!applied.goesOn()) return applied;
  if (!run_.queueCursor) return endOfIteration();
  const RecordNumber record = run_.queueCursor;
  std::u16string address = pages_.lastAddress();  // what a skipped take leaves
  if (policy_.attempt([&] {
        address = withStoreCursor(run_.queueCursor, [&](int32_t& cursor) { return run_.store.takeNextUrl(cursor); });
      }) == Attempt::kRunEnds) {
    return Outcome::end(1);
  }
  effects_.setLastStartedUrl(address);
  beginTakenPage(record, address);
  effects_.resetPlan();
  return goTo(Take{});
}

Outcome Crawler::on(Take&) {
  // The take reaches the store before the page is fetched, unless effects of pages before it still
  // wait for their downloads (several transfers).
  return applyThen(Fetch{});
}

Outcome Crawler::on(Write&) {
  // One transfer at a time: the page file is written before the links are read.
  return applyThen(Route{});
}

Outcome Crawler::on(Route&) {
  // The links come from the page file: a turn that fetched nothing works the previous page again.
  // When the file holds what this run wrote last (or will, once the page's turn comes), the page
  // in memory gives the same lines (the CR LF at the end only ends the last line) and the file is
  // not read back.
  if (!pages_.pageFile) return goTo(ReadBack{});
  const std::shared_ptr<const std::string> page = pages_.pageFile;
  return route(*page, pages_.pageFileType);
}

Outcome Crawler::on(ReadBack&) {
  Outcome applied = effects_.applyAll();  // the file as the decisions before leave it
  if (!applied.goesOn()) return applied;
  std::string fileBytes;
  if (policy_.attempt([&] { fileBytes = readWholeFile(joinPath(folder_, kPageFileName)); }) == Attempt::kRunEnds) {
    return Outcome::end(1);
  }
  return route(fileBytes, "");  // the page file keeps no Content-Type
}

Outcome Crawler::on(FinishPage&) {
  // One transfer at a time: the page is done when its downloads are, and the insertions that
  // waited for them. Several: the next page is decided while they finish.
  Outcome applied = severalInFlight() ? effects_.applyReady() : effects_.applyAll();
  if (!applied.goesOn()) return applied;
  return endOfIteration();
}

Outcome Crawler::on(EndAtItsTurn&) {
  // The page in hand ends the run at its turn (EndTheRun): the pages before it finish first, and
  // nothing more is decided or fetched meanwhile.
  Outcome applied = effects_.applyAll();
  if (!applied.goesOn()) return applied;
  return endOfIteration();  // the page was given up (a rollback): the crawl takes it up again
}

Outcome Crawler::on(Stop& stop) {
  // The page in hand is the first one whose turn has reached the files; pages decided after it are
  // given up, and their records stay queued.
  if (!stop.kept) {
    effects_.keepOnlyThePageInHand();
    stop.kept = true;
  }
  Outcome applied = effects_.applyAll();
  if (!applied.goesOn()) return applied;
  view_.setAddressText(kStopRequested);
  return beginTheEnd(TheEnd::kShowsTheLastWord);
}

Outcome Crawler::on(ShowTheEnd& end) {
  // The last word of the run stays on screen, the window answering, before the window closes: a
  // finished run does not look like a crash. The close box still ends it at once.
  const double shown = platform_.secondsSince(end.since);
  if (shown >= kEndShownSeconds) {
    view_.closeWindow();
    return Outcome::end(0);
  }
  return Outcome::wait(static_cast<int>((kEndShownSeconds - shown) * 1000) + 1);
}

void Crawler::sayWhyTheStopWaits() {
  // Once the stop is asked, no page is chosen from the box again: it says what the stop waits for.
  const int64_t left = effects_.downloadsLeftOfTheFirstPage();
  if (left == 0) return;
  const std::u16string words = stopWaitWords(left);
  if (view_.addressText() == words) return;
  view_.setAddressText(words);
  view_.repaintAddress();
  stopWords_ = words;
}

bool Crawler::boxIsIdle() const {
  const std::u16string box = view_.addressText();
  return box == kIdleAddress || (stopWords_ && box == *stopWords_);
}

Outcome Crawler::choose() {
  const std::u16string box = view_.addressText();
  view_.addressTaken();
  if (box != kIdleAddress) {
    beginPage(RecordNumber(), box);
    return goTo(Take{});
  }
  const RecordNumber next = effects_.plan().cursor;
  if (!next) return goTo(QueueLooksEmpty{});
  std::u16string address;
  if (effects_.plannedAddress(next, address)) {
    effects_.passRecord(next);
    beginPage(next, address);
    return goTo(Take{});
  }
  return goTo(TakeFromStore{});
}

void Crawler::beginPage(RecordNumber record, const std::u16string& address) {
  pages_.beginTurn(record, address, recentMedia_);
  effects_.decide(TakeRecord{record, address});
}

void Crawler::beginTakenPage(RecordNumber record, const std::u16string& address) {
  pages_.beginTurn(record, address, recentMedia_);
}

Outcome Crawler::applyThen(Step next) {
  Outcome applied = severalInFlight() ? effects_.applyReady() : effects_.applyAll();
  if (!applied.goesOn()) return applied;
  return goTo(std::move(next));
}

Outcome Crawler::endOfIteration() {
  view_.repaintAddress();
  // The window answers between two pages even when a page gives nothing to do (an emptied
  // address box fetches nothing and finds no links): without this the stop button and the
  // close box could never be reached again.
  events_.yieldEvents();
  return goTo(Turn{});
}

Outcome Crawler::beginTheEnd(TheEnd how) {
  run_.stopRequest = StopRequest::kNone;
  closeAllFiles();
  if (how == TheEnd::kShowsTheLastWord) {
    view_.repaintAddress();
    return goTo(ShowTheEnd{platform_.secondsNow()});
  }
  view_.closeWindow();
  return Outcome::end(0);
}

}  // namespace harvalo
