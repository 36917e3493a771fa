// The crawler's run state: what start-up prepares and the crawl works on, for one run. What
// belongs to a page (its address, its body, what the page file holds) is the page's (crawl_page.h).
#pragma once

#include <cstdint>
#include <string>

#include "crawl_ids.h"
#include "settings_file.h"
#include "url_store.h"

namespace harvalo {

// The stop request: none, or "end" once the user has asked the crawl to stop (the stop button).
enum class StopRequest { kNone, kEnd };

// The store counts its queue cursor as a plain number (url_store.h): `use` is given it, and what
// the store leaves there is the crawl's cursor again, whether `use` returns or throws.
template <typename Use>
auto withStoreCursor(RecordNumber& cursor, Use use) {
  int32_t number = cursor.value();
  struct Back {
    RecordNumber& cursor;
    const int32_t& number;
    ~Back() { cursor = RecordNumber(number); }
  } back{cursor, number};
  return use(number);
}

struct CrawlRun {
  RecordNumber queueCursor;       // the next record to visit; none when the queue has nothing left
  StopRequest stopRequest = StopRequest::kNone;
  std::u16string downloadFolder;  // settings line 1 as read
  double sizeFloor = 0;           // bytes; a smaller download is deleted again
  MediaOption mediaOption = kKeepAll;  // as settings line 8 says; a value other than the three keeps all
  bool todaysKinds = false;       // settings line 7: today's kinds of video and image count too
  UrlStore store;                 // open for the whole crawl
  long keptCount = 0;             // downloaded files kept in this run, shown in the window
  int pagesAsked = 0;             // pages of this run asked of a server, at their turn
  bool pageAnswered = false;      // a server answered one of them (with any status)
  std::u16string untrustedSite;   // the first of them whose certificate was not trusted ("https://host")
  // The address start-up took from the reservation file into the box: put back when the run ends
  // at its page for a failure that is not the page's own (it waits for the next start, as a
  // queued record does).
  std::u16string reservation;
};

}  // namespace harvalo
