// The crawler's engine: start-up, the crawl loop, the page fetch, the stop button and the ends of
// a run. Plain C++: it reaches the window, the platform and the network only through CrawlerView,
// Platform and HttpClient, so it runs in tests without a display.
#pragma once

#include <cstdint>
#include <string>

#include "crawl_run.h"
#include "failure_policy.h"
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
 public:  // The file a download is written to as it arrives, in the download folder, until it is complete.
  static constexpr const char* kPartialDownloadName = ".harvalo-download.part";

  Crawler(std::string programFolder, CrawlerView& view, Platform& platform, HttpClient& http,
          CrawlLimits limits = {});

  // The work of the window's load handler once the window is shown: start-up, then the crawl loop.
  // Returns when the run is over and the process is to end: after the exit sequence (which has
  // closed the window), a handover to another program, or a reported failure.
  void run();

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
  [[noreturn]] void exitSequence();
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
  bool downloadFolderReady_ = false;
  bool pageFileHoldsPage_ = false;  // the page file is pageText and CR LF, as last written
  std::string partialDownload_;  // the path of a download in progress, removed when files close
};

}  // namespace harvalo
