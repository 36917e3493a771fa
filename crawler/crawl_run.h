// The crawler's run state: what start-up prepares and the crawl works on, for one run.
#pragma once

#include <cstdint>
#include <string>

#include "url_store.h"

namespace harvalo {

struct CrawlRun {
  int32_t queueCursor = 0;        // next record to visit; 0 when the queue has nothing left
  std::u16string stopRequest;     // empty, or "end" when the user asked the crawl to stop
  std::u16string downloadFolder;  // settings line 1 as read
  double sizeFloor = 0;           // bytes; a smaller download is deleted again
  int16_t mediaOption = 0;        // 0 keep all, 1 drop videos, 2 drop images, other: keep all
  bool todaysKinds = false;       // settings line 7: today's kinds of video and image count too
  UrlStore store;                 // open for the whole crawl
  std::u16string currentUrl;      // the address of the current iteration, as chosen
  std::string pageText;           // the body of the page being fetched, as received
  bool pageFileHoldsPage = false; // the page file is pageText and CR LF (or will be, at the page's turn)
  long keptCount = 0;             // downloaded files kept in this run, shown in the window
  int pagesAsked = 0;             // pages of this run asked of a server, at their turn
  bool pageAnswered = false;      // a server answered one of them (with any status)
};

}  // namespace harvalo
