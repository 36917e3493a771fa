// The crawler's engine: start-up, the crawl loop, the page fetch, the stop button and the ends of
// a run. Plain C++: it reaches the window, the platform and the network only through CrawlerView,
// Platform and HttpClient, so it runs in tests without a display.
#pragma once

#include <cstdint>
#include <string>

#include "crawl_run.h"
#include "failure_policy.h"
#include "file_lock.h"
#include "link_routing.h"
#include "page_links.h"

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
  void startUp();
  void crawlLoop();
  void fetchPage();
  void workThroughPage();
  void downloadFile(const std::u16string& link);
  // Closes every file and the window, ending the run. With `showTheEnd` the window first stays on
  // screen for kEndShownSeconds with its last word in the address box.
  [[noreturn]] void exitSequence(bool showTheEnd = false);
  [[noreturn]] void endAfterStop();
  void removeLeftOverParts();
  void yield();

  std::string folder_;
  CrawlerView& view_;
  Platform& platform_;
  HttpClient& http_;
  CrawlLimits limits_;
  FailurePolicy policy_;
  CrawlRun run_;
  PageLinks links_;
  RecentMediaLinks recentMedia_;
  FileLock storeLock_;  // held from start-up to the end of the process (or the hand-over to seiri)
  bool downloadsAllowed_ = false;  // the download folder is named in full
  bool downloadFolderReady_ = false;
  bool pageFileHoldsPage_ = false;  // the page file is pageText and CR LF, as last written
  std::string partialDownload_;  // the path of a download in progress, removed when files close
};

}  // namespace harvalo
