// The life of a page, from its decision to its effects in the files.
//
// A page goes: queued (a record of the store, or an address in the box) → taken (its record marked
// visited) → fetched (now, or ahead: page_prefetch.h) → written to the page file → its links
// routed → its downloads finished in link order (file_download.h) → its page links inserted into
// the store. The crawl decides a page as soon as its body is there, up to `pagesAhead` pages before
// the page's effects reach the files; the effects wait here, in the order of a crawl of one
// transfer at a time, and reach the files in that order, at the points the crawl loop names
// (applyReady, applyAll). So the one promise holds: the store, the page file, the downloads and
// the counts shown are exactly those of a crawl of one transfer at a time, and a failure that ends
// the run ends it at the same point.
//
// The plan is the store as it will be once every effect waiting here is applied: the queue cursor,
// the record count and the records still to be appended. The crawl takes its next record from it.
// When an effect reaches the files otherwise than decided (a skipped failure of a take or an
// insertion, a page file that could not be written), applying returns a Replan: the crawl gives up
// what it decided from that page on (rollBack) and takes that page up again from the files.
// Deciding only queues; nothing here is applied from inside routing or a wait.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "crawl_run.h"
#include "file_download.h"
#include "link_routing.h"

namespace harvalo {

class CrawlEvents;
class CrawlerView;
class FailurePolicy;

// Where the crawl takes up a page again after a rollback.
struct Replan {
  enum class Resume {
    kNewPage,        // decide the page anew
    kTakenPage,      // its record was taken from the store, otherwise than decided: fetch what it gave
    kLinksFromFile,  // its page file could not be written: its links come from what the file holds
  };
  Replan() = default;
  Replan(Resume r, int64_t p, int32_t taken = 0) : resume(r), page(p), record(taken) {}

  Resume resume = Resume::kNewPage;
  int64_t page = 0;          // the page given up and taken up again (a page sequence number)
  int32_t record = 0;        // kTakenPage: the record taken
  std::u16string address;    // kLinksFromFile: the page's address (set by rollBack)
};

class CrawlEffects {
 public:
  // The effect kinds, each with what it needs.
  struct TakeRecord {
    int32_t record = 0;       // 0: an address from the box, taken from no record
    std::u16string address;   // what the take is to give
  };
  struct WritePage {
    std::shared_ptr<const std::string> body;
  };
  struct FinishDownload {
    std::shared_ptr<Download> download;
  };
  struct InsertLink {
    std::u16string link;
    int32_t plannedRecord = 0;  // the record it appends as decided, 0 for none
  };
  using Kind = std::variant<TakeRecord, WritePage, FinishDownload, InsertLink>;

  // The store as it will be once every effect is applied.
  struct Plan {
    int32_t cursor = 0;
    int32_t count = 0;
    std::map<int32_t, std::u16string> records;  // to be appended, by number: their addresses as stored
    std::set<std::u16string> keys;              // and as an insertion compares them
  };

  CrawlEffects(std::string folder, CrawlRun& run, CrawlerView& view, FailurePolicy& policy, CrawlEvents& events,
               FileDownloads& downloads, RecentMediaLinks& recentMedia)
      : folder_(std::move(folder)), run_(run), view_(view), policy_(policy), events_(events), downloads_(downloads),
        recentMedia_(recentMedia) {}

  // --- Pages ---
  // Begins the next page (its sequence number), remembering what going back to it restores.
  void beginPage(const std::u16string& address);
  // Pages decided whose effects have not all reached the files.
  int64_t pagesPending() const;
  // The address of the last page whose take reached the files.
  const std::u16string& lastStartedUrl() const { return lastStartedUrl_; }
  void setLastStartedUrl(const std::u16string& address) { lastStartedUrl_ = address; }

  // --- The plan ---
  const Plan& plan() const { return plan_; }
  // The address of `record` once the effects are applied; false when it cannot be read now.
  bool plannedAddress(int32_t record, std::u16string& address) const;
  // The plan's cursor moves past the record just decided.
  void passRecord(int32_t record);
  // The plan anew from the store and the effects waiting.
  void resetPlan();

  // --- Deciding: only queues ---
  void decide(Kind what);
  // The bytes of the page bodies decided and not yet written.
  size_t bodiesHeld() const { return bodiesHeld_; }

  // --- Applying: the effects at the front reach the files in order ---
  // Those that are ready (a download waits at the front until its transfer has ended).
  std::optional<Replan> applyReady() { return apply(false); }
  // All of them, waiting for each download in turn.
  std::optional<Replan> applyAll() { return apply(true); }

  // --- Going back ---
  // The stop: the page in hand is the first one whose effects are still waiting; the pages
  // decided after it are given up, and their records stay queued.
  void keepOnlyThePageInHand();
  // Gives up what was decided from `replan.page` on and restores the state that page began with.
  void rollBack(Replan& replan);
  // Every effect given up (the files are closing).
  void clear();

 private:
  struct Effect {
    int64_t page = 0;     // the page that decided it
    std::u16string box;   // the address box when it was decided: what it shows at its turn
    Kind what;
  };
  // A page as its turn began: what going back to it restores.
  struct PageTurn {
    int64_t page = 0;
    RecentMediaLinks recentMedia;
    std::u16string address;
  };

  std::optional<Replan> apply(bool all);
  std::optional<Replan> applyFront();
  std::optional<Replan> applyTake(int64_t page, const TakeRecord& take);
  std::optional<Replan> applyWrite(int64_t page, const WritePage& write);
  std::optional<Replan> applyInsert(int64_t page, const InsertLink& insert);
  // The only changes of effects_, and so of bodiesHeld_, but clear().
  void pushBack(Effect effect);
  Effect popFront();
  void popBack();
  void discardFrom(int64_t page);
  // The record an insertion of `link` appends when the effects before it are applied, or 0.
  int32_t planInsert(const std::u16string& link);

  std::string folder_;
  CrawlRun& run_;
  CrawlerView& view_;
  FailurePolicy& policy_;
  CrawlEvents& events_;
  FileDownloads& downloads_;
  RecentMediaLinks& recentMedia_;

  std::deque<Effect> effects_;
  size_t bodiesHeld_ = 0;  // the sum of the WritePage bodies in effects_
  std::deque<PageTurn> pages_;  // from the page of the first effect waiting to the page in hand
  int64_t plannerPage_ = 0;     // the page last begun
  Plan plan_;
  std::u16string lastStartedUrl_;
};

}  // namespace harvalo
