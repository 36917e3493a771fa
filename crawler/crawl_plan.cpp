// The crawl's decisions and their effects on the files (see crawler.h): the effects wait in the
// order of a crawl of one transfer at a time and reach the files in that order; the plan is the
// store as it will be once they have; and when the files part from what was decided ahead (a
// take or an insertion that a skipped failure changed, a page file that could not be written),
// the crawl gives up what it decided after that point and takes it up again from the files.
#include "crawler.h"

#include "cp932.h"
#include "crawler_view.h"
#include "failure.h"
#include "file.h"
#include "formats.h"
#include "services.h"
#include "text.h"

namespace harvalo {

namespace {
constexpr const char16_t* kIdleAddress = u"http://";

// An address as an insertion compares it with the stored ones: trimmed, in its stored form.
std::u16string comparedForm(const std::u16string& link) {
  return fromCp932(std::string(UrlRecord::make(u"0", 0, 0, trimmed(link)).trimmedUrlBytes()));
}
}  // namespace

void Crawler::decide(Effect effect) {
  effect.box = view_.addressText();
  effects_.push_back(std::move(effect));
  // One transfer at a time: every effect reaches the files as it is decided.
  applyEffects(!pipelined());
}

int64_t Crawler::pagesPending() const {
  return effects_.empty() ? 0 : plannerPage_ - effects_.front().page + 1;
}

void Crawler::applyEffects(bool all) {
  while (!effects_.empty()) {
    const Effect& front = effects_.front();
    if (front.kind == EffectKind::kDownload && !front.download->done && !all) break;
    applyFront();
  }
  // The pages whose effects have all reached the files need no going back to.
  const int64_t oldest = effects_.empty() ? plannerPage_ : effects_.front().page;
  while (!pages_.empty() && pages_.front().page < oldest) pages_.pop_front();
}

void Crawler::applyFront() {
  Effect& front = effects_.front();
  // A failure that ends the run at this effect shows the window as it was at the effect's turn,
  // though the crawl has gone on to the pages fetched ahead since.
  const std::u16string box = front.box;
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
  switch (front.kind) {
    case EffectKind::kStart:
      applyStart(front);
      return;
    case EffectKind::kWritePage: {
      const Effect write = std::move(front);
      effects_.pop_front();
      decidedBytes_ -= write.body->size();
      const bool written = policy_.attempt([&] { overwriteFile(joinPath(folder_, kPageFileName), *write.body, kLineEnd); });
      if (!written) {
        // The links come from what the page file holds instead.
        pageFileHoldsPage_ = false;
        throw Replan(Resume::kLinksFromFile, write.page);
      }
      return;
    }
    case EffectKind::kDownload: {
      const std::shared_ptr<Download> d = front.download;
      waitUntil([&d]() -> bool { return d->done; });
      effects_.pop_front();
      finishDownload(*d);
      openDownloads_.erase(d);
      return;
    }
    case EffectKind::kInsert:
      applyInsert(front);
      return;
  }
}

void Crawler::applyStart(const Effect& front) {
  const int64_t page = front.page;
  if (front.record == 0) {  // an address from the box
    lastStartedUrl_ = front.text;
    effects_.pop_front();
    return;
  }
  if (run_.queueCursor != front.record) throw Replan(Resume::kNewPage, page);  // another record's turn
  const int32_t record = front.record;
  const std::u16string decided = front.text;
  effects_.pop_front();
  std::u16string taken = lastStartedUrl_;
  const bool ok = policy_.attempt([&] { taken = run_.store.takeNextUrl(run_.queueCursor); });
  lastStartedUrl_ = taken;
  if (!ok || taken != decided) throw Replan(Resume::kTakenPage, page, record);
}

void Crawler::applyInsert(const Effect& front) {
  const int64_t page = front.page;
  const std::u16string link = front.text;
  const int32_t decided = front.plannedRecord;
  effects_.pop_front();
  const int32_t before = run_.store.recordCount();
  int32_t added = 0;
  policy_.attempt([&] { added = run_.store.insertUrl(link, run_.queueCursor, pump_); });
  if (decided != 0) {
    plan_.keys.erase(plan_.records[decided]);
    plan_.records.erase(decided);
  }
  if (added == decided && run_.store.recordCount() == before + (added != 0 ? 1 : 0)) return;
  // A skipped failure left the store otherwise than decided. The pages decided after this one
  // took their records from the plan: they are decided again. This page's own effects do not
  // depend on the store.
  if (plannerPage_ > page) throw Replan(Resume::kNewPage, page + 1);
  resetPlan();
}

void Crawler::discardFrom(int64_t page) {
  std::u16string typedAgain;  // the first address from the box given up goes back into the box
  while (!effects_.empty() && effects_.back().page >= page) {
    Effect& e = effects_.back();
    if (e.kind == EffectKind::kDownload) {
      transfers_.cancel(e.download->request);
      discardPartial(*e.download);
      openDownloads_.erase(e.download);
    } else if (e.kind == EffectKind::kWritePage) {
      decidedBytes_ -= e.body->size();
    } else if (e.kind == EffectKind::kStart && e.record == 0) {
      typedAgain = e.text;
    }
    effects_.pop_back();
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
  if (box == kIdleAddress || box == run_.currentUrl) {
    view_.setAddressText(typedAgain.empty() ? std::u16string(kIdleAddress) : typedAgain);
  }
}

void Crawler::rollBack(Replan& replan) {
  // The page taken up again: its address, before its state goes.
  for (const PageTurn& turn : pages_) {
    if (turn.page == replan.page) replan.address = turn.address;
  }
  discardFrom(replan.page);
  // The page in memory is the last one decided that is still to be written; without one, the page
  // file is read back when it is needed.
  pageFileHoldsPage_ = false;
  for (auto e = effects_.rbegin(); e != effects_.rend(); ++e) {
    if (e->kind == EffectKind::kWritePage) {
      run_.pageText = *e->body;
      pageFileHoldsPage_ = true;
      break;
    }
  }
  if (!inHand_.done) transfers_.cancel(inHand_.request);
  inHand_ = InHand{};
  resetPlan();
}

void Crawler::resetPlan() {
  plan_ = Plan{};
  plan_.cursor = run_.queueCursor;
  plan_.count = run_.store.recordCount();
  for (Effect& e : effects_) {
    if (e.kind == EffectKind::kStart && e.record != 0) {
      plan_.cursor = e.record + 1 > plan_.count ? 0 : e.record + 1;
    } else if (e.kind == EffectKind::kInsert) {
      e.plannedRecord = planInsert(e.text);
    }
  }
}

int32_t Crawler::planInsert(const std::u16string& link) {
  if (plan_.count > kStoreCap) return 0;
  std::u16string key = comparedForm(link);
  if (plan_.keys.count(key) != 0) return 0;
  if (run_.store.contains(link)) return 0;
  const int32_t n = ++plan_.count;
  plan_.records[n] = UrlRecord::make(u"0", 0, 0, trimmed(link)).trimmedUrl();  // what its take gives
  plan_.keys.insert(std::move(key));
  if (plan_.cursor == 0) plan_.cursor = n;
  return n;
}

bool Crawler::plannedAddress(int32_t record, std::u16string& address) const {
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

}  // namespace harvalo
