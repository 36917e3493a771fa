// The crawler's transfers on the scripted HTTP client: the limit in all and per server, the order
// of requests (the page in hand and its downloads before pages fetched ahead, which take any free
// place), held requests (no place in all, first to read on, set aside for the page in hand at a
// server they fill), promote, cancel, and `done` run once per transfer that ends.
#include "transfer_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "failure.h"
#include "scripted_http_client.h"

namespace harvalo {
namespace {

class TransferSchedulerTest : public ::testing::Test {
 protected:
  // Every address answers after `waitSteps` steps with a short body.
  void answer(const std::string& address, int waitSteps = 100) { http.answers[address] = {"body", 0, waitSteps}; }
  TransferScheduler::Request ask(const std::string& address, bool ahead) {
    answer(address);
    return transfers.request(address, ahead, [](std::string_view) { return true; },
                             [this, address](const HttpResult& r) {
                               ended.push_back(address);
                               EXPECT_TRUE(r.complete) << address;
                             });
  }
  const std::vector<std::string>& started() const { return http.requests; }

  ScriptedHttpClient http;
  TransferScheduler transfers{http, {4, 2}};
  std::vector<std::string> ended;
};

TEST_F(TransferSchedulerTest, LimitsInAllAndPerServer) {
  for (int i = 0; i < 3; ++i) ask("http://a.example/" + std::to_string(i), false);
  for (int i = 0; i < 3; ++i) ask("http://b.example:81/" + std::to_string(i), false);
  ask("http://c.example/0", false);
  // Two to a server: a.example's third waits, and so does b.example's; c.example's starts.
  EXPECT_EQ(started(), (std::vector<std::string>{"http://a.example/0", "http://a.example/1", "http://b.example:81/0",
                                                 "http://b.example:81/1"}));
  EXPECT_EQ(http.inFlight(), 4u);  // four in all: c.example waits too
  EXPECT_FALSE(transfers.idle());
  // The first to end makes room for the next in the order asked that fits.
  http.answers["http://a.example/0"].waitSteps = 0;
  transfers.step(0);
  EXPECT_EQ(ended, std::vector<std::string>{"http://a.example/0"});
  EXPECT_EQ(started().back(), "http://a.example/2");
  EXPECT_EQ(http.inFlight(), 4u);
  EXPECT_LE(http.mostInFlight, 4u);
}

TEST_F(TransferSchedulerTest, PagesFetchedAheadTakeEveryPlaceAndThePageInHandGoesFirst) {
  for (int i = 0; i < 5; ++i) ask("http://s" + std::to_string(i) + ".example/ahead", true);
  // Four of four places: none is kept idle.
  EXPECT_EQ(http.inFlight(), 4u);
  // The page in hand and its download wait for a place; when one is free they go before the page
  // fetched ahead that was asked for earlier, in the order they were asked.
  ask("http://hand.example/page", false);
  ask("http://hand.example/image.jpg", false);
  EXPECT_EQ(http.inFlight(), 4u);
  EXPECT_EQ(std::count(started().begin(), started().end(), "http://hand.example/page"), 0);
  http.answers["http://s0.example/ahead"].waitSteps = 0;
  transfers.step(0);
  EXPECT_EQ(started().back(), "http://hand.example/page");
  http.answers["http://s1.example/ahead"].waitSteps = 0;
  transfers.step(0);
  EXPECT_EQ(started().back(), "http://hand.example/image.jpg");
  EXPECT_EQ(std::count(started().begin(), started().end(), "http://s4.example/ahead"), 0);
  EXPECT_LE(http.mostInFlight, 4u);
}

TEST_F(TransferSchedulerTest, APromotedPageStartsAsThePageInHandWould) {
  for (int i = 0; i < 4; ++i) ask("http://s" + std::to_string(i) + ".example/ahead", true);
  ask("http://s4.example/ahead", true);
  const TransferScheduler::Request waiting = ask("http://s5.example/ahead", true);
  ask("http://hand.example/image.jpg", false);
  EXPECT_EQ(http.inFlight(), 4u);  // s4, s5 and the download wait
  transfers.promote(waiting);
  // Promoted, it goes first when a place frees: before the page ahead asked earlier and before
  // the download of the page in hand asked earlier (the crawl waits for nothing else).
  http.answers["http://s0.example/ahead"].waitSteps = 0;
  transfers.step(0);
  EXPECT_EQ(started().back(), "http://s5.example/ahead");
  // Promoted while waiting behind a busy server, it goes first when that server has room.
  TransferScheduler perServer(http, {8, 1});
  answer("http://busy.example/0");
  perServer.request("http://busy.example/0", false, [](std::string_view) { return true; }, nullptr);
  answer("http://busy.example/page");
  answer("http://busy.example/ahead");
  perServer.request("http://busy.example/page", false, [](std::string_view) { return true; }, nullptr);
  const auto ahead = perServer.request("http://busy.example/ahead", true, [](std::string_view) { return true; }, nullptr);
  perServer.promote(ahead);
  http.answers["http://busy.example/0"].waitSteps = 0;
  perServer.step(0);
  EXPECT_EQ(started().back(), "http://busy.example/ahead");
}

TEST_F(TransferSchedulerTest, HeldRequestsTakeNoPlaceAndReadOnFirstWhenOneFrees) {
  std::vector<TransferScheduler::Request> ahead;
  for (int i = 0; i < 4; ++i) ahead.push_back(ask("http://s" + std::to_string(i) + ".example/ahead", true));
  transfers.hold(ahead[0], true);
  transfers.hold(ahead[1], true);
  ask("http://s4.example/ahead", true);
  ask("http://s5.example/ahead", true);
  ask("http://s6.example/ahead", true);
  EXPECT_EQ(started().back(), "http://s5.example/ahead");  // two held: two more move
  EXPECT_EQ(http.inFlight(), 6u);
  // Let go while four move, s0 waits for a place, and takes the first that frees before s6.
  transfers.hold(ahead[0], false);
  http.answers["http://s0.example/ahead"].waitSteps = 0;
  transfers.step(0);
  EXPECT_TRUE(ended.empty());  // still held: no byte of it was read
  http.answers["http://s2.example/ahead"].waitSteps = 0;
  transfers.step(0);
  transfers.step(0);
  EXPECT_EQ(ended, (std::vector<std::string>{"http://s2.example/ahead", "http://s0.example/ahead"}));
  EXPECT_EQ(started().back(), "http://s6.example/ahead");  // s0's end made its room
}

TEST_F(TransferSchedulerTest, ThePageInHandNeverWaitsForHeldPagesAtItsServer) {
  // Two places at a server, both held pages fetched ahead: the youngest is set aside (ended as
  // aborted) for the page in hand, whose request starts at once.
  std::vector<std::pair<std::string, HttpResult>> ends;
  auto askAt = [&](const std::string& address, bool isAhead) {
    answer(address);
    return transfers.request(address, isAhead, [](std::string_view) { return true; },
                             [&ends, address](const HttpResult& r) { ends.emplace_back(address, r); });
  };
  const auto older = askAt("http://busy.example/1", true);
  const auto younger = askAt("http://busy.example/2", true);
  transfers.hold(older, true);
  askAt("http://busy.example/3", true);  // waits: the server's two places are taken
  EXPECT_EQ(started().size(), 2u);
  transfers.hold(younger, true);
  EXPECT_EQ(started().size(), 2u);  // a page fetched ahead sets nothing aside
  askAt("http://busy.example/page", false);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].first, "http://busy.example/2");
  EXPECT_EQ(ends[0].second.failureCode, kTransferAborted);
  EXPECT_EQ(started().back(), "http://busy.example/page");
}

TEST_F(TransferSchedulerTest, CancelledRequestsNeverStartNorEnd) {
  const TransferScheduler::Request running = ask("http://a.example/0", false);
  ask("http://a.example/1", false);
  const TransferScheduler::Request waiting = ask("http://a.example/2", false);
  transfers.cancel(waiting);
  transfers.cancel(running);
  EXPECT_EQ(http.inFlight(), 1u);
  for (auto& [address, answer] : http.answers) answer.waitSteps = 0;
  transfers.step(0);
  EXPECT_EQ(ended, std::vector<std::string>{"http://a.example/1"});
  EXPECT_EQ(std::count(started().begin(), started().end(), "http://a.example/2"), 0);
  EXPECT_TRUE(transfers.idle());
  ask("http://a.example/3", false);
  transfers.cancelAll();
  EXPECT_TRUE(transfers.idle());
  EXPECT_EQ(http.inFlight(), 0u);
}

}  // namespace
}  // namespace harvalo
