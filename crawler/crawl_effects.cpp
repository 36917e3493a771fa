// The effects of the crawl's decisions on the files (see crawl_effects.h).
#include "crawl_effects.h"

#include <algorithm>

#include "cp932.h"
#include "crawl_events.h"
#include "crawler_texts.h"
#include "crawler_view.h"
#include "failure.h"
#include "failure_policy.h"
#include "file.h"
#include "formats.h"
#include "overloaded.h"
#include "reservation_file.h"
#include "text.h"

namespace harvalo {

// --- Pages ---

std::shared_ptr<CrawlPage> CrawlEffects::frontPage() const {
  for (const auto& page : pages_.turns()) {
    if (!page->turn->effects.empty()) return page;
  }
  return nullptr;
}

int64_t CrawlEffects::pagesPending() const {
  const std::shared_ptr<CrawlPage> front = frontPage();
  return front == nullptr ? 0 : pages_.lastNumber().value() - front->turn->number.value() + 1;
}

int64_t CrawlEffects::downloadsLeftOfTheFirstPage() const {
  const std::shared_ptr<CrawlPage> front = frontPage();
  if (front == nullptr) return 0;
  return std::count_if(front->turn->effects.begin(), front->turn->effects.end(),
                       [](const PageEffect& e) { return std::holds_alternative<FinishDownload>(e.what); });
}

// --- The plan ---

bool CrawlEffects::plannedAddress(RecordNumber record, std::u16string& address) const {
  if (record.value() < 1 || record > plan_.count) return false;
  if (record.value() > run_.store.recordCount()) {
    auto found = plan_.records.find(record);
    if (found == plan_.records.end()) return false;
    address = found->second;
    return true;
  }
  try {
    address = run_.store.readRecord(record.value()).trimmedUrl();
    return true;
  } catch (const Failure&) {
    return false;
  }
}

void CrawlEffects::passRecord(RecordNumber record) {
  plan_.cursor = record.next() > plan_.count ? RecordNumber() : record.next();
}

void CrawlEffects::resetPlan() {
  plan_ = Plan{};
  plan_.cursor = run_.queueCursor;
  plan_.count = RecordNumber(run_.store.recordCount());
  for (const auto& page : pages_.turns()) {
    for (PageEffect& e : page->turn->effects) {
      if (auto* take = std::get_if<TakeRecord>(&e.what); take != nullptr && take->record) {
        passRecord(take->record);
      } else if (auto* insert = std::get_if<InsertLink>(&e.what)) {
        insert->plannedRecord = planInsert(insert->link, insert->place);
      }
    }
  }
}

RecordNumber CrawlEffects::planInsert(const std::u16string& link, UrlStore::Place& place) {
  place = UrlStore::Place{};
  if (plan_.count.value() > kStoreCap) return RecordNumber();
  // The address in its stored form (cp932, cut to its field): as an insertion compares it, and as
  // its take gives it.
  const UrlRecord stored = UrlRecord::make(u"0", 0, 0, trimmed(link));
  std::u16string key = fromCp932(std::string(stored.trimmedUrlBytes()));
  if (plan_.keys.count(key) != 0) return RecordNumber();
  if (run_.store.recordCount() > 0) {
    place = run_.store.locate(link);
    if (place.found) return RecordNumber();
  }
  plan_.count = plan_.count.next();
  const RecordNumber n = plan_.count;
  plan_.records[n] = stored.trimmedUrl();
  plan_.keys.insert(std::move(key));
  if (!plan_.cursor) plan_.cursor = n;
  return n;
}

// --- Deciding ---

void CrawlEffects::decideEffect(PageEffect::What what) {
  pages_.inHand()->turn->effects.push_back({view_.addressText(), std::move(what)});
}

void CrawlEffects::decide(TakeRecord take) { decideEffect(std::move(take)); }

void CrawlEffects::decideWrite(std::shared_ptr<const std::string> text, const std::string& contentType) {
  CrawlPage& page = *pages_.inHand();
  page.turn->text = std::move(text);
  page.turn->textType = contentType;
  page.turn->writeWaits = true;
  pages_.pageFile = page.turn->text;
  pages_.pageFileType = contentType;
  decideEffect(WritePage{});
}

void CrawlEffects::decide(FinishDownload finish) {
  decideEffect(std::move(finish));
}

void CrawlEffects::decide(EndTheRun end) { decideEffect(std::move(end)); }

void CrawlEffects::decide(InsertLink insert) {
  insert.plannedRecord = planInsert(insert.link, insert.place);
  decideEffect(std::move(insert));
}

size_t CrawlEffects::bodiesHeld() const {
  size_t held = 0;
  for (const auto& page : pages_.turns()) held += page->turn->textHeld();
  return held;
}

// --- Applying ---

Outcome CrawlEffects::apply(Mode mode) {
  // The page is held here: a failure that ends the run closes the files and lets every page go.
  while (const std::shared_ptr<CrawlPage> page = frontPage()) {
    // The transfers failed while an effect yielded: nothing more reaches the files; the crawl loop
    // reports the failure before the step goes on.
    if (events_.failure()) return Outcome::wait();
    const auto* finish = std::get_if<FinishDownload>(&page->turn->effects.front().what);
    if (finish != nullptr && mode == Mode::kReady && !downloads_.isDue(*finish->download)) break;
    Outcome outcome = applyFront(*page);
    if (!outcome.goesOn()) return outcome;
  }
  // The pages whose effects have all reached the files need no going back to.
  pages_.letGoOfTheApplied();
  return Outcome::goOn();
}

Outcome CrawlEffects::applyFront(CrawlPage& page) {
  // A failure that ends the run at this effect shows the window as it was at the effect's turn,
  // though the crawl has gone on to the pages fetched ahead since.
  const std::u16string box = page.turn->effects.front().box;
  const PageNumber number = page.turn->number;
  policy_.setBeforeReport([this, box, number](std::exception_ptr failure) {
    if (view_.addressText() != box) {
      view_.setAddressText(box);
      view_.repaintAddress();
    }
    // A disk out of room is no fault of the page: it waits for the next start, as the message
    // says ("続きから調べます").
    if (failure && FailurePolicy::codeOf(failure) == kDiskFull) requeueFrom(number);
  });
  struct Clear {
    FailurePolicy& policy;
    ~Clear() { policy.setBeforeReport(nullptr); }
  } clear{policy_};
  const PageEffect& front = page.turn->effects.front();
  // A take of another record than the store's turn gives: the page is decided anew.
  if (const auto* take = std::get_if<TakeRecord>(&front.what);
      take != nullptr && take->record && run_.queueCursor != take->record) {
    return Outcome::replan({page.turn->number, Replan::NewPage{}});
  }
  // A download stays at the front until its transfer has ended and it has its name.
  if (const auto* finish = std::get_if<FinishDownload>(&front.what)) {
    const std::shared_ptr<Download> download = finish->download;
    Outcome outcome = downloads_.finish(download);
    if (const Outcome::EndsHere* ends = outcome.endsHere()) return endRequeuing(page, ends->message);
    if (outcome.goesOn()) page.turn->effects.pop_front();
    return outcome;
  }
  const PageEffect effect = std::move(page.turn->effects.front());
  page.turn->effects.pop_front();
  Outcome outcome = std::visit(Overloaded{
                                   [&](const TakeRecord& take) { return applyTake(page, take); },
                                   [&](const WritePage&) { return applyWrite(page); },
                                   [&](const FinishDownload&) { return Outcome::goOn(); },
                                   [&](const InsertLink& insert) { return applyInsert(page, insert); },
                                   [&](const EndTheRun& end) { return endRequeuing(page, end.message); },
                               },
                               effect.what);
  return outcome;
}

Outcome CrawlEffects::applyTake(CrawlPage& page, const TakeRecord& take) {
  if (!take.record) {  // an address from the box
    lastStartedUrl_ = take.address;
    page.turn->taken = true;
    return Outcome::goOn();
  }
  std::u16string taken = lastStartedUrl_;
  char markBefore = 0;
  const Attempt attempt = policy_.attempt([&] {
    markBefore = run_.store.markOf(run_.queueCursor.value());
    taken = withStoreCursor(run_.queueCursor, [&](int32_t& cursor) { return run_.store.takeNextUrl(cursor); });
  });
  if (attempt == Attempt::kRunEnds) return Outcome::end(1);
  if (attempt == Attempt::kDone) {
    page.turn->taken = true;
    page.turn->markBeforeTake = markBefore;
  }
  lastStartedUrl_ = taken;
  if (attempt == Attempt::kSkipped || taken != take.address) {
    return Outcome::replan({page.turn->number, Replan::TakenPage{take.record}});
  }
  return Outcome::goOn();
}

Outcome CrawlEffects::applyWrite(CrawlPage& page) {
  // The page file is written whole or not at all, so it can be written again once the downloads
  // in flight have given their room back.
  const std::shared_ptr<const std::string> text = page.turn->text;
  const Attempt attempt =
      policy_.attemptGivingRoom([&] { overwriteFile(joinPath(folder_, kPageFileName), *text, kLineEnd); },
                                [this] { return downloads_.giveBackRoom(); });
  page.turn->writeWaits = false;
  if (attempt == Attempt::kRunEnds) return Outcome::end(1);
  if (attempt == Attempt::kDone) return Outcome::goOn();
  // The links come from what the page file holds instead.
  pages_.pageFile = nullptr;
  return Outcome::replan({page.turn->number, Replan::LinksFromFile{}});
}

Outcome CrawlEffects::applyInsert(CrawlPage& page, const InsertLink& insert) {
  const int32_t before = run_.store.recordCount();
  int32_t added = 0;
  // An append that fails leaves the store as it was (a record is linked only once written): it
  // can be tried again once the downloads in flight have given their room back.
  const Attempt attempt =
      policy_.attemptGivingRoom([&] {
        added = withStoreCursor(run_.queueCursor, [&](int32_t& cursor) {
          return run_.store.insertUrl(insert.link, cursor, events_, &insert.place);
        });
      },
                                [&] { return run_.store.recordCount() == before && downloads_.giveBackRoom(); });
  if (attempt == Attempt::kRunEnds) return Outcome::end(1);
  if (insert.plannedRecord) {
    plan_.keys.erase(plan_.records[insert.plannedRecord]);
    plan_.records.erase(insert.plannedRecord);
  }
  if (added == insert.plannedRecord.value() && run_.store.recordCount() == before + (added != 0 ? 1 : 0)) {
    return Outcome::goOn();
  }
  // A skipped failure left the store otherwise than decided. The pages decided after this one
  // took their records from the plan: they are decided again. This page's own effects do not
  // depend on the store.
  if (pages_.lastNumber() > page.turn->number) return Outcome::replan({page.turn->number.next(), Replan::NewPage{}});
  resetPlan();
  return Outcome::goOn();
}

Outcome CrawlEffects::endRequeuing(CrawlPage& page, const std::u16string& message) {
  requeueFrom(page.turn->number);
  (void)policy_.endWith(message);
  return Outcome::end(1);
}

void CrawlEffects::requeueFrom(PageNumber first) {
  // Each is one whole record written in place; one that cannot be written stays visited (the run
  // is ending anyway, and its page is then what the run lost).
  for (const auto& page : pages_.turns()) {
    if (page->turn->number < first || !page->turn->taken) continue;
    try {
      if (page->record) {
        run_.store.requeue(page->record.value(), page->turn->markBeforeTake);
      } else if (!run_.reservation.empty() && page->turn->address == run_.reservation) {
        putBackReservation(folder_, run_.reservation);
        run_.reservation.clear();
      }
    } catch (const Failure&) {
    }
    page->turn->taken = false;
  }
}

// --- Going back ---

void CrawlEffects::keepOnlyThePageInHand() {
  const std::shared_ptr<CrawlPage> front = frontPage();
  if (front == nullptr) return;
  const bool taking = std::holds_alternative<TakeRecord>(front->turn->effects.front().what);
  discardFrom(taking ? front->turn->number : front->turn->number.next());
  resetPlan();
}

void CrawlEffects::discardFrom(PageNumber first) {
  std::u16string typedAgain;  // the first address from the box given up goes back into the box
  const auto& turns = pages_.turns();
  for (auto page = turns.rbegin(); page != turns.rend() && (*page)->turn->number >= first; ++page) {
    for (auto e = (*page)->turn->effects.rbegin(); e != (*page)->turn->effects.rend(); ++e) {
      if (auto* finish = std::get_if<FinishDownload>(&e->what)) {
        downloads_.abandon(finish->download);
      } else if (auto* take = std::get_if<TakeRecord>(&e->what); take != nullptr && !take->record) {
        typedAgain = take->address;
      }
    }
  }
  for (const auto& page : turns) {
    if (page->turn->number >= first) {
      recentMedia_ = page->turn->mediaAtItsTurn;
      break;
    }
  }
  const std::u16string lastAddress = pages_.lastAddress();
  pages_.giveUpFrom(first);
  // The box shows a page given up: it shows the address typed again, or nothing to fetch. What
  // the user has typed meanwhile stays.
  const std::u16string box = view_.addressText();
  if (!view_.addressEdited() && (box == kIdleAddress || box == lastAddress)) {
    view_.setAddressText(typedAgain.empty() ? std::u16string(kIdleAddress) : typedAgain);
  }
}

void CrawlEffects::rollBack(Replan& replan) {
  // The page taken up again: its address, before its state goes.
  for (const auto& page : pages_.turns()) {
    auto* fromFile = std::get_if<Replan::LinksFromFile>(&replan.resume);
    if (fromFile != nullptr && page->turn->number == replan.page) fromFile->address = page->turn->address;
  }
  discardFrom(replan.page);
  // The page file is to hold the last page decided that is still to be written; without one, it
  // is read back when it is needed.
  pages_.pageFile = nullptr;
  for (auto page = pages_.turns().rbegin(); page != pages_.turns().rend(); ++page) {
    if ((*page)->turn->writeWaits) {
      pages_.pageFile = (*page)->turn->text;
      pages_.pageFileType = (*page)->turn->textType;
      break;
    }
  }
  resetPlan();
}

void CrawlEffects::clear() { pages_.clear(); }

}  // namespace harvalo
