// Pages fetched ahead: while the crawl works through the page in hand, the pages of the next
// queued records are fetched, in queue order, and their bodies held in memory until their turn.
//  - At most `pagesOnTheirWay` pages are on their way at once (asked for, not yet arrived), from
//    the records up to `recordsAhead` down the queue from the plan's cursor.
//  - The bodies held, with the bodies decided and waiting for the page file, stay within
//    `aheadBytes` (a page counts the length its server announced from its first byte on): no
//    page is asked for at or above it, and a page that reaches it is held, its bytes kept, and
//    let go in queue order as the crawl takes what came before, or when its turn comes. A page is
//    never fetched twice for the bound; only a held page that the scheduler sets aside for the
//    page in hand, or that fails once held (its server tired of waiting), is fetched again at
//    its turn.
//  - A page is kept for its record and the address it was asked for: a record whose address has
//    changed since (the crawl decided again) is fetched anew. The record is marked visited only at
//    its turn; what was fetched for records the crawl has passed goes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "transfer_scheduler.h"

namespace harvalo {

class PagePrefetch {
 public:
  struct Limits {
    int pagesOnTheirWay = 16;
    int recordsAhead = 64;
    size_t aheadBytes = size_t{64} << 20;
    size_t maxPageBytes = size_t{32} << 20;  // a longer body is cut here, as the page in hand's is
  };
  PagePrefetch(TransferScheduler& transfers, Limits limits, std::function<size_t()> otherBytesHeld)
      : transfers_(transfers), limits_(limits), otherBytesHeld_(std::move(otherBytesHeld)) {}

  // Asks for the pages of records `first` (0: none) to `lastRecord`, at most `recordsAhead` records
  // and `pagesOnTheirWay` pages on their way, while the bytes held allow. `addressOf` gives a
  // record's address as it will be, or false when it cannot be read now: that record and those
  // after it are fetched, or fail, at their turn.
  void fill(int32_t first, int32_t lastRecord, const std::function<bool(int32_t, std::u16string&)>& addressOf);
  // A page for `record` at `address` is on its way or has arrived (not dropped).
  bool holds(int32_t record, const std::string& address) const;
  // The page for `record` is still on its way.
  bool onItsWay(int32_t record) const;
  // The page in hand now waits for it: it starts as soon as one asked for the page in hand would.
  void promote(int32_t record);
  // A page that has arrived: its body, and the status of the server's answer (0: none came).
  struct Arrived {
    std::string body;
    long status = 0;
  };
  // The page for `record` at `address`, when it has arrived; its body is then no more held.
  std::optional<Arrived> take(int32_t record, const std::string& address);
  // Gives up the pages of records up to `record`.
  void dropUpTo(int32_t record);
  void clear();

  // The bytes of the bodies held, counted from the pages (there are at most `recordsAhead`).
  size_t bytesHeld() const;
  size_t pagesHeld() const { return pages_.size(); }

 private:
  enum class State { kOnItsWay, kArrived, kDropped };
  struct Page {
    std::string address;
    std::string body;
    long status = 0;
    TransferScheduler::Request request = 0;
    State state = State::kOnItsWay;
    size_t reserved = 0;    // the announced length, counted as held until the page is taken
    bool held = false;      // held at the bound
    bool everHeld = false;  // a failure after that may be the hold's doing
    bool promoted = false;  // the page in hand waits for it
  };
  void letGoWhatFits();
  // The bytes held and the rest of the lengths announced by the pages of records up to `last`,
  // with the bodies decided elsewhere.
  size_t committedUpTo(int32_t last) const;
  // The page of `record` may read no more now.
  bool overTheBound(int32_t record) const;

  TransferScheduler& transfers_;
  Limits limits_;
  std::function<size_t()> otherBytesHeld_;
  std::map<int32_t, Page> pages_;  // by record number
};

}  // namespace harvalo
