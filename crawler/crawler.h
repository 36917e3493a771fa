// The crawler's engine: start-up, the crawl loop, the page fetch, the stop button and the ends of
// a run. Plain C++: it reaches the window, the platform and the network only through CrawlerView,
// Platform and HttpClient, so it runs in tests without a display.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "crawl_run.h"
#include "failure_policy.h"
#include "file.h"
#include "file_lock.h"
#include "http_client.h"
#include "link_routing.h"
#include "page_links.h"
#include "services.h"
#include "transfer_scheduler.h"

namespace harvalo {

class CrawlerView;
class HttpClient;
class Platform;

struct CrawlLimits {
  // A page body longer than this is cut here and the transfer ended (a stream behind a page
  // address would otherwise fill the memory).
  size_t maxPageBytes = size_t{32} << 20;
  // A download that grows past this (a stream behind a video address) is abandoned.
  int64_t maxDownloadBytes = int64_t{2} << 30;
  // Transfers in flight at once, in all and to one server. With one, the crawl fetches one
  // address at a time and fetches no page ahead: the reference that every crawl's files equal.
  int transfers = 8;
  int transfersPerServer = 4;
  // Pages of the next queued records fetched ahead while the page in hand is worked through: at
  // most this many records ahead, holding at most this many bytes of bodies in all.
  int pagesAhead = 8;
  size_t aheadBytes = size_t{64} << 20;

  static CrawlLimits oneAtATime() {
    CrawlLimits limits;
    limits.transfers = 1;
    limits.transfersPerServer = 1;
    return limits;
  }
};

class Crawler {
 public:
  // The file a download is written to as it arrives, in the download folder, until it is complete:
  // ".harvalo-download.part", or ".harvalo-download-N.part" when that name is taken.
  static std::string partialDownloadName(int n);
  static bool isPartialDownloadName(const std::string& name);

  // What the user is told at start-up when the download folder is not named in full.
  static std::u16string downloadFolderRefusal(const std::u16string& folder);

  // How long the end of a run ("調査完了です！！", or "end" after the stop button) stays on screen.
  static constexpr double kEndShownSeconds = 2.0;

  Crawler(std::string programFolder, CrawlerView& view, Platform& platform, HttpClient& http,
          CrawlLimits limits = {});
  // Ends the transfers still in flight (the HTTP client may outlive the crawler).
  ~Crawler();
  Crawler(const Crawler&) = delete;
  Crawler& operator=(const Crawler&) = delete;

  // The work of the window's load handler once the window is shown: start-up, then the crawl loop.
  // Returns when the run is over and the process is to end: after the exit sequence (which has
  // closed the window), a handover to another program, or a reported failure. Returns the
  // process's exit status: 0, or 1 after a failure was reported to the user.
  int run();

  // The stop button: disabled at once; the crawl ends after the page in hand.
  void stopClicked();

  // Closes every open file. The window calls it when it is closed, just before the process ends.
  void closeAllFiles();

  const CrawlRun& state() const { return run_; }

 private:
  // Where the crawl takes up a page: a new one, one whose record has just been taken from the
  // store, or one whose links are read back from the page file.
  enum class Resume { kNewPage, kTakenPage, kLinksFromFile };
  // Thrown when the files, as the effects reach them, part from what the crawl decided ahead: the
  // crawl goes back to `page` and takes it up as `resume` says (rollBack).
  struct Replan {
    Replan() = default;
    Replan(Resume r, int64_t p, int32_t taken = 0) : resume(r), page(p), record(taken) {}
    Resume resume = Resume::kNewPage;
    int64_t page = 0;
    int32_t record = 0;       // kTakenPage: the record taken
    std::u16string address;   // kLinksFromFile: the page's address (set by rollBack)
  };

  void startUp();
  void crawlLoop();
  // One page: its address from the box or the queue, its fetch, its links routed.
  void crawlPage(const Replan& resume);
  // Begins page sequence number ++plannerPage_, remembering what going back to it restores.
  void beginPage(const std::u16string& address);
  // The page of `currentUrl`, for the page file; `record` is the queue's record it came from (0
  // for a typed or reserved address), whose page may have been fetched ahead.
  void fetchPage(int32_t record);
  void workThroughPage();
  // The stop button: the run ends after the page in hand.
  [[noreturn]] void stopAfterPageInHand();

