// The effects of the crawl's decisions on the files: the store as it will be (the plan), deciding
// (which only queues an effect in the page in hand), applying the effects in the order of the
// pages' turns (crawl_page.h tells a page's whole path and the promise it keeps), and going back
// when the files parted from what was decided.
//
// The plan is the store as it will be once every effect waiting is applied: the queue cursor, the
// record count and the records still to be appended. The crawl takes its next record from it.
// When an effect reaches the files otherwise than decided (a skipped failure of a take or an
// insertion, a page file that could not be written), applying returns a Replan: the crawl gives up
// what it decided from that page on (rollBack) and takes that page up again from the files.
// Deciding only queues; nothing here is applied from inside routing or a wait.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "crawl_outcome.h"
#include "crawl_page.h"
#include "crawl_run.h"
#include "file_download.h"
#include "link_routing.h"

namespace harvalo {

class CrawlEvents;
class CrawlerView;
class FailurePolicy;

class CrawlEffects {
 public:
  // The store as it will be once every effect is applied.
  struct Plan {
    RecordNumber cursor;
    RecordNumber count;
    std::map<RecordNumber, std::u16string> records;  // to be appended, by number: their addresses as stored
    std::set<std::u16string> keys;                   // and as an insertion compares them
  };

  CrawlEffects(std::string folder, CrawlRun& run, CrawlPages& pages, CrawlerView& view, FailurePolicy& policy,
               CrawlEvents& events, FileDownloads& downloads, RecentMediaLinks& recentMedia)
      : folder_(std::move(folder)), run_(run), pages_(pages), view_(view), policy_(policy), events_(events),
        downloads_(downloads), recentMedia_(recentMedia) {}

  // --- Pages ---
  // Pages at their turns whose effects have not all reached the files, the page in hand counted.
  int64_t pagesPending() const;
  // The downloads of the first page still waiting for the files that have not reached them yet,
  // the one waited for included.
  int64_t downloadsLeftOfTheFirstPage() const;
  // The address of the last page whose take reached the files.
  const std::u16string& lastStartedUrl() const { return lastStartedUrl_; }
  void setLastStartedUrl(const std::u16string& address) { lastStartedUrl_ = address; }

  // --- The plan ---
  const Plan& plan() const { return plan_; }
  // The address of `record` once the effects are applied; false when it cannot be read now.
  bool plannedAddress(RecordNumber record, std::u16string& address) const;
  // The plan's cursor moves past the record just decided.
  void passRecord(RecordNumber record);
  // The plan anew from the store and the effects waiting.
  void resetPlan();

  // --- Deciding: only queues, in the page in hand ---
  void decide(TakeRecord take);
  // Its page file, with `text` (the page then holds it for its links) of `contentType`.
  void decideWrite(std::shared_ptr<const std::string> text, const std::string& contentType = {});
  void decide(FinishDownload finish);
  void decide(InsertLink insert);
  void decide(EndTheRun end);
  // The bytes of the page files decided and not yet written.
  size_t bodiesHeld() const;

  // --- Applying: the effects at the front reach the files in order ---
  // Those that are ready: a download waits at the front until its transfer has ended, and once its
  // turn has begun, the crawl waits for it. GoOn when what was ready reached the files.
  Outcome applyReady() { return apply(Mode::kReady); }
  // All of them, each download in turn: Wait while one is on its way.
  Outcome applyAll() { return apply(Mode::kAll); }

  // --- Going back ---
  // The stop: the page in hand is the first one whose effects are still waiting; the pages
  // decided after it are given up, and their records stay queued.
  void keepOnlyThePageInHand();
  // Gives up what was decided from `replan.page` on and restores the state that page began with.
  void rollBack(Replan& replan);
  // Every effect given up (the files are closing).
  void clear();

 private:
  enum class Mode { kReady, kAll };
  void decideEffect(PageEffect::What what);
  Outcome apply(Mode mode);
  // The first page whose effects still wait, or null.
  std::shared_ptr<CrawlPage> frontPage() const;
  Outcome applyFront(CrawlPage& page);
  Outcome applyTake(CrawlPage& page, const TakeRecord& take);
  Outcome applyWrite(CrawlPage& page);
  Outcome applyInsert(CrawlPage& page, const InsertLink& insert);
  // The run ends at `page` for a failure that is not its own: it and every page after it whose
  // take has reached the files wait for the next start (their records' marks written back, the
  // reservation put back), then the user is told `message` and every file closes. End(1).
  Outcome endRequeuing(CrawlPage& page, const std::u16string& message);
  // Only the queueing again.
  void requeueFrom(PageNumber first);
  void discardFrom(PageNumber page);
  // The record an insertion of `link` appends when the effects before it are applied, or none;
  // `place` is where the store looked for it (kept for the insertion: one look per link).
  RecordNumber planInsert(const std::u16string& link, UrlStore::Place& place);

  std::string folder_;
  CrawlRun& run_;
  CrawlPages& pages_;
  CrawlerView& view_;
  FailurePolicy& policy_;
  CrawlEvents& events_;
  FileDownloads& downloads_;
  RecentMediaLinks& recentMedia_;

  Plan plan_;
  std::u16string lastStartedUrl_;
};

}  // namespace harvalo
