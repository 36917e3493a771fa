// The pages in flight (see crawl_page.h).
#include "crawl_page.h"

#include "transfer_scheduler.h"

namespace harvalo {

PageStage CrawlPage::stage() const {
  if (!number) {  // ahead of its turn
    switch (body) {
      case PageBody::kNotAsked: return PageStage::kQueued;
      case PageBody::kOnItsWay: return PageStage::kFetchedAhead;
      case PageBody::kArrived: return PageStage::kArrived;
    }
  }
  if (!decided) return PageStage::kInHand;
  if (effects.empty()) return PageStage::kInserted;
  // A page decides its take and its page file before its links: while either waits, it is first.
  const PageEffect::What& front = effects.front().what;
  if (std::holds_alternative<TakeRecord>(front) || std::holds_alternative<WritePage>(front)) return PageStage::kDecided;
  for (const PageEffect& e : effects) {
    if (std::holds_alternative<FinishDownload>(e.what)) return PageStage::kWritten;
  }
  return PageStage::kDownloadsFinished;
}

CrawlPage& CrawlPages::beginTurn(RecordNumber record, const std::u16string& address, const RecentMediaLinks& media) {
  std::shared_ptr<CrawlPage> page;
  auto ahead = record ? ahead_.find(record) : ahead_.end();
  if (ahead != ahead_.end()) {
    page = std::move(ahead->second);
    ahead_.erase(ahead);
  } else {
    page = std::make_shared<CrawlPage>();
    page->record = record;
  }
  page->address = address;
  lastAddress_ = address;
  lastNumber_ = lastNumber_.next();
  page->number = lastNumber_;
  page->mediaAtItsTurn = media;
  turns_.push_back(std::move(page));
  inHand_ = true;
  return *turns_.back();
}

std::shared_ptr<CrawlPage> CrawlPages::inHand() const { return inHand_ && !turns_.empty() ? turns_.back() : nullptr; }

void CrawlPages::endTransfer(CrawlPage& page) {
  if (page.body == PageBody::kOnItsWay) transfers_.cancel(page.request);
  page.body = PageBody::kNotAsked;
  page.request = RequestId();
}

void CrawlPages::giveUpFrom(PageNumber first) {
  while (!turns_.empty() && turns_.back()->number >= first) {
    std::shared_ptr<CrawlPage> page = std::move(turns_.back());
    turns_.pop_back();
    // A body that has come whole is kept for the record's next turn, for the address it was asked
    // for; one still on its way ends.
    if (page->record && page->body == PageBody::kArrived && !page->text && ahead_.count(page->record) == 0) {
      page->number = PageNumber();
      page->effects.clear();
      page->decided = false;
      page->writeWaits = false;
      page->mediaAtItsTurn = RecentMediaLinks();
      ahead_[page->record] = std::move(page);
      continue;
    }
    endTransfer(*page);
  }
  inHand_ = false;
}

void CrawlPages::letGoOfTheApplied() {
  while (turns_.size() > 1 && turns_.front()->effects.empty() && turns_.front()->decided) turns_.pop_front();
}

size_t CrawlPages::bytesHeldAtTurns() const {
  size_t held = 0;
  for (const auto& page : turns_) held += page->bytesHeld();
  return held;
}

void CrawlPages::clear() {
  ahead_.clear();
  turns_.clear();
  inHand_ = false;
}

}  // namespace harvalo
