// The page fetch: the body of the current address into the page file "geturl.txt", with the
// window's events processed while it arrives; the pages of the next queued records fetched ahead
// meanwhile; and the loop that moves every transfer in flight along.
#include "crawler.h"

#include <chrono>

#include "cp932.h"
#include "crawler_view.h"
#include "failure.h"
#include "file.h"
#include "formats.h"
#include "http_client.h"
#include "services.h"

namespace harvalo {

namespace {
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void Crawler::yield() {
  platform_.yieldEvents();
  // The transfers in flight move on while the crawl works through a page.
  if (!stepping_ && !transfers_.idle() && steadyNs() - lastStepNs_ >= 2'000'000) stepTransfers(0);
}

void Crawler::stepTransfers(int waitMs) {
  stepping_ = true;
  try {
    transfers_.step(waitMs);
  } catch (...) {
    stepping_ = false;
    throw;
  }
  stepping_ = false;
  lastStepNs_ = steadyNs();
}

void Crawler::waitUntil(const std::function<bool()>& ready) {
  while (!ready()) {
    stepTransfers(10);
    platform_.yieldEvents();
  }
}

void Crawler::fetchPage(int32_t record) {
  if (run_.currentUrl.empty()) return;  // the page file keeps the previous page
  view_.setAddressText(run_.currentUrl);
  view_.repaintAddress();
  yield();
  run_.pageText.clear();
  yield();

  // While the page comes, the decisions before it reach the files as they are ready.
  auto waitApplying = [this](const std::function<bool()>& ready) {
    waitUntil([&] {
      if (pipelined()) applyEffects(false);
      return ready();
    });
  };
  // The box may have been changed by the user during the yields: its text now is what is fetched.
  const std::string address = toCp932(view_.addressText());
  std::string& page = run_.pageText;
  auto ahead = ahead_.find(record);
  if (record != 0 && ahead != ahead_.end() && ahead->second.address == address && !ahead->second.dropped) {
    // Fetched ahead, cut at the page limit as it came: the same bytes. Still on its way, it is now
    // the page in hand.
    transfers_.promote(ahead->second.request);
    fetchAhead();
    const int32_t key = record;
    waitApplying([this, key] {
      auto found = ahead_.find(key);
      return found == ahead_.end() || found->second.done || found->second.dropped;
    });
    ahead = ahead_.find(record);
  }
  if (record != 0 && ahead != ahead_.end() && ahead->second.done && !ahead->second.dropped &&
      ahead->second.address == address) {
    aheadHeld_ -= ahead->second.body.size();
    page = std::move(ahead->second.body);
    ahead->second.body.clear();
  } else {
    if (!inHand_.done) transfers_.cancel(inHand_.request);  // a page given up on the way
    inHand_ = InHand{};
    inHand_.done = false;
    auto receive = [this](std::string_view piece) {
      std::string& body = inHand_.body;
      constexpr size_t kChunk = 1024;
      for (size_t at = 0; at < piece.size(); at += kChunk) {
        yield();
        size_t room = limits_.maxPageBytes - body.size();
        size_t take = std::min({kChunk, piece.size() - at, room});
        body.append(piece.data() + at, take);
        if (body.size() >= limits_.maxPageBytes) return false;
      }
      return true;
    };
    // No failure of the transfer reaches the crawl: what arrived is the page.
    inHand_.request = transfers_.request(address, false, receive, [this](const HttpResult&) { inHand_.done = true; });
    fetchAhead();  // the next queued pages, after the page in hand
    waitApplying([this] { return inHand_.done; });
    page = std::move(inHand_.body);
    inHand_.body = std::string();
  }
  dropAhead(record);
  yield();

  yield();
  // The page file is rewritten in place for every page; it matters only until the next one. It is
  // written when the page's turn comes; the crawl reads the page from memory meanwhile.
  pageFileHoldsPage_ = true;
  decidedBytes_ += page.size();
  Effect write(EffectKind::kWritePage, plannerPage_);
  write.body = std::make_shared<const std::string>(page);

  view_.setAddressText(u"http://");
  view_.repaintAddress();
  yield();
  decide(std::move(write));
}

void Crawler::fetchAhead() {
  if (!pipelined() || plan_.cursor == 0) return;
  const int32_t first = plan_.cursor;
  const int32_t last = std::min<int32_t>(plan_.count, first + limits_.pagesAhead - 1);
  for (int32_t record = first; record <= last && bytesHeld() < limits_.aheadBytes; ++record) {
    if (ahead_.count(record) != 0) continue;
    std::u16string url;
    if (!plannedAddress(record, url)) return;  // the record is fetched, or fails, when its turn comes
    if (url.empty()) continue;
    AheadPage& entry = ahead_[record];
    entry.address = toCp932(url);
    auto receive = [this, record](std::string_view piece) {
      auto found = ahead_.find(record);
      if (found == ahead_.end()) return false;
      std::string& body = found->second.body;
      const size_t take = std::min(piece.size(), limits_.maxPageBytes - body.size());
      if (bytesHeld() + take > limits_.aheadBytes) {
        // Too much held: the page is dropped and fetched when its turn comes.
        aheadHeld_ -= body.size();
        body = std::string();
        found->second.dropped = true;
        return false;
      }
      body.append(piece.data(), take);
      aheadHeld_ += take;
      return body.size() < limits_.maxPageBytes;
    };
    entry.request = transfers_.request(entry.address, true, receive, [this, record](const HttpResult&) {
      auto found = ahead_.find(record);
      if (found != ahead_.end()) found->second.done = true;
    });
  }
}

void Crawler::dropAhead(int32_t upTo) {
  // Records the crawl has passed: what was fetched ahead for them is of no more use.
  while (!ahead_.empty() && ahead_.begin()->first <= upTo) {
    AheadPage& page = ahead_.begin()->second;
    if (!page.done) transfers_.cancel(page.request);
    aheadHeld_ -= page.body.size();
    ahead_.erase(ahead_.begin());
  }
}

}  // namespace harvalo
