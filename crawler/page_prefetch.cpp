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
  for (const auto& [record, page] : ahead) onTheirWay += page->body == PageBody::kOnItsWay ? 1 : 0;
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
    page->asked = askedPageAddress(url, todaysWeb_);
    page->body = PageBody::kOnItsWay;
    ahead[record] = page;
    // The callbacks hold the page weakly: one given up meanwhile is not there.
    const std::weak_ptr<CrawlPage> held = page;
    page->request = transfers_.request(
        page->asked, TransferScheduler::Priority::kAhead,
        [this, held](std::string_view piece) {
          const std::shared_ptr<CrawlPage> p = held.lock();
          return p && receive(*p, piece);
        },
        [held](const HttpResult& result) {
          const std::shared_ptr<CrawlPage> p = held.lock();
          if (!p || p->body != PageBody::kOnItsWay) return;
          p->request = RequestId();
          if (p->everHeld && !result.complete) {
            // Ended while it waited, or after (set aside for the page in hand, or closed by a
            // server tired of waiting): what came is not the page; it is fetched at its turn.
            p->bytes = std::string();
            p->reserved = 0;
            p->body = PageBody::kNotAsked;
            return;
          }
          p->body = PageBody::kArrived;
          p->status = result.status;
          p->contentType = result.contentType;
          p->failureCode = result.failureCode;
        });
  }
  letGoWhatFits();
}

bool PagePrefetch::receive(CrawlPage& page, std::string_view piece) {
  const bool inHand = static_cast<bool>(page.number);  // its turn has come: never held for the bound
  if (page.bytes.empty() && page.reserved == 0) {
    // The length the server announced is held from the first byte on, and taken in one piece of
    // memory when it fits.
    const int64_t announced = transfers_.announcedLength(page.request);
    if (announced > 0) {
      page.reserved = std::min(static_cast<size_t>(announced), limits_.maxPageBytes);
      if (inHand || committedUpTo(page.record) <= limits_.aheadBytes) page.bytes.reserve(page.reserved);
    }
  }
  if (!page.takePiece(piece, limits_.maxPageBytes)) return false;
  // At the bound the page waits, its bytes kept, until the crawl has taken what comes before.
  if (!inHand && !page.held && overTheBound(page.record) &&
      static_cast<int64_t>(page.bytes.size()) != transfers_.announcedLength(page.request)) {
    page.held = true;
    page.everHeld = true;
    transfers_.hold(page.request);
  }
  return true;
}

void PagePrefetch::letGoWhatFits() {
  for (auto& [record, page] : pages_.ahead()) {
    if (!page->held || page->body != PageBody::kOnItsWay) continue;
    if (overTheBound(record)) break;  // in queue order
    page->held = false;
    transfers_.letGo(page->request);
  }
}

void PagePrefetch::promote(CrawlPage& page) {
  transfers_.promote(page.request);
  if (page.held) {
    page.held = false;
    transfers_.letGo(page.request);
  }
  letGoWhatFits();
}

void PagePrefetch::dropUpTo(RecordNumber record) {
  // Records the crawl has passed: what was fetched ahead for them is of no more use.
  CrawlPages::Ahead& ahead = pages_.ahead();
  while (!ahead.empty() && ahead.begin()->first <= record) {
    CrawlPage& page = *ahead.begin()->second;
    if (page.body == PageBody::kOnItsWay) transfers_.cancel(page.request);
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
    committed += std::max(page->bytes.size(), page->reserved);
  }
  return committed;
}

size_t PagePrefetch::bytesHeld() const {
  size_t held = 0;
  for (const auto& [record, page] : pages_.ahead()) held += page->bytes.size();
  return held;
}

}  // namespace harvalo
