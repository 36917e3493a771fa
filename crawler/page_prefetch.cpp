// Pages fetched ahead (see page_prefetch.h).
#include "page_prefetch.h"

#include <algorithm>
#include <limits>

#include "cp932.h"
#include "web_address.h"

namespace harvalo {

void PagePrefetch::fill(RecordNumber first, RecordNumber last,
                        const std::function<bool(RecordNumber, std::u16string&)>& addressOf) {
  if (!first) return;
  CrawlPages::Ahead& ahead = pages_.ahead();
  // Pages on their way count against `pagesOnTheirWay`; pages that have arrived count only by their
  // bytes, so the places stay busy while the crawl works through what has come.
  int onTheirWay = 0;
  for (const auto& [record, page] : ahead) onTheirWay += page->inFlight() != nullptr ? 1 : 0;
  const RecordNumber end = std::min(last, RecordNumber(first.value() + limits_.recordsAhead - 1));
  // Pages asked for here hold nothing yet: the room is the same for the whole look down the queue.
  const bool room = committedUpTo(RecordNumber(std::numeric_limits<int32_t>::max())) < limits_.aheadBytes;
  for (RecordNumber record = first; room && record <= end && onTheirWay < limits_.pagesOnTheirWay;
       record = record.next()) {
    if (ahead.count(record) != 0) continue;
    std::u16string url;
    if (!addressOf(record, url)) return;
    if (url.empty()) continue;
    ++onTheirWay;
    auto page = std::make_shared<CrawlPage>();
    page->record = record;
    ahead[record] = page;
    ask(page, askedPageAddress(url, todaysWeb_), TransferScheduler::Priority::kAhead);
  }
  letGoWhatFits();
}

void PagePrefetch::ask(const std::shared_ptr<CrawlPage>& page, const std::string& address,
                       TransferScheduler::Priority priority) {
  if (BodyInFlight* transfer = page->inFlight()) transfers_.cancel(transfer->request);  // asked for another address
  page->body = BodyOnItsWay{BodyInFlight{address, RequestId(), {}, 0}, false};
  // The callbacks hold the page weakly: one given up meanwhile is not there.
  const std::weak_ptr<CrawlPage> weak = page;
  const RequestId request = transfers_.request(
      address, priority,
      [this, weak](std::string_view piece) {
        const std::shared_ptr<CrawlPage> p = weak.lock();
        return p && receive(*p, piece);
      },
      [weak](const HttpResult& result) {
        const std::shared_ptr<CrawlPage> p = weak.lock();
        if (p) arrive(*p, result);
      });
  if (BodyInFlight* transfer = page->inFlight()) transfer->request = request;
}

void PagePrefetch::arrive(CrawlPage& page, const HttpResult& result) {
  BodyInFlight* transfer = page.inFlight();
  if (transfer == nullptr) return;
  const auto* onItsWay = std::get_if<BodyOnItsWay>(&page.body);
  const bool everHeld = onItsWay == nullptr || onItsWay->everHeld;
  if (everHeld && !result.complete()) {
    // Ended while it waited, or after (set aside for the page in hand, or closed by a server tired
    // of waiting): what came is not the page; it is fetched at its turn.
    page.body = BodyNotAsked{std::move(transfer->asked)};
    return;
  }
  // No failure of the transfer reaches the crawl here: what arrived is the page, its code with it.
  page.body = BodyArrived{std::move(transfer->asked), std::move(transfer->bytes), result.status, result.failureCode,
                          result.contentType,         transfer->reserved};
}

bool PagePrefetch::receive(CrawlPage& page, std::string_view piece) {
  BodyInFlight* transfer = page.inFlight();
  if (transfer == nullptr) return false;
  const bool inHand = page.turn.has_value();  // its turn has come: never held for the bound
  if (transfer->bytes.empty() && transfer->reserved == 0) {
    // The length the server announced is held from the first byte on, and taken in one piece of
    // memory when it fits.
    const int64_t announced = transfers_.announcedLength(transfer->request);
    if (announced > 0) {
      transfer->reserved = std::min(static_cast<size_t>(announced), limits_.maxPageBytes);
      if (inHand || committedUpTo(page.record) <= limits_.aheadBytes) transfer->bytes.reserve(transfer->reserved);
    }
  }
  if (inHand) {
    // The window answers as every kilobyte of the page in hand comes.
    constexpr size_t kChunk = 1024;
    for (size_t at = 0; at < piece.size(); at += kChunk) {
      yieldInHand_();
      if (page.inFlight() != transfer) return false;  // given up meanwhile
      if (!transfer->takePiece(piece.substr(at, kChunk), limits_.maxPageBytes)) return false;
    }
    return true;
  }
  if (!transfer->takePiece(piece, limits_.maxPageBytes)) return false;
  // At the bound the page waits, its bytes kept, until the crawl has taken what comes before.
  if (std::holds_alternative<BodyOnItsWay>(page.body) && overTheBound(page.record) &&
      static_cast<int64_t>(transfer->bytes.size()) != transfers_.announcedLength(transfer->request)) {
    const RequestId request = transfer->request;
    page.body = BodyHeld{std::move(*transfer)};
    transfers_.hold(request);
  }
  return true;
}

void PagePrefetch::letGo(CrawlPage& page) {
  auto* held = std::get_if<BodyHeld>(&page.body);
  if (held == nullptr) return;
  const RequestId request = held->transfer.request;
  page.body = BodyOnItsWay{std::move(held->transfer), true};
  transfers_.letGo(request);
}

void PagePrefetch::letGoWhatFits() {
  for (auto& [record, page] : pages_.ahead()) {
    if (!std::holds_alternative<BodyHeld>(page->body)) continue;
    if (overTheBound(record)) break;  // in queue order
    letGo(*page);
  }
}

void PagePrefetch::promote(CrawlPage& page) {
  if (const BodyInFlight* transfer = page.inFlight()) transfers_.promote(transfer->request);
  letGo(page);
  letGoWhatFits();
}

void PagePrefetch::dropUpTo(RecordNumber record) {
  // Records the crawl has passed: what was fetched ahead for them is of no more use.
  CrawlPages::Ahead& ahead = pages_.ahead();
  while (!ahead.empty() && ahead.begin()->first <= record) {
    CrawlPage& page = *ahead.begin()->second;
    if (const BodyInFlight* transfer = page.inFlight()) transfers_.cancel(transfer->request);
    ahead.erase(ahead.begin());
  }
  letGoWhatFits();
}

bool PagePrefetch::overTheBound(RecordNumber record) const {
  // The bytes held by every page count; the lengths announced, only those of this page and the
  // pages before it in the queue: those are needed first.
  return bytesHeld() + heldElsewhere_() >= limits_.aheadBytes || committedUpTo(record) >= limits_.aheadBytes;
}

size_t PagePrefetch::committedUpTo(RecordNumber last) const {
  size_t committed = heldElsewhere_();
  for (const auto& [record, page] : pages_.ahead()) {
    if (record > last) break;
    committed += page->bytesHeld();
  }
  return committed;
}

size_t PagePrefetch::bytesHeld() const {
  size_t held = 0;
  for (const auto& [record, page] : pages_.ahead()) held += page->bytesCome();
  return held;
}

}  // namespace harvalo
