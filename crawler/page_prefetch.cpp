// Pages fetched ahead (see page_prefetch.h).
#include "page_prefetch.h"

#include <algorithm>
#include <limits>

#include "cp932.h"

namespace harvalo {

void PagePrefetch::fill(int32_t first, int32_t lastRecord,
                        const std::function<bool(int32_t, std::u16string&)>& addressOf) {
  if (first == 0) return;
  // Pages on their way count against `pagesOnTheirWay`; pages that have arrived count only by their
  // bytes, so the places stay busy while the crawl works through what has come.
  int onTheirWay = 0;
  for (const auto& [record, page] : pages_) onTheirWay += page.state == State::kOnItsWay ? 1 : 0;
  const int32_t last = std::min<int32_t>(lastRecord, first + limits_.recordsAhead - 1);
  // Pages asked for here hold nothing yet: the room is the same for the whole look down the queue.
  const bool room = committedUpTo(std::numeric_limits<int32_t>::max()) < limits_.aheadBytes;
  for (int32_t record = first; room && record <= last && onTheirWay < limits_.pagesOnTheirWay; ++record) {
    if (pages_.count(record) != 0) continue;
    std::u16string url;
    if (!addressOf(record, url)) return;
    if (url.empty()) continue;
    ++onTheirWay;
    Page& page = pages_[record];
    page.address = toCp932(url);
    // The callbacks find their page by its record: one given up meanwhile is not there.
    auto receive = [this, record](std::string_view piece) {
      auto found = pages_.find(record);
      if (found == pages_.end()) return false;
      Page& ahead = found->second;
      std::string& body = ahead.body;
      if (body.empty() && ahead.reserved == 0) {
        // The length the server announced is held from the first byte on, and taken in one piece
        // of memory when it fits.
        const int64_t announced = transfers_.announcedLength(ahead.request);
        if (announced > 0) {
          ahead.reserved = std::min(static_cast<size_t>(announced), limits_.maxPageBytes);
          if (ahead.promoted || committedUpTo(record) <= limits_.aheadBytes) body.reserve(ahead.reserved);
        }
      }
      const size_t take = std::min(piece.size(), limits_.maxPageBytes - body.size());
      body.append(piece.data(), take);
      if (body.size() >= limits_.maxPageBytes) return false;
      // At the bound the page waits, its bytes kept, until the crawl has taken what comes before.
      if (!ahead.promoted && !ahead.held && overTheBound(record) &&
          static_cast<int64_t>(body.size()) != transfers_.announcedLength(ahead.request)) {
        ahead.held = true;
        ahead.everHeld = true;
        transfers_.hold(ahead.request, true);
      }
      return true;
    };
    page.request = transfers_.request(page.address, true, receive, [this, record](const HttpResult& result) {
      auto found = pages_.find(record);
      if (found == pages_.end() || found->second.state != State::kOnItsWay) return;
      Page& ended = found->second;
      if (ended.everHeld && !result.complete) {
        // Ended while it waited, or after (set aside for the page in hand, or closed by a server
        // tired of waiting): what came is not the page; it is fetched at its turn.
        ended.body = std::string();
        ended.reserved = 0;
        ended.state = State::kDropped;
        return;
      }
      ended.state = State::kArrived;
      ended.status = result.status;
    });
  }
  letGoWhatFits();
}

void PagePrefetch::letGoWhatFits() {
  for (auto& [record, page] : pages_) {
    if (!page.held || page.state != State::kOnItsWay) continue;
    if (!page.promoted && overTheBound(record)) break;  // in queue order
    page.held = false;
    transfers_.hold(page.request, false);
  }
}

bool PagePrefetch::holds(int32_t record, const std::string& address) const {
  auto found = pages_.find(record);
  return found != pages_.end() && found->second.address == address && found->second.state != State::kDropped;
}

bool PagePrefetch::onItsWay(int32_t record) const {
  auto found = pages_.find(record);
  return found != pages_.end() && found->second.state == State::kOnItsWay;
}

void PagePrefetch::promote(int32_t record) {
  auto found = pages_.find(record);
  if (found == pages_.end()) return;
  found->second.promoted = true;  // the page in hand: never held for the bound
  transfers_.promote(found->second.request);
  if (found->second.held) {
    found->second.held = false;
    transfers_.hold(found->second.request, false);
  }
}

std::optional<PagePrefetch::Arrived> PagePrefetch::take(int32_t record, const std::string& address) {
  auto found = pages_.find(record);
  if (found == pages_.end() || found->second.state != State::kArrived || found->second.address != address) {
    return std::nullopt;
  }
  Arrived arrived{std::move(found->second.body), found->second.status};
  found->second.body = std::string();
  found->second.reserved = 0;
  letGoWhatFits();
  return arrived;
}

void PagePrefetch::dropUpTo(int32_t record) {
  // Records the crawl has passed: what was fetched ahead for them is of no more use.
  while (!pages_.empty() && pages_.begin()->first <= record) {
    Page& page = pages_.begin()->second;
    if (page.state == State::kOnItsWay) transfers_.cancel(page.request);
    pages_.erase(pages_.begin());
  }
  letGoWhatFits();
}

void PagePrefetch::clear() { pages_.clear(); }

bool PagePrefetch::overTheBound(int32_t record) const {
  // The bytes held by every page count; the lengths announced, only those of this page and the
  // pages before it in the queue: those are needed first.
  return bytesHeld() + otherBytesHeld_() >= limits_.aheadBytes || committedUpTo(record) >= limits_.aheadBytes;
}

size_t PagePrefetch::committedUpTo(int32_t last) const {
  size_t committed = otherBytesHeld_();
  for (const auto& [record, page] : pages_) {
    if (record > last) break;
    committed += std::max(page.body.size(), page.reserved);
  }
  return committed;
}

size_t PagePrefetch::bytesHeld() const {
  size_t held = 0;
  for (const auto& [record, page] : pages_) held += page.body.size();
  return held;
}

}  // namespace harvalo
