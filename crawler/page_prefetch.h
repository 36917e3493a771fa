// Pages fetched ahead: while the crawl works through the page in hand, the pages of the next
// queued records are fetched, in queue order, and their bodies held in memory until their turn
// (the stages kFetchedAhead and kArrived of crawl_page.h; the pages are CrawlPages' own).
//  - At most `pagesOnTheirWay` pages are on their way at once (asked for, not yet arrived), from
//    the records up to `recordsAhead` down the queue from the plan's cursor.
//  - The bodies held, with those held at the pages' turns, stay within `aheadBytes` (a page counts
//    the length its server announced from its first byte on): no page is asked for at or above
//    it, and a page that reaches it is held, its bytes kept, and let go in queue order as the
//    crawl takes what came before, or when its turn comes. A page is never fetched twice for the
//    bound; only a held page that the scheduler sets aside for the page in hand, or that fails
//    once held (its server tired of waiting), is fetched again at its turn.
//  - A page is kept for its record and the address it was asked for: at its turn a record whose
//    address has changed since (the crawl decided again) is fetched anew. The record is marked
//    visited only at its turn; what was fetched for records the crawl has passed goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crawl_limits.h"
#include "crawl_page.h"
#include "transfer_scheduler.h"

namespace harvalo {

class PagePrefetch {
 public:
  // `heldElsewhere` gives the bytes held at the pages' turns (CrawlPages::bytesHeldAtTurns);
  // `yieldInHand` lets the window answer while the body of the page in hand comes.
  PagePrefetch(TransferScheduler& transfers, CrawlPages& pages, CrawlLimits limits,
               std::function<size_t()> heldElsewhere, std::function<void()> yieldInHand = [] {})
      : transfers_(transfers),
        pages_(pages),
        limits_(limits),
        heldElsewhere_(std::move(heldElsewhere)),
        yieldInHand_(std::move(yieldInHand)) {}

  // Asks for the pages of records `first` (none: none) to `last`, at most `recordsAhead` records
  // and `pagesOnTheirWay` pages on their way, while the bytes held allow. `addressOf` gives a
  // record's address as it will be, or false when it cannot be read now: that record and those
  // after it are fetched, or fail, at their turn.
  void fill(RecordNumber first, RecordNumber last, const std::function<bool(RecordNumber, std::u16string&)>& addressOf);
  // Every page's body is asked for here, ahead of its turn or at it, and comes through one receiver
  // and one end: `page` (ahead, or the page in hand) asks for `address` (a transfer it had for
  // another ends). Ahead it may be held at the bound; at its turn the window answers every
  // kilobyte; either way it is cut at the page limit, and what the transfer ends with is the
  // page's (a page held once whose transfer fails is asked again at its turn).
  void ask(const std::shared_ptr<CrawlPage>& page, const std::string& address, TransferScheduler::Priority priority);
  // The page in hand now waits for its body fetched ahead: it starts, and reads, as a body asked
  // for the page in hand would.
  void promote(CrawlPage& page);
  // Gives up the pages of records up to `record`, which the crawl has passed.
  void dropUpTo(RecordNumber record);
  // From now on pages are asked for in today's web's form (askedPageAddress).
  void askAsTodaysWeb() { todaysWeb_ = true; }

  // The bytes of the bodies held ahead, counted from the pages (there are at most `recordsAhead`).
  size_t bytesHeld() const;
  size_t pagesHeld() const { return pages_.ahead().size(); }

 private:
  // A piece of a page's body arrives.
  bool receive(CrawlPage& page, std::string_view piece);
  // Its transfer ends.
  static void arrive(CrawlPage& page, const HttpResult& result);
  // A held page reads on; one not held stays as it is.
  void letGo(CrawlPage& page);
  void letGoWhatFits();
  // The bytes held and the rest of the lengths announced by the pages of records up to `last`,
  // with the bytes held elsewhere.
  size_t committedUpTo(RecordNumber last) const;
  // The page of `record` may read no more now.
  bool overTheBound(RecordNumber record) const;

  TransferScheduler& transfers_;
  CrawlPages& pages_;
  CrawlLimits limits_;
  bool todaysWeb_ = false;
  std::function<size_t()> heldElsewhere_;
  std::function<void()> yieldInHand_;
};

}  // namespace harvalo
