// The page fetch: the body of the current address into the page file "geturl.txt", with the
// window's events processed before every 1024 bytes and while the network is waited for.
#include "crawler.h"

#include "cp932.h"
#include "crawler_view.h"
#include "file.h"
#include "formats.h"
#include "http_client.h"
#include "services.h"

namespace harvalo {

void Crawler::fetchPage() {
  if (run_.currentUrl.empty()) return;  // the page file keeps the previous page
  view_.setAddressText(run_.currentUrl);
  view_.repaintAddress();
  yield();
  run_.pageText.clear();
  yield();

  // The box may have been changed by the user during the yields: its text now is what is fetched.
  const std::string address = toCp932(view_.addressText());
  std::string& page = run_.pageText;
  auto receive = [&](std::string_view piece) {
    constexpr size_t kChunk = 1024;
    for (size_t at = 0; at < piece.size(); at += kChunk) {
      yield();
      size_t room = limits_.maxPageBytes - page.size();
      size_t take = std::min({kChunk, piece.size() - at, room});
      page.append(piece.data() + at, take);
      if (page.size() >= limits_.maxPageBytes) return false;
    }
    return true;
  };
  // No failure of the transfer reaches the crawl: what arrived is the page.
  http_.fetch(address, receive, [this] { yield(); });
  yield();

  yield();
  // The page file is rewritten in place for every page; it matters only until the next one.
  pageFileHoldsPage_ = false;
  pageFileHoldsPage_ = policy_.attempt([&] { overwriteFile(joinPath(folder_, kPageFileName), page, kLineEnd); });

  view_.setAddressText(u"http://");
  view_.repaintAddress();
  yield();
}

}  // namespace harvalo