  // The effects of the crawl's decisions on the files: the take of a record, the page file, a
  // download, an insertion. The crawl decides a page as soon as its body is there, up to
  // `pagesAhead` pages before their effects reach the files; the effects reach them strictly in
  // the order of a crawl of one transfer at a time, so that the store, the page file, the
  // downloads and the count are that crawl's, and a failure that ends the run ends it at the same
  // point. With one transfer at a time each effect is applied as it is decided.
  enum class EffectKind { kStart, kWritePage, kDownload, kInsert };
  // A download on its way, into a part file of its own, until its turn.
  struct Download {
    std::u16string link;
    std::u16string today;     // the date as routing asked for it, for the name
    std::string partialPath;  // empty until the first bytes arrive
    File partial;
    int64_t received = 0;
    bool tooLarge = false;
    std::exception_ptr failure;  // of the part file, thrown at the download's turn
    TransferScheduler::Request request = 0;
    bool done = false;
    HttpResult result;
  };
  struct Effect {
    Effect(EffectKind k, int64_t p) : kind(k), page(p) {}
    EffectKind kind = EffectKind::kStart;
    int64_t page = 0;       // the page that decided it
    int32_t record = 0;     // kStart: the record taken (0: an address from the box)
    std::u16string text;    // kStart: the page's address; kInsert: the link
    std::shared_ptr<const std::string> body;  // kWritePage
    std::shared_ptr<Download> download;       // kDownload
    int32_t plannedRecord = 0;  // kInsert: the record it appends as decided, 0 for none
    std::u16string box;         // the address box when it was decided: what it shows at its turn
  };
  // A page as its turn began: what going back to it restores.
  struct PageTurn {
    int64_t page = 0;
    RecentMediaLinks recentMedia;
    std::u16string address;
  };
  // The store as it will be once every effect is applied: the queue cursor, the record count and
  // the records still to be appended (by number, their addresses as stored; and as compared).
  struct Plan {
    int32_t cursor = 0;
    int32_t count = 0;
    std::map<int32_t, std::u16string> records;
    std::set<std::u16string> keys;
  };
  bool pipelined() const { return transfers_.limits().total > 1; }
  void decide(Effect effect);
  // Applies the effects at the front that are ready; with `all`, waits for each in turn.
  void applyEffects(bool all);
  void applyFront();
  void applyStart(const Effect& front);
  void applyInsert(const Effect& front);
  // Gives up what was decided from `replan.page` on and restores the state that page began with.
  void rollBack(Replan& replan);
  void discardFrom(int64_t page);
  void resetPlan();
  // The record an insertion of `link` appends when the effects before it are applied, or 0.
  int32_t planInsert(const std::u16string& link);
  // The address of `record` once the effects are applied; false when it cannot be read now.
  bool plannedAddress(int32_t record, std::u16string& address) const;
  // Pages decided whose effects have not all reached the files.
  int64_t pagesPending() const;

  // Downloads. Each starts as routing asks for it; it finishes (named, measured against the size
  // floor, counted and shown) at its turn among the effects.
  void startDownload(const std::u16string& link);
  void storePage(const std::u16string& link);
  void finishDownload(Download& download);
  void openPartial(Download& download);
  void discardPartial(Download& download);

  // Pages fetched ahead.
  struct AheadPage {
    std::string address;
    std::string body;
    TransferScheduler::Request request = 0;
    bool done = false;
    bool dropped = false;  // too much was held: it is fetched when its turn comes
  };
  void fetchAhead();
  void dropAhead(int32_t upTo);
  size_t bytesHeld() const { return aheadHeld_ + decidedBytes_; }

  // Moves the transfers in flight along (from yields at most every 2 ms, never from inside a step).
  void stepTransfers(int waitMs);
  // Moves the transfers along, the window answering, until `ready` holds.
  void waitUntil(const std::function<bool()>& ready);
  // Closes every file and the window, ending the run. With `showTheEnd` the window first stays on
  // screen for kEndShownSeconds with its last word in the address box.
  [[noreturn]] void exitSequence(bool showTheEnd = false);
  [[noreturn]] void endAfterStop();
  void removeLeftOverParts();
  void yield();

  // The window's events as the crawl processes them: with the transfers in flight moving on.
  struct Pump : EventPump {
    explicit Pump(Crawler& crawler) : crawler_(crawler) {}
    void yieldEvents() override { crawler_.yield(); }
    Crawler& crawler_;
  };

  // The page in hand when it was not fetched ahead.
  struct InHand {
    std::string body;
    TransferScheduler::Request request = 0;
    bool done = true;
  };

  std::string folder_;
  CrawlerView& view_;
  Platform& platform_;
  HttpClient& http_;
  CrawlLimits limits_;
  FailurePolicy policy_;
  Pump pump_;
  CrawlRun run_;
  PageLinks links_;
  RecentMediaLinks recentMedia_;
  FileLock storeLock_;  // held from start-up to the end of the process (or the hand-over to seiri)
  bool downloadsAllowed_ = false;  // the download folder is named in full
  bool downloadFolderReady_ = false;
  // The page file is pageText and CR LF, as last written (or as decided to be written).
  bool pageFileHoldsPage_ = false;
  TransferScheduler transfers_;
  bool stepping_ = false;
  int64_t lastStepNs_ = 0;
  std::deque<Effect> effects_;
  std::deque<PageTurn> pages_;  // from the page of the first effect waiting to the page in hand
  int64_t plannerPage_ = 0;
  Plan plan_;
  std::u16string lastStartedUrl_;  // the address of the last page whose turn reached the files
  size_t decidedBytes_ = 0;        // bodies of pages decided, waiting for the page file
  std::set<std::shared_ptr<Download>> openDownloads_;  // with a part file, removed when files close
  InHand inHand_;
  std::map<int32_t, AheadPage> ahead_;  // by record number
  size_t aheadHeld_ = 0;                // bytes of bodies held for pages fetched ahead
};

}  // namespace harvalo
