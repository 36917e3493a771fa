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
  const std::u16string& chosen = page->turn->address;
  if (chosen.empty()) return goTo(Route{});  // the page file keeps the previous page
  // The box shows the page fetched, unless the user has typed into it since this page's turn took
  // it: what the user typed is never overwritten, and the next page's turn takes it.
  const bool shown = !view_.addressEdited();
  if (shown) {
    view_.setAddressText(chosen);
    view_.repaintAddress();
  }
  events_.yieldEvents();
  events_.yieldEvents();

  // The box shown may have been changed by the user during the yields: its text now is what is
  // fetched.
  const std::string address = askedPageAddress(shown ? view_.addressText() : chosen, run_.todaysKinds);
  if (shown) view_.addressTaken();
  const std::string* asked = page->asked();
  if (page->record && asked != nullptr && *asked == address) {
    // Fetched ahead, cut at the page limit as it came: the same bytes. Still on its way, it is now
    // what the crawl waits for.
    if (page->inFlight() != nullptr) prefetch_.promote(*page);
    fetchAhead();
  } else {
    askNow(page, address);
  }
  return goTo(AwaitBody{});
}

void Crawler::askNow(const std::shared_ptr<CrawlPage>& page, const std::string& address) {
  prefetch_.ask(page, address, TransferScheduler::Priority::kPageInHand);
  fetchAhead();  // the next queued pages, after the page in hand
}

Outcome Crawler::awaitBody() {
  if (severalInFlight()) {
    Outcome applied = effects_.applyReady();
    if (!applied.goesOn()) return applied;
  }
  const std::shared_ptr<CrawlPage> page = pages_.inHand();
  if (page->inFlight() != nullptr) {
    fetchAhead();  // the places that pages ahead left free as they arrived
    return Outcome::wait();
  }
  if (const auto* notAsked = std::get_if<BodyNotAsked>(&page->body)) {
    // Fetched ahead and given up while the crawl waited for it (it failed once held): now.
    askNow(page, std::string(notAsked->again));
    return Outcome::goOn();
  }
  return pageArrived();
}

Outcome Crawler::pageArrived() {
  const std::shared_ptr<CrawlPage> page = pages_.inHand();
  BodyArrived& body = std::get<BodyArrived>(page->body);
  const std::u16string& address = page->turn->address;
  // A failure that says no page can be fetched now (no network) is no fault of the page: the run
  // ends at its turn, in queue order, and the page waits for the next start.
  if (std::optional<std::u16string> trouble = policy_.endingTrouble(body.failureCode)) {
    prefetch_.dropUpTo(page->record);
    effects_.decide(EndTheRun{std::move(*trouble)});
    return goTo(EndAtItsTurn{});
  }
  ++run_.pagesAsked;
  if (body.status != 0) run_.pageAnswered = true;
  if (run_.untrustedSite.empty() && troubleOf(body.failureCode) == TransferTrouble::kUntrustedCertificate) {
    // The scheme and host, as a user names a site.
    const std::optional<LinkParts> parts = splitLink(address);
    run_.untrustedSite = parts ? parts->hostPart : address;
  }
  prefetch_.dropUpTo(page->record);
  events_.yieldEvents();

  events_.yieldEvents();
  // The page file is rewritten in place for every page; it matters only until the next one. It is
  // written when the page's turn comes; the crawl reads the page from memory meanwhile.
  auto text = std::make_shared<const std::string>(std::move(body.bytes));
  body.bytes = std::string();
  body.reserved = 0;

  if (!view_.addressEdited()) {
    view_.setAddressText(kIdleAddress);
    view_.repaintAddress();
  }
  events_.yieldEvents();
  effects_.decideWrite(std::move(text), body.contentType);
  return goTo(Write{});
}

Outcome Crawler::route(std::string_view page, std::string_view contentType) {
  const std::shared_ptr<CrawlPage> inHand = pages_.inHand();
  fetchAhead();
  if (!run_.todaysKinds) {
    extractLinks(page, inHand->turn->address, links_, events_);
    return routeTheLinks();
  }
  // Today's web: the page read in its own encoding; its stylesheets are fetched before any of its
  // pictures is named.
  const bool cut = page.size() >= limits_.maxPageBytes;
  extractTodaysLinks(readPageText(page, contentType, cut), inHand->turn->address, run_.mediaOption, links_, events_);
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
  const std::string* asked = inHand->asked();
  const std::string page = asked != nullptr ? *asked : askedPageAddress(inHand->turn->address, run_.todaysKinds);
  routes.download = [this, &page](const MediaDownload& file) {
    if (std::shared_ptr<Download> download = downloads_.start(file, page)) {
      effects_.decide(FinishDownload{std::move(download)});
    }
  };
  routes.storePage = [this](const std::u16string& link) { effects_.decide(InsertLink{link, RecordNumber(), {}}); };
  routeLinks(links_, MediaChoice{run_.mediaOption, run_.todaysKinds}, recentMedia_, routes, events_);
  fetchAhead();
  inHand->turn->decided = true;
  return goTo(FinishPage{});
}

void Crawler::fetchAhead() {
  if (!severalInFlight()) return;
  prefetch_.fill(effects_.plan().cursor, effects_.plan().count,
                 [this](RecordNumber record, std::u16string& address) { return effects_.plannedAddress(record, address); });
}

}  // namespace harvalo
