// The crawl's events: a yield lets the window answer and moves the transfers along at most every
// 2 ms of the platform's clock; a failure of the transfers met in a yield stays theirs.
#include "crawl_events.h"

#include <gtest/gtest.h>

#include <new>

#include "scripted_http_client.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

TEST(CrawlEventsTest, ATransfersFailureInAYieldIsKeptForTheCrawlNotThrownIntoTheOperationThatYielded) {
  ScriptedPlatform platform;
  ScriptedHttpClient http(platform);
  TransferScheduler transfers(http, {4, 4});
  CrawlEvents events(platform, transfers);
  http.answers["http://s.example/a.jpg"] = {std::string(3000, 'a')};
  http.answers["http://s.example/a.jpg"].clientFails = true;  // no memory for the bytes that come
  http.answers["http://s.example/b.jpg"] = {std::string(3000, 'b')};
  std::string b;
  transfers.request("http://s.example/a.jpg", TransferScheduler::Priority::kAhead,
                    [](std::string_view) { return true; }, [](const HttpResult&) {});
  transfers.request("http://s.example/b.jpg", TransferScheduler::Priority::kAhead,
                    [&b](std::string_view piece) {
                      b.append(piece);
                      return true;
                    },
                    [](const HttpResult&) {});
  // An operation that yields at every step of its own (a store insertion), 3 ms apart.
  for (int i = 0; i < 64; ++i) {
    platform.nowMs += 3;
    EXPECT_NO_THROW(events.yieldEvents());
  }
  ASSERT_TRUE(events.failure());
  EXPECT_THROW(std::rethrow_exception(events.failure()), std::bad_alloc);
  // Nothing more moves from a yield once the transfers have failed: the run is ending.
  const std::string before = b;
  for (int i = 0; i < 64; ++i) {
    platform.nowMs += 3;
    events.yieldEvents();
  }
  EXPECT_EQ(b, before);
  EXPECT_EQ(platform.yields, 128);  // the window answered at every yield all the same
}

}  // namespace
}  // namespace harvalo
