// The page fetch (see crawler.h): the body of the current address, from the pages fetched ahead or
// fetched now with the window's events processed while it arrives; its page file decided.
#include "crawler.h"

#include <algorithm>

#include "cp932.h"
#include "crawler_texts.h"
#include "crawler_view.h"

namespace harvalo {

std::optional<Replan> Crawler::fetchPage(int32_t record) {
  if (run_.currentUrl.empty()) return std::nullopt;  // the page file keeps the previous page
  // The box shows the page fetched, unless the user has typed into it since this page's turn took
  // it: what the user typed is never overwritten, and the next page's turn takes it.
  const bool shown = !view_.addressEdited();
  if (shown) {
    view_.setAddressText(run_.currentUrl);
    view_.repaintAddress();
  }
  events_.yieldEvents();
  run_.pageText.clear();
  events_.yieldEvents();

  // The box shown may have been changed by the user during the yields: its text now is what is
  // fetched.
  const std::string address = toCp932(shown ? view_.addressText() : run_.currentUrl);
  if (shown) view_.addressTaken();
  if (record != 0 && prefetch_.holds(record, address)) {
    // Fetched ahead, cut at the page limit as it came: the same bytes. Still on its way, it is now
    // what the crawl waits for.
    prefetch_.promote(record);
    fetchAhead();
    if (std::optional<Replan> replan = waitApplying([this, record] { return !prefetch_.onItsWay(record); })) {
      return replan;
    }
  }
  std::optional<PagePrefetch::Arrived> ahead = record != 0 ? prefetch_.take(record, address) : std::nullopt;
  long status = 0;
  if (ahead) {
    run_.pageText = std::move(ahead->body);
    status = ahead->status;
  } else {
    cancelPageInHand();  // a page given up on the way
    inHand_.emplace();
    auto receive = [this](std::string_view piece) {
      std::string& body = inHand_->body;
      constexpr size_t kChunk = 1024;
      for (size_t at = 0; at < piece.size(); at += kChunk) {
        events_.yieldEvents();
        const size_t room = limits_.maxPageBytes - body.size();
        const size_t take = std::min({kChunk, piece.size() - at, room});
        body.append(piece.data() + at, take);
        if (body.size() >= limits_.maxPageBytes) return false;
      }
      return true;
    };
    // No failure of the transfer reaches the crawl: what arrived is the page.
    inHand_->request = transfers_.request(address, false, receive, [this](const HttpResult& result) {
      inHand_->state = TransferState::kEnded;
      inHand_->status = result.status;
    });
    fetchAhead();  // the next queued pages, after the page in hand
    if (std::optional<Replan> replan = waitApplying([this] { return inHand_->state == TransferState::kEnded; })) {
      return replan;
    }
    run_.pageText = std::move(inHand_->body);
    status = inHand_->status;
    inHand_.reset();
  }
  ++run_.pagesAsked;
  if (status != 0) run_.pageAnswered = true;
  prefetch_.dropUpTo(record);
  events_.yieldEvents();

  events_.yieldEvents();
  // The page file is rewritten in place for every page; it matters only until the next one. It is
  // written when the page's turn comes; the crawl reads the page from memory meanwhile.
  run_.pageFileHoldsPage = true;
  auto body = std::make_shared<const std::string>(run_.pageText);

  if (!view_.addressEdited()) {
    view_.setAddressText(kIdleAddress);
    view_.repaintAddress();
  }
  events_.yieldEvents();
  effects_.decide(CrawlEffects::WritePage{std::move(body)});
  // One transfer at a time: the page file is written before the links are read.
  return pipelined() ? effects_.applyReady() : effects_.applyAll();
}

void Crawler::fetchAhead() {
  if (!pipelined()) return;
  prefetch_.fill(effects_.plan().cursor, effects_.plan().count,
                 [this](int32_t record, std::u16string& address) { return effects_.plannedAddress(record, address); });
}

void Crawler::cancelPageInHand() {
  if (inHand_ && inHand_->state == TransferState::kOnItsWay) transfers_.cancel(inHand_->request);
  inHand_.reset();
}

}  // namespace harvalo
