// The pages in flight (see crawl_page.h).
#include "crawl_page.h"

#include <algorithm>

#include "overloaded.h"
#include "transfer_scheduler.h"

namespace harvalo {

BodyInFlight* CrawlPage::inFlight() {
  if (auto* onItsWay = std::get_if<BodyOnItsWay>(&body)) return &onItsWay->transfer;
  if (auto* held = std::get_if<BodyHeld>(&body)) return &held->transfer;
  return nullptr;
}

const BodyInFlight* CrawlPage::inFlight() const { return const_cast<CrawlPage*>(this)->inFlight(); }

const std::string* CrawlPage::asked() const {
  if (const BodyInFlight* transfer = inFlight()) return &transfer->asked;
  if (const auto* arrived = std::get_if<BodyArrived>(&body)) return &arrived->asked;
  return nullptr;
}

size_t CrawlPage::bytesCome() const {
  if (const BodyInFlight* transfer = inFlight()) return transfer->bytes.size();
  if (const auto* arrived = std::get_if<BodyArrived>(&body)) return arrived->bytes.size();
  return 0;
}

size_t CrawlPage::bytesHeld() const {
  size_t reserved = 0;
  if (const BodyInFlight* transfer = inFlight()) {
    reserved = transfer->reserved;
  } else if (const auto* arrived = std::get_if<BodyArrived>(&body)) {
    reserved = arrived->reserved;
  }
  return std::max(bytesCome(), reserved) + (turn ? turn->textHeld() : 0);
}

PageStage CrawlPage::stage() const {
  if (!turn) {
    return std::visit(Overloaded{[](const BodyNotAsked&) { return PageStage::kQueued; },
                                 [](const BodyOnItsWay&) { return PageStage::kFetchedAhead; },
                                 [](const BodyHeld&) { return PageStage::kFetchedAhead; },
                                 [](const BodyArrived&) { return PageStage::kArrived; }},
                      body);
  }
  if (!turn->decided) return PageStage::kInHand;
  if (turn->effects.empty()) return PageStage::kInserted;
  // A page decides its take and its page file before its links: while either waits, it is first.
  const PageEffect::What& front = turn->effects.front().what;
  if (std::holds_alternative<TakeRecord>(front) || std::holds_alternative<WritePage>(front)) return PageStage::kDecided;
  for (const PageEffect& e : turn->effects) {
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
  lastAddress_ = address;
  lastNumber_ = lastNumber_.next();
  page->turn.emplace();
  page->turn->number = lastNumber_;
  page->turn->address = address;
  page->turn->mediaAtItsTurn = media;
  turns_.push_back(std::move(page));
  inHand_ = true;
  return *turns_.back();
}

std::shared_ptr<CrawlPage> CrawlPages::inHand() const { return inHand_ && !turns_.empty() ? turns_.back() : nullptr; }

void CrawlPages::endTransfer(CrawlPage& page) {
  if (BodyInFlight* transfer = page.inFlight()) transfers_.cancel(transfer->request);
  page.body = BodyNotAsked{};
}

void CrawlPages::giveUpFrom(PageNumber first) {
  while (!turns_.empty() && turns_.back()->turn->number >= first) {
    std::shared_ptr<CrawlPage> page = std::move(turns_.back());
    turns_.pop_back();
    // A body that has come whole is kept for the record's next turn, for the address it was asked
    // for; one still on its way ends.
    if (page->record && std::holds_alternative<BodyArrived>(page->body) && !page->turn->text &&
        ahead_.count(page->record) == 0) {
      page->turn.reset();
      ahead_[page->record] = std::move(page);
      continue;
    }
    endTransfer(*page);
  }
  inHand_ = false;
}

void CrawlPages::letGoOfTheApplied() {
  while (turns_.size() > 1 && turns_.front()->turn->effects.empty() && turns_.front()->turn->decided) {
    turns_.pop_front();
  }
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
