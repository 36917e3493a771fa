// Pages fetched ahead (see page_prefetch.h).
#include "page_prefetch.h"

#include <algorithm>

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
  for (int32_t record = first; record <= last && onTheirWay < limits_.pagesOnTheirWay && allHeld() < limits_.aheadBytes;
       ++record) {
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
      std::string& body = found->second.body;
      const size_t take = std::min(piece.size(), limits_.maxPageBytes - body.size());
      if (allHeld() + take > limits_.aheadBytes) {
        // Too much held: the page is dropped and fetched when its turn comes.
        body = std::string();
        found->second.state = State::kDropped;
        return false;
      }
      body.append(piece.data(), take);
      return body.size() < limits_.maxPageBytes;
    };
    page.request = transfers_.request(page.address, true, receive, [this, record](const HttpResult& result) {
      auto found = pages_.find(record);
      if (found != pages_.end() && found->second.state == State::kOnItsWay) {
        found->second.state = State::kArrived;
        found->second.status = result.status;
      }
    });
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
  if (found != pages_.end()) transfers_.promote(found->second.request);
}

std::optional<PagePrefetch::Arrived> PagePrefetch::take(int32_t record, const std::string& address) {
  auto found = pages_.find(record);
  if (found == pages_.end() || found->second.state != State::kArrived || found->second.address != address) {
    return std::nullopt;
  }
  Arrived arrived{std::move(found->second.body), found->second.status};
  found->second.body = std::string();
  return arrived;
}

void PagePrefetch::dropUpTo(int32_t record) {
  // Records the crawl has passed: what was fetched ahead for them is of no more use.
  while (!pages_.empty() && pages_.begin()->first <= record) {
    Page& page = pages_.begin()->second;
    if (page.state == State::kOnItsWay) transfers_.cancel(page.request);
    pages_.erase(pages_.begin());
  }
}

void PagePrefetch::clear() { pages_.clear(); }

size_t PagePrefetch::bytesHeld() const {
  size_t held = 0;
  for (const auto& [record, page] : pages_) held += page.body.size();
  return held;
}

}  // namespace harvalo
