// The effects of the crawl's decisions on the files (see crawl_effects.h).
#include "crawl_effects.h"

#include "cp932.h"
#include "crawl_events.h"
#include "crawler_texts.h"
#include "crawler_view.h"
#include "failure.h"
#include "failure_policy.h"
#include "file.h"
#include "formats.h"
#include "text.h"

namespace harvalo {

namespace {
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
}  // namespace

// --- Pages ---

void CrawlEffects::beginPage(const std::u16string& address) {
  pages_.push_back({++plannerPage_, recentMedia_, address});
}

int64_t CrawlEffects::pagesPending() const {
  return effects_.empty() ? 0 : plannerPage_ - effects_.front().page + 1;
}

// --- The plan ---

bool CrawlEffects::plannedAddress(int32_t record, std::u16string& address) const {
  if (record < 1 || record > plan_.count) return false;
  if (record > run_.store.recordCount()) {
    auto found = plan_.records.find(record);
    if (found == plan_.records.end()) return false;
    address = found->second;
    return true;
  }
  try {
    address = run_.store.readRecord(record).trimmedUrl();
    return true;
  } catch (const Failure&) {
    return false;
  }
}

void CrawlEffects::passRecord(int32_t record) { plan_.cursor = record + 1 > plan_.count ? 0 : record + 1; }

void CrawlEffects::resetPlan() {
  plan_ = Plan{};
  plan_.cursor = run_.queueCursor;
  plan_.count = run_.store.recordCount();
  for (Effect& e : effects_) {
    if (auto* take = std::get_if<TakeRecord>(&e.what); take != nullptr && take->record != 0) {
      passRecord(take->record);
    } else if (auto* insert = std::get_if<InsertLink>(&e.what)) {
      insert->plannedRecord = planInsert(insert->link);
    }
  }
}

int32_t CrawlEffects::planInsert(const std::u16string& link) {
  if (plan_.count > kStoreCap) return 0;
  // The address in its stored form (cp932, cut to its field): as an insertion compares it, and as
  // its take gives it.
  const UrlRecord stored = UrlRecord::make(u"0", 0, 0, trimmed(link));
  std::u16string key = fromCp932(std::string(stored.trimmedUrlBytes()));
  if (plan_.keys.count(key) != 0) return 0;
  if (run_.store.contains(link)) return 0;
  const int32_t n = ++plan_.count;
  plan_.records[n] = stored.trimmedUrl();
  plan_.keys.insert(std::move(key));
  if (plan_.cursor == 0) plan_.cursor = n;
  return n;
}

// --- Deciding ---

void CrawlEffects::decide(Kind what) {
  if (auto* insert = std::get_if<InsertLink>(&what)) insert->plannedRecord = planInsert(insert->link);
  pushBack({plannerPage_, view_.addressText(), std::move(what)});
}

void CrawlEffects::pushBack(Effect effect) {
  if (auto* write = std::get_if<WritePage>(&effect.what)) bodiesHeld_ += write->body->size();
  effects_.push_back(std::move(effect));
}

CrawlEffects::Effect CrawlEffects::popFront() {
  Effect front = std::move(effects_.front());
  effects_.pop_front();
  if (auto* write = std::get_if<WritePage>(&front.what)) bodiesHeld_ -= write->body->size();
  return front;
}

void CrawlEffects::popBack() {
  if (auto* write = std::get_if<WritePage>(&effects_.back().what)) bodiesHeld_ -= write->body->size();
  effects_.pop_back();
}

// --- Applying ---

std::optional<Replan> CrawlEffects::apply(bool all) {
  while (!effects_.empty()) {
    const auto* finish = std::get_if<FinishDownload>(&effects_.front().what);
    if (finish != nullptr && !all && finish->download->state != TransferState::kEnded) break;
    if (std::optional<Replan> replan = applyFront()) return replan;
  }
  // The pages whose effects have all reached the files need no going back to.
  const int64_t oldest = effects_.empty() ? plannerPage_ : effects_.front().page;
  while (!pages_.empty() && pages_.front().page < oldest) pages_.pop_front();
  return std::nullopt;
}

std::optional<Replan> CrawlEffects::applyFront() {
  // A failure that ends the run at this effect shows the window as it was at the effect's turn,
  // though the crawl has gone on to the pages fetched ahead since.
  const std::u16string box = effects_.front().box;
  policy_.setBeforeReport([this, box] {
    if (view_.addressText() != box) {
      view_.setAddressText(box);
      view_.repaintAddress();
    }
  });
  struct Clear {
    FailurePolicy& policy;
    ~Clear() { policy.setBeforeReport(nullptr); }
  } clear{policy_};
  // A take of another record than the store's turn gives: the page is decided anew.
  const Effect& front = effects_.front();
  if (const auto* take = std::get_if<TakeRecord>(&front.what);
      take != nullptr && take->record != 0 && run_.queueCursor != take->record) {
    return Replan{Replan::Resume::kNewPage, front.page};
  }
  const Effect effect = popFront();
  return std::visit(Overloaded{
                        [&](const TakeRecord& take) { return applyTake(effect.page, take); },
                        [&](const WritePage& write) { return applyWrite(effect.page, write); },
                        [&](const FinishDownload& finish) -> std::optional<Replan> {
                          downloads_.finish(finish.download);
                          return std::nullopt;
                        },
                        [&](const InsertLink& insert) { return applyInsert(effect.page, insert); },
                    },
                    effect.what);
}

std::optional<Replan> CrawlEffects::applyTake(int64_t page, const TakeRecord& take) {
  if (take.record == 0) {  // an address from the box
    lastStartedUrl_ = take.address;
    return std::nullopt;
  }
  std::u16string taken = lastStartedUrl_;
  const bool ok = policy_.attempt([&] { taken = run_.store.takeNextUrl(run_.queueCursor); });
  lastStartedUrl_ = taken;
  if (!ok || taken != take.address) return Replan{Replan::Resume::kTakenPage, page, take.record};
  return std::nullopt;
}

std::optional<Replan> CrawlEffects::applyWrite(int64_t page, const WritePage& write) {
  // The page file is written whole or not at all, so it can be written again once the downloads
  // in flight have given their room back.
  const bool written =
      policy_.attemptGivingRoom([&] { overwriteFile(joinPath(folder_, kPageFileName), *write.body, kLineEnd); },
                                [this] { return downloads_.giveBackRoom(); });
  if (written) return std::nullopt;
  // The links come from what the page file holds instead.
  run_.pageFileHoldsPage = false;
  return Replan{Replan::Resume::kLinksFromFile, page};
}

std::optional<Replan> CrawlEffects::applyInsert(int64_t page, const InsertLink& insert) {
  const int32_t before = run_.store.recordCount();
  int32_t added = 0;
  // An append that fails leaves the store as it was (a record is linked only once written): it
  // can be tried again once the downloads in flight have given their room back.
  policy_.attemptGivingRoom([&] { added = run_.store.insertUrl(insert.link, run_.queueCursor, events_); },
                            [&] { return run_.store.recordCount() == before && downloads_.giveBackRoom(); });
  if (insert.plannedRecord != 0) {
    plan_.keys.erase(plan_.records[insert.plannedRecord]);
    plan_.records.erase(insert.plannedRecord);
  }
  if (added == insert.plannedRecord && run_.store.recordCount() == before + (added != 0 ? 1 : 0)) {
    return std::nullopt;
  }
  // A skipped failure left the store otherwise than decided. The pages decided after this one
  // took their records from the plan: they are decided again. This page's own effects do not
  // depend on the store.
  if (plannerPage_ > page) return Replan{Replan::Resume::kNewPage, page + 1};
  resetPlan();
  return std::nullopt;
}

// --- Going back ---

void CrawlEffects::keepOnlyThePageInHand() {
  if (effects_.empty()) return;
  const Effect& front = effects_.front();
  discardFrom(std::holds_alternative<TakeRecord>(front.what) ? front.page : front.page + 1);
  resetPlan();
}

void CrawlEffects::discardFrom(int64_t page) {
  std::u16string typedAgain;  // the first address from the box given up goes back into the box
  while (!effects_.empty() && effects_.back().page >= page) {
    Effect& e = effects_.back();
    if (auto* finish = std::get_if<FinishDownload>(&e.what)) {
      downloads_.abandon(finish->download);
    } else if (auto* take = std::get_if<TakeRecord>(&e.what); take != nullptr && take->record == 0) {
      typedAgain = take->address;
    }
    popBack();
  }
  auto turn = pages_.begin();
  while (turn != pages_.end() && turn->page < page) ++turn;
  if (turn != pages_.end()) {
    recentMedia_ = turn->recentMedia;
    pages_.erase(turn, pages_.end());
  }
  // The box shows a page given up: it shows the address typed again, or nothing to fetch. What
  // the user has typed meanwhile stays.
  const std::u16string box = view_.addressText();
  if (!view_.addressEdited() && (box == kIdleAddress || box == run_.currentUrl)) {
    view_.setAddressText(typedAgain.empty() ? std::u16string(kIdleAddress) : typedAgain);
  }
}

void CrawlEffects::rollBack(Replan& replan) {
  // The page taken up again: its address, before its state goes.
  for (const PageTurn& turn : pages_) {
    if (turn.page == replan.page) replan.address = turn.address;
  }
  discardFrom(replan.page);
  // The page in memory is the last one decided that is still to be written; without one, the page
  // file is read back when it is needed.
  run_.pageFileHoldsPage = false;
  for (auto e = effects_.rbegin(); e != effects_.rend(); ++e) {
    if (auto* write = std::get_if<WritePage>(&e->what)) {
      run_.pageText = *write->body;
      run_.pageFileHoldsPage = true;
      break;
    }
  }
  resetPlan();
}

void CrawlEffects::clear() {
  effects_.clear();
  bodiesHeld_ = 0;
}

}  // namespace harvalo
