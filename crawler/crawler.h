// The crawler's engine: start-up, the crawl loop that decides one page after another, the page in
// hand, the stop button and the ends of a run. Plain C++: it reaches the window, the platform and
// the network only through CrawlerView, Platform and HttpClient, so it runs in tests without a
// display.
//
// The crawl loop decides; what a page's decisions do to the files waits in CrawlEffects
// (crawl_effects.h, which tells a page's whole path and the promise it keeps) and reaches them at
// the points the loop names. Beside it: the transfers (transfer_scheduler.h) moved by the window's
// events (crawl_events.h), the pages fetched ahead (page_prefetch.h), the downloads in flight
// (file_download.h), link extraction and routing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crawl_effects.h"
#include "crawl_events.h"
#include "crawl_run.h"
#include "data_folder.h"
#include "failure_policy.h"
#include "file_download.h"
#include "file_lock.h"
#include "http_client.h"
#include "link_routing.h"
#include "page_links.h"
#include "page_prefetch.h"
#include "server_manners.h"
#include "services.h"
#include "transfer_scheduler.h"

namespace harvalo {

class CrawlerView;

struct CrawlLimits {
  // A page body longer than this is cut here and the transfer ended (a stream behind a page
  // address would otherwise fill the memory).
  size_t maxPageBytes = size_t{32} << 20;
  // A download that grows past this (a stream behind a video address) is abandoned.
  int64_t maxDownloadBytes = int64_t{2} << 30;
  // Transfers in flight at once, in all and to one server. With one, the crawl fetches one
  // address at a time and fetches no page ahead: the reference that every crawl's files equal.
  // The scheduler counts a transfer at the server it asks; the HTTP client counts the same limit
  // per server again where redirects lead (HttpTimeouts::connectionsPerServer).
  int transfers = 8;
  int transfersPerServer = 4;
  // Pages of the next queued records fetched ahead while the page in hand is worked through: at
  // most `pagesOnTheirWay` asked for and not yet arrived (twice the places, so that a place that
  // frees during a step is taken again in that step), from at most `recordsAhead` records down the
  // queue, holding at most `aheadBytes` of bodies in all; at most `pagesAhead` pages decided and
  // waiting for the files.
  int pagesAhead = 8;
  int pagesOnTheirWay = 16;
  int recordsAhead = 64;
  size_t aheadBytes = size_t{64} << 20;

  static CrawlLimits oneAtATime() {
    CrawlLimits limits;
    limits.transfers = 1;
    limits.transfersPerServer = 1;
    return limits;
  }
};

// The page whose body the crawl fetches now (not ahead), while it comes.
struct PageInHand {
  TransferScheduler::Request request = 0;
  std::string body;
  long status = 0;  // of the server's answer; 0 when none came
  TransferState state = TransferState::kOnItsWay;
};

class Crawler {
 public:
  // The name the crawler gives servers (its User-Agent), and by which it reads a robots.txt.
  static constexpr const char* kAgent = "Harvalo";
  // How long the end of a run ("調査完了です！！", or "end" after the stop button) stays on screen.
  static constexpr double kEndShownSeconds = 2.0;
  // An address typed into the box is taken when the box has not changed for this long.
  static constexpr double kTypingPauseSeconds = 2.0;
  // Typing that never pauses (a key held down) holds the crawl at most this long from the page's turn.
  static constexpr double kLongestTypingWaitSeconds = 10.0;

  // `folders`: the data files' folder, and the programs' folder, from which the crawler starts the
  // settings editor and the organizer (one folder in the portable layout).
  Crawler(ProgramFolders folders, CrawlerView& view, Platform& platform, HttpClient& http, CrawlLimits limits = {});
  // Ends the transfers still in flight (the HTTP client may outlive the crawler).
  ~Crawler();
  Crawler(const Crawler&) = delete;
  Crawler& operator=(const Crawler&) = delete;

  // The store's lock taken, the window shown, start-up, then the crawl loop.
  // Returns when the run is over and the process is to end: after the exit sequence (which has
  // closed the window), a handover to another program, or a reported failure. Returns the
  // process's exit status: 0, or 1 after a failure was reported to the user.
  int run();

  // The stop button: disabled at once; the crawl ends after the page in hand.
  void stopClicked();

  // Closes every open file. The window calls it when it is closed, just before the process ends.
  void closeAllFiles();

  const CrawlRun& state() const { return run_; }

  // The clock of the waits the crawl of today's web keeps for a server (server_manners.h); the
  // system's unless a test gives its own before `run`.
  void setMannersClock(ServerManners::Clock clock) { mannersClock_ = std::move(clock); }

 private:
  // Takes the store's lock before the window is shown; another crawler holding it ends the run.
  void claimStore();
  void startUp();
  void crawlLoop();
  // One page: its address (from the box, the plan, or the store), its fetch, its links routed; or
  // the Replan that takes up a page again when the files parted from what was decided ahead.
  std::optional<Replan> crawlPage(const Replan& resume);
  std::optional<Replan> decideNewPage(int32_t& record);
  // Begins the page of `address`: from the box (record 0) or a record whose take is decided, or
  // a record taken from the store already (`taken`).
  void startPage(int32_t record, const std::u16string& address, bool taken);
  // Waits, the window answering, until the box's text has not changed for kTypingPauseSeconds, at
  // most kLongestTypingWaitSeconds from the page's turn (or until the stop button is clicked).
  void waitForTypingToPause();
  // The page of `currentUrl` into the page file; `record` is the queue's record it came from (0
  // for a typed or reserved address), whose page may have been fetched ahead.
  std::optional<Replan> fetchPage(int32_t record);
  std::optional<Replan> workThroughPage();
  // Waits until `ready`, the effects that are ready reaching the files meanwhile.
  std::optional<Replan> waitApplying(const std::function<bool()>& ready);
  void fetchAhead();
  void cancelPageInHand();
  bool pipelined() const { return transfers_.limits().total > 1; }
  // The stop button: the run ends after the page in hand (or a Replan first).
  std::optional<Replan> stopAfterPageInHand();
  // Closes every file and the window, ending the run. With `showTheEnd` the window first stays on
  // screen for kEndShownSeconds with its last word in the address box.
  [[noreturn]] void exitSequence(bool showTheEnd = false);

  std::string folder_;    // the data files
  std::string programs_;  // the other programs
  CrawlerView& view_;
  Platform& platform_;
  CrawlLimits limits_;
  CrawlRun run_;
  FailurePolicy policy_;
  TransferScheduler transfers_;
  CrawlEvents events_;
  FileDownloads downloads_;
  PagePrefetch prefetch_;
  RecentMediaLinks recentMedia_;
  CrawlEffects effects_;
  PageLinks links_;
  std::optional<PageInHand> inHand_;
  FileLock storeLock_;  // held from start-up to the end of the process (or the hand-over to seiri)
  ServerManners::Clock mannersClock_ = ServerManners::systemClock();
};

}  // namespace harvalo
