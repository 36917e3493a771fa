// The crawler's engine: start-up, the crawl loop that decides one page after another, the stop
// button and the ends of a run. Plain C++: it reaches the window, the platform and the network
// only through CrawlerView, Platform and HttpClient, so it runs in tests without a display.
//
// The crawl is one flat loop (crawlLoop): a step of the page in hand (Step), then, when the step
// can do no more until something happens, the one wait (CrawlEvents::wait), which blocks on the
// transfers' sockets, the window's events and the next time the crawl waits for, together. A
// page's life, its stages and who moves it from one to the next are in crawl_page.h; its effects
// on the files wait in the page and reach them through CrawlEffects (crawl_effects.h), at the steps
// named here. Beside them: the transfers (transfer_scheduler.h), the pages fetched ahead
// (page_prefetch.h), the downloads (file_download.h), link extraction and routing. Every step that
// can end the run returns an Outcome (crawl_outcome.h); none throws the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "crawl_effects.h"
#include "crawl_events.h"
#include "crawl_limits.h"
#include "crawl_outcome.h"
#include "crawl_page.h"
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
#include "stylesheets.h"
#include "transfer_scheduler.h"

namespace harvalo {

class CrawlerView;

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
  // The page the crawl works on now, null between pages.
  const CrawlPage* pageInHand() const { return pages_.inHand().get(); }

 private:
  // The steps of the crawl loop, in the order of one page's, each a type holding its own state.
  // A step is taken up again after a wait until it goes on; goTo is the one place that changes it.
  struct Turn {};             // the loop's top: the stop request, then a page anew or one taken up again
  struct RoomToDecide {};     // several in flight: until fewer than `pagesAhead` pages wait for the files
  struct Typing {             // the box is being typed into: until the typing pauses
    std::u16string seen;      // what the box held when last looked at
    double since = 0;         // since when it has held that
    double turn = 0;          // when the page's turn began
    bool waited = false;      // the crawl has waited once: the box is looked at again
  };
  struct Choose {};           // the page's address: the box's, the plan's next record, or the store's
  struct QueueLooksEmpty {};  // every decision reaches the files; then the queue is looked at again
  struct TakeFromStore {};    // a record the plan cannot read, taken once the files are up to date
  struct Take {};             // the page's take reaches the store (one at a time; else what is ready)
  struct Fetch {};            // its address shown, its body taken from ahead or asked for now
  struct AwaitBody {};        // until its body has come, what is ready reaching the files meanwhile
  struct Write {};            // its page file decided; it reaches the file (one at a time)
  struct ReadBack {};         // the page file read back when the page in memory is not what it holds
  struct Route {};            // its links extracted and routed: its downloads and insertions decided
  struct AwaitStylesheets {}; // today's web: until the stylesheets it names are known; then routed
  struct FinishPage {};       // its effects reach the files (one at a time; else what is ready)
  struct EndAtItsTurn {};     // no page can be fetched now: what is before it reaches the files, then the run ends
  struct Stop {               // the stop: the first page still waiting finished, those after it given up
    bool kept = false;        // the pages after the first still waiting are given up
  };
  struct ShowTheEnd {         // the last word on screen for kEndShownSeconds, then the window closes
    double since = 0;         // when the last word was shown
  };
  using Step = std::variant<Turn, RoomToDecide, Typing, Choose, QueueLooksEmpty, TakeFromStore, Take, Fetch, AwaitBody,
                            Write, ReadBack, Route, AwaitStylesheets, FinishPage, EndAtItsTurn, Stop, ShowTheEnd>;
  // Whether the end of the run shows its last word first.
  enum class TheEnd { kClosesAtOnce, kShowsTheLastWord };

  // Takes the store's lock before the window is shown; another crawler holding it ends the run.
  std::optional<int> claimStore();
  // Start-up; an end of the run (a first run, a grown store, a failure), or nothing to go on.
  std::optional<int> startUp();
  // The crawl: steps and waits until the run ends; its exit status.
  int crawlLoop();
  // One step of the crawl from `step_`: the step's own function.
  Outcome advance();
  // The one place that changes the step; goes on.
  Outcome goTo(Step next);
  Outcome on(Turn&);
  Outcome on(RoomToDecide&);
  Outcome on(Typing& typing);
  Outcome on(Choose&);
  Outcome on(QueueLooksEmpty&);
  Outcome on(TakeFromStore&);
  Outcome on(Take&);
  Outcome on(Fetch&) { return fetch(); }
  Outcome on(AwaitBody&) { return awaitBody(); }
  Outcome on(Write&);
  Outcome on(ReadBack&);
  Outcome on(Route&);
  Outcome on(AwaitStylesheets&) { return awaitStylesheets(); }
  Outcome on(FinishPage&);
  Outcome on(EndAtItsTurn&);
  Outcome on(Stop& stop);
  Outcome on(ShowTheEnd& end);
  // The page's turn begins: its take decided (from the box: no record; or a record whose take is
  // decided now), or its record taken from the store already.
  void beginPage(RecordNumber record, const std::u16string& address);
  void beginTakenPage(RecordNumber record, const std::u16string& address);
  // The step of the page's choice after the turn's checks (the typing, the box, the plan, the store).
  Outcome choose();
  // The page in hand's body (page_fetch.cpp).
  Outcome fetch();
  Outcome awaitBody();
  Outcome pageArrived();
  // Asks for the page in hand's body now, at `address`, in place of any fetched ahead.
  void askNow(const std::shared_ptr<CrawlPage>& page, const std::string& address);
  // Its links extracted from `page` (its text, or the page file's, of `contentType`) and routed,
  // its stylesheets fetched first (today's web).
  Outcome route(std::string_view page, std::string_view contentType);
  Outcome awaitStylesheets();
  Outcome routeTheLinks();
  // Applies what is ready (several in flight) or everything (one at a time), then goes to `next`.
  Outcome applyThen(Step next);
  // The iteration is over: the window answers, then the next page.
  Outcome endOfIteration();
  // Closes every file and ends the run, showing its last word first when asked.
  Outcome beginTheEnd(TheEnd how);
  // While a stop waits for the page in hand's downloads (the first page whose effects wait), the
  // address box says so, and how many are still to come.
  void sayWhyTheStopWaits();
  // The box shows no address of the user's: "http://", or the stop's words.
  bool boxIsIdle() const;
  void fetchAhead();
  bool severalInFlight() const { return limits_.severalInFlight(); }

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
  CrawlPages pages_;
  PagePrefetch prefetch_;
  RecentMediaLinks recentMedia_;
  Stylesheets stylesheets_;
  CrawlEffects effects_;
  PageLinks links_;
  FileLock storeLock_;  // held from start-up to the end of the process (or the hand-over to seiri)

  // Where the crawl loop stands.
  Step step_ = Turn{};
  std::optional<std::u16string> stopWords_;  // what sayWhyTheStopWaits last put in the box
  Replan resume_;             // the page taken up again at the next turn (NewPage: none)
};

}  // namespace harvalo
