// The page in hand's body (see crawler.h): taken from the pages fetched ahead, or fetched now with
// the window's events processed while it arrives; its page file decided; its links extracted and
// routed.
#include "crawler.h"

#include <algorithm>

#include "cp932.h"
#include "crawler_texts.h"
#include "crawler_view.h"
#include "download_name.h"
#include "link_extraction.h"
#include "page_encoding.h"
#include "todays_links.h"
#include "web_address.h"

namespace harvalo {

Outcome Crawler::fetch() {
  const std::shared_ptr<CrawlPage> page = pages_.inHand();
  if (page->address.empty()) return goTo(Route{});  // the page file keeps the previous page
  // The box shows the page fetched, unless the user has typed into it since this page's turn took
  // it: what the user typed is never overwritten, and the next page's turn takes it.
  const bool shown = !view_.addressEdited();
  if (shown) {
    view_.setAddressText(page->address);
    view_.repaintAddress();
  }
  events_.yieldEvents();
  events_.yieldEvents();

  // The box shown may have been changed by the user during the yields: its text now is what is
  // fetched.
  const std::string address = askedPageAddress(shown ? view_.addressText() : page->address, run_.todaysKinds);
  if (shown) view_.addressTaken();
  if (page->record && page->body != PageBody::kNotAsked && page->asked == address) {
    // Fetched ahead, cut at the page limit as it came: the same bytes. Still on its way, it is now
    // what the crawl waits for.
    if (page->body == PageBody::kOnItsWay) prefetch_.promote(*page);
    fetchAhead();
  } else {
    askNow(page, address);
  }
  return goTo(AwaitBody{});
}

void Crawler::askNow(const std::shared_ptr<CrawlPage>& page, const std::string& address) {
  if (page->body == PageBody::kOnItsWay) transfers_.cancel(page->request);  // fetched ahead for another address
  page->bytes = std::string();
  page->reserved = 0;
  page->held = false;
  page->everHeld = false;
  page->status = 0;
  page->failureCode = 0;
  page->asked = address;
  page->body = PageBody::kOnItsWay;
  // The callbacks hold the page weakly: one given up meanwhile is not there.
  const std::weak_ptr<CrawlPage> held = page;
  auto receive = [this, held](std::string_view piece) {
    const std::shared_ptr<CrawlPage> p = held.lock();
    if (!p) return false;
    // The window answers as every kilobyte of the page comes.
    constexpr size_t kChunk = 1024;
    for (size_t at = 0; at < piece.size(); at += kChunk) {
      events_.yieldEvents();
      if (!p->takePiece(piece.substr(at, kChunk), limits_.maxPageBytes)) return false;
    }
    return true;
  };
  // No failure of the transfer reaches the crawl: what arrived is the page.
  auto done = [held](const HttpResult& result) {
    const std::shared_ptr<CrawlPage> p = held.lock();
    if (!p || p->body != PageBody::kOnItsWay) return;
    p->request = RequestId();
    p->body = PageBody::kArrived;
    p->status = result.status;
    p->contentType = result.contentType;
    p->failureCode = result.failureCode;
  };
  page->request = transfers_.request(address, TransferScheduler::Priority::kPageInHand, receive, done);
  fetchAhead();  // the next queued pages, after the page in hand
}

Outcome Crawler::awaitBody() {
  if (severalInFlight()) {
    Outcome applied = effects_.applyReady();
    if (!applied.goesOn()) return applied;
  }
  const std::shared_ptr<CrawlPage> page = pages_.inHand();
  switch (page->body) {
    case PageBody::kOnItsWay:
      fetchAhead();  // the places that pages ahead left free as they arrived
      return Outcome::wait();
    case PageBody::kNotAsked:
      // Fetched ahead and given up while the crawl waited for it (it failed once held): now.
      askNow(page, page->asked);
      return Outcome::goOn();
    case PageBody::kArrived:
      break;
  }
  return pageArrived();
}

Outcome Crawler::pageArrived() {
  const std::shared_ptr<CrawlPage> page = pages_.inHand();
  // A failure that says no page can be fetched now (no network) is no fault of the page: the run
  // ends at its turn, in queue order, and the page waits for the next start.
  if (std::optional<std::u16string> trouble = policy_.endingTrouble(page->failureCode)) {
    prefetch_.dropUpTo(page->record);
    effects_.decide(EndTheRun{std::move(*trouble)});
    return goTo(EndAtItsTurn{});
  }
  ++run_.pagesAsked;
  if (page->status != 0) run_.pageAnswered = true;
  if (run_.untrustedSite.empty() && troubleOf(page->failureCode) == TransferTrouble::kUntrustedCertificate) {
    // The scheme and host, as a user names a site.
    const std::optional<LinkParts> parts = splitLink(page->address);
    run_.untrustedSite = parts ? parts->hostPart : page->address;
  }
  prefetch_.dropUpTo(page->record);
  events_.yieldEvents();

  events_.yieldEvents();
  // The page file is rewritten in place for every page; it matters only until the next one. It is
  // written when the page's turn comes; the crawl reads the page from memory meanwhile.
  auto text = std::make_shared<const std::string>(std::move(page->bytes));
  page->bytes = std::string();
  page->reserved = 0;

  if (!view_.addressEdited()) {
    view_.setAddressText(kIdleAddress);
    view_.repaintAddress();
  }
  events_.yieldEvents();
  effects_.decideWrite(std::move(text), page->contentType);
  return goTo(Write{});
}

Outcome Crawler::route(std::string_view page, std::string_view contentType) {
  const std::shared_ptr<CrawlPage> inHand = pages_.inHand();
  fetchAhead();
  if (!run_.todaysKinds) {
    extractLinks(page, inHand->address, links_, events_);
    return routeTheLinks();
  }
  // Today's web: the page read in its own encoding; its stylesheets are fetched before any of its
  // pictures is named.
  const bool cut = page.size() >= limits_.maxPageBytes;
  extractTodaysLinks(readPageText(page, contentType, cut), inHand->address, run_.mediaOption, links_, events_);
  return goTo(AwaitStylesheets{});
}

Outcome Crawler::awaitStylesheets() {
  if (!stylesheets_.known(links_.embedded, links_.encoding)) {
    // Meanwhile what is ready reaches the files (several in flight), as while a page's body comes.
    if (severalInFlight()) {
      Outcome applied = effects_.applyReady();
      if (!applied.goesOn()) return applied;
    }
    fetchAhead();
    return Outcome::wait();
  }
  links_.embedded = stylesheets_.expanded(links_.embedded);
  return routeTheLinks();
}

Outcome Crawler::routeTheLinks() {
  const std::shared_ptr<CrawlPage> inHand = pages_.inHand();
  // Routing decides: a download starts and waits for its turn, a page link waits for its insertion.
  LinkRoutes routes;
  routes.download = [this](const MediaDownload& file) {
    if (std::shared_ptr<Download> download = downloads_.start(file)) {
      effects_.decide(FinishDownload{std::move(download)});
    }
  };
  routes.storePage = [this](const std::u16string& link) { effects_.decide(InsertLink{link, RecordNumber(), {}}); };
  routeLinks(links_, MediaChoice{run_.mediaOption, run_.todaysKinds}, recentMedia_, routes, events_);
  fetchAhead();
  inHand->decided = true;
  return goTo(FinishPage{});
}

void Crawler::fetchAhead() {
  if (!severalInFlight()) return;
  prefetch_.fill(effects_.plan().cursor, effects_.plan().count,
                 [this](RecordNumber record, std::u16string& address) { return effects_.plannedAddress(record, address); });
}

}  // namespace harvalo
