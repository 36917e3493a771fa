// The crawler's transfers on the scripted HTTP client: the limit in all and per server, the order
// of requests (the page in hand and its downloads before pages fetched ahead, which take any free
// place), held requests (no place in all, first to read on, set aside for the page in hand at a
// server they fill), promote, cancel, and `done` run once per transfer that ends. With manners:
// robots.txt first and once per server, what it disallows never asked, slow-down answers asked
// again once after the server's pause, crawl delays, the other servers going on meanwhile, and the
// waits given up at a stop; on a scripted clock.
#include "transfer_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include "failure.h"
#include "scripted_http_client.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

constexpr TransferScheduler::Priority kAhead = TransferScheduler::Priority::kAhead;
constexpr TransferScheduler::Priority kInHand = TransferScheduler::Priority::kPageInHand;

class TransferSchedulerTest : public ::testing::Test {
 protected:
  // Every address answers after `waitSteps` steps with a short body.
  void answer(const std::string& address, int waitSteps = 100) { http.answers[address] = {"body", 0, waitSteps}; }
  TransferScheduler::Request ask(const std::string& address, TransferScheduler::Priority priority) {
    answer(address);
    return transfers.request(address, priority, [](std::string_view) { return true; },
                             [this, address](const HttpResult& r) {
                               ended.push_back(address);
                               EXPECT_TRUE(r.complete()) << address;
                             });
  }
  const std::vector<std::string>& started() const { return http.requests; }

  ScriptedHttpClient http;
  TransferScheduler transfers{http, {4, 2}};
  std::vector<std::string> ended;
};

TEST_F(TransferSchedulerTest, LimitsInAllAndPerServer) {
  for (int i = 0; i < 3; ++i) ask("http://a.example/" + std::to_string(i), kInHand);
  for (int i = 0; i < 3; ++i) ask("http://b.example:81/" + std::to_string(i), kInHand);
  ask("http://c.example/0", kInHand);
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

// A request asks as the crawl asks (compressed answers accepted, with today's web), or as it says
// itself: a range of a file, not compressed.
TEST_F(TransferSchedulerTest, ARequestAsksAsTheCrawlAsksOrAsItSays) {
  transfers.askAs(HttpAsk().withCompressed());
  answer("http://a.example/page", 0);
  answer("http://a.example/file.ts", 0);
  transfers.request("http://a.example/page", kInHand, [](std::string_view) { return true; }, [](const HttpResult&) {});
  transfers.request("http://a.example/file.ts", kInHand, [](std::string_view) { return true; }, [](const HttpResult&) {},
                    HttpAsk().withRange({100, 50}));
  ASSERT_EQ(http.asks.size(), 2u);
  EXPECT_TRUE(http.asks[0].compressed);
  EXPECT_FALSE(http.asks[0].range);
  EXPECT_FALSE(http.asks[1].compressed);
  ASSERT_TRUE(http.asks[1].range);
  EXPECT_EQ(http.asks[1].range->offset, 100);
  EXPECT_EQ(http.asks[1].range->length, 50);
}

TEST_F(TransferSchedulerTest, PagesFetchedAheadTakeEveryPlaceAndThePageInHandGoesFirst) {
  for (int i = 0; i < 5; ++i) ask("http://s" + std::to_string(i) + ".example/ahead", kAhead);
  // Four of four places: none is kept idle.
  EXPECT_EQ(http.inFlight(), 4u);
  // The page in hand and its download wait for a place; when one is free they go before the page
  // fetched ahead that was asked for earlier, in the order they were asked.
  ask("http://hand.example/page", kInHand);
  ask("http://hand.example/image.jpg", kInHand);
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
  for (int i = 0; i < 4; ++i) ask("http://s" + std::to_string(i) + ".example/ahead", kAhead);
  ask("http://s4.example/ahead", kAhead);
  const TransferScheduler::Request waiting = ask("http://s5.example/ahead", kAhead);
  ask("http://hand.example/image.jpg", kInHand);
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
  perServer.request("http://busy.example/0", kInHand, [](std::string_view) { return true; }, nullptr);
  answer("http://busy.example/page");
  answer("http://busy.example/ahead");
  perServer.request("http://busy.example/page", kInHand, [](std::string_view) { return true; }, nullptr);
  const auto ahead = perServer.request("http://busy.example/ahead", kAhead, [](std::string_view) { return true; }, nullptr);
  perServer.promote(ahead);
  http.answers["http://busy.example/0"].waitSteps = 0;
  perServer.step(0);
  EXPECT_EQ(started().back(), "http://busy.example/ahead");
}

TEST_F(TransferSchedulerTest, HeldRequestsTakeNoPlaceAndReadOnFirstWhenOneFrees) {
  std::vector<TransferScheduler::Request> ahead;
  for (int i = 0; i < 4; ++i) ahead.push_back(ask("http://s" + std::to_string(i) + ".example/ahead", kAhead));
  transfers.hold(ahead[0]);
  transfers.hold(ahead[1]);
  ask("http://s4.example/ahead", kAhead);
  ask("http://s5.example/ahead", kAhead);
  ask("http://s6.example/ahead", kAhead);
  EXPECT_EQ(started().back(), "http://s5.example/ahead");  // two held: two more move
  EXPECT_EQ(http.inFlight(), 6u);
  // Let go while four move, s0 waits for a place, and takes the first that frees before s6.
  transfers.letGo(ahead[0]);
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
  auto askAt = [&](const std::string& address, TransferScheduler::Priority priority) {
    answer(address);
    return transfers.request(address, priority, [](std::string_view) { return true; },
                             [&ends, address](const HttpResult& r) { ends.emplace_back(address, r); });
  };
  const auto older = askAt("http://busy.example/1", kAhead);
  const auto younger = askAt("http://busy.example/2", kAhead);
  transfers.hold(older);
  askAt("http://busy.example/3", kAhead);  // waits: the server's two places are taken
  EXPECT_EQ(started().size(), 2u);
  transfers.hold(younger);
  EXPECT_EQ(started().size(), 2u);  // a page fetched ahead sets nothing aside
  askAt("http://busy.example/page", kInHand);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].first, "http://busy.example/2");
  EXPECT_EQ(ends[0].second.failureCode, kTransferAborted);
  EXPECT_EQ(started().back(), "http://busy.example/page");
}

TEST_F(TransferSchedulerTest, CancelledRequestsNeverStartNorEnd) {
  const TransferScheduler::Request running = ask("http://a.example/0", kInHand);
  ask("http://a.example/1", kInHand);
  const TransferScheduler::Request waiting = ask("http://a.example/2", kInHand);
  transfers.cancel(waiting);
  transfers.cancel(running);
  EXPECT_EQ(http.inFlight(), 1u);
  for (auto& [address, answer] : http.answers) answer.waitSteps = 0;
  transfers.step(0);
  EXPECT_EQ(ended, std::vector<std::string>{"http://a.example/1"});
  EXPECT_EQ(std::count(started().begin(), started().end(), "http://a.example/2"), 0);
  EXPECT_TRUE(transfers.idle());
  ask("http://a.example/3", kInHand);
  transfers.cancelAll();
  EXPECT_TRUE(transfers.idle());
  EXPECT_EQ(http.inFlight(), 0u);
}

// The scheduler with manners on a clock that moves only when the crawl would wait for a server's
// time (nothing in flight, the next start some time ahead): every wait it keeps shows in the
// times the requests started.
class PoliteSchedulerTest : public ::testing::Test {
 protected:
  PoliteSchedulerTest() {
    http.onRequest = [this](const std::string& address) { startedAt.emplace_back(address, now); };
    transfers.keepManners(std::make_unique<ServerManners>("Harvalo", clock));
  }
  struct Ended {
    std::string body;
    HttpResult result;
  };
  void ask(const std::string& address, TransferScheduler::Priority priority = kInHand) {
    ends.erase(address);
    transfers.request(address, priority, [this, address](std::string_view piece) {
      bodies[address].append(piece);
      return true;
    }, [this, address](const HttpResult& r) {
      EXPECT_EQ(ends.count(address), 0u) << address << " ended twice";
      ends[address] = {bodies[address], r};
    });
  }
  // A step, then a wait of at most 10 ms as the crawl's would be: the scripted transfers in flight
  // have news at every step; with none, the time until the next server's time passes.
  void stepAndWait() {
    transfers.step(0);
    const NetworkWait wait = transfers.networkWait();
    if (!wait.ready && wait.timeoutMs > 0) now += std::min(wait.timeoutMs, 10);
  }
  void runUntilIdle() {
    for (int i = 0; i < 100000 && !transfers.idle(); ++i) stepAndWait();
    ASSERT_TRUE(transfers.idle());
  }
  std::vector<int64_t> timesOf(const std::string& address) const {
    std::vector<int64_t> times;
    for (const auto& [a, at] : startedAt) {
      if (a == address) times.push_back(at);
    }
    return times;
  }
  std::vector<std::string> startedAtServer(const std::string& server) const {
    std::vector<std::string> found;
    for (const auto& [a, at] : startedAt) {
      if (a.rfind(server, 0) == 0) found.push_back(a.substr(server.size()));
    }
    return found;
  }

  // Its calendar time starts at 1'800'000'000 s, 2027-01-15 08:00:00 UTC.
  ScriptedPlatform clock;
  std::atomic<int64_t>& now = clock.nowMs;
  std::vector<std::pair<std::string, int64_t>> startedAt;
  std::map<std::string, std::string> bodies;
  std::map<std::string, Ended> ends;
  ScriptedHttpClient http;
  TransferScheduler transfers{http, {8, 4}};
};

TEST_F(PoliteSchedulerTest, RobotsTxtComesFirstOnceAndWhatItDisallowsIsNeverAsked) {
  const std::string a = "http://a.example", b = "https://B.example:8443";
  http.answers[a + "/robots.txt"] = {"User-agent: *\nDisallow: /private/\nDisallow: /*.cgi$\n", 0, 5};
  http.answers[b + "/robots.txt"] = {"gone", 0, 5, true, 404};
  for (const char* path : {"/page.html", "/private/x.jpg", "/search.cgi", "/search.cgi?q=1", "/a/../private/y.jpg",
                           "/public/"}) {
    http.answers[a + path] = {std::string("body of ") + path};
    ask(a + path);
  }
  http.answers[b + "/private/z.jpg"] = {"z"};
  ask(b + "/private/z.jpg", kAhead);
  transfers.step(0);
  // Nothing but the robots.txt of each server before their answers.
  EXPECT_EQ(http.requests, (std::vector<std::string>{a + "/robots.txt", b + "/robots.txt"}));
  runUntilIdle();
  EXPECT_EQ(startedAtServer(a), (std::vector<std::string>{"/robots.txt", "/page.html", "/search.cgi?q=1", "/public/"}));
  for (const char* path : {"/private/x.jpg", "/search.cgi", "/a/../private/y.jpg"}) {
    EXPECT_EQ(ends[a + path].result.failureCode, kTransferRobotsDisallowed) << path;
    EXPECT_EQ(ends[a + path].body, "") << path;
  }
  EXPECT_TRUE(ends[a + "/page.html"].result.complete());
  EXPECT_EQ(ends[a + "/page.html"].body, "body of /page.html");
  EXPECT_TRUE(ends[b + "/private/z.jpg"].result.complete());  // its robots.txt answered 404: everything allowed
  // Asked again in the run, nothing asks for robots.txt again.
  ask(a + "/page.html");
  ask(a + "/private/x.jpg");
  runUntilIdle();
  EXPECT_EQ(timesOf(a + "/robots.txt").size(), 1u);
  EXPECT_EQ(ends[a + "/private/x.jpg"].result.failureCode, kTransferRobotsDisallowed);
}

TEST_F(PoliteSchedulerTest, WhatARobotsTxtAnswerAllows) {
  struct Case {
    const char* what;
    ScriptedHttpClient::Answer answer;
    bool scripted;
    bool allowed;
  };
  std::string long_ = "User-agent: *\nDisallow: /early/\n";
  long_ += std::string(RobotsRules::kMostBytes, '#') + "\nDisallow: /late/\n";
  const std::vector<Case> cases = {
      {"a 404", {"", 0, 0, true, 404}, true, true},
      {"a 403", {"", 0, 0, true, 403}, true, true},
      {"a 500", {"", 0, 0, true, 500}, true, false},
      {"a 503 (twice)", {"", 0, 0, true, 503}, true, false},
      {"no answer", {}, false, false},
      {"cut off on its way", {"User-agent: *\nAllow: /\n", kTransferUnreachable}, true, false},
      {"an empty file", {""}, true, true},
      {"a rule past the 500 KiB read", {long_}, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string server = "http://s" + std::to_string(++n) + ".example";
    if (c.scripted) http.answers[server + "/robots.txt"] = c.answer;
    http.answers[server + "/late/x"] = {"x"};
    ask(server + "/late/x");
    runUntilIdle();
    EXPECT_EQ(ends[server + "/late/x"].result.complete(), c.allowed) << c.what;
    EXPECT_EQ(ends[server + "/late/x"].result.failureCode, c.allowed ? 0 : kTransferRobotsDisallowed) << c.what;
    EXPECT_EQ(timesOf(server + "/robots.txt").size(), 1u) << c.what;
  }
  // The file past the limit was not read past it: its first rule holds.
  http.answers["http://s8.example/early/x"] = {"x"};
  ask("http://s8.example/early/x");
  runUntilIdle();
  EXPECT_EQ(ends["http://s8.example/early/x"].result.failureCode, kTransferRobotsDisallowed);
}

TEST_F(PoliteSchedulerTest, ASlowDownAnswerIsAskedAgainOnceAfterTheServersPauseWhileOthersGoOn) {
  const std::string a = "http://a.example", b = "http://b.example";
  for (const std::string& s : {a, b}) http.answers[s + "/robots.txt"] = {"", 0, 0, true, 404};
  http.firstAnswers[a + "/busy.jpg"] = {{"come back later", 0, 0, true, 429, "2"}};
  http.answers[a + "/busy.jpg"] = {"the picture"};
  http.answers[a + "/next.jpg"] = {"next"};
  http.firstAnswers[a + "/twice.jpg"] = {{"no", 0, 0, true, 503, "1"}};
  http.answers[a + "/twice.jpg"] = {"still no", 0, 0, true, 503, "1"};
  for (int i = 0; i < 3; ++i) http.answers[b + "/" + std::to_string(i)] = {"b", 0, 30};
  ask(a + "/busy.jpg");
  ask(a + "/next.jpg");
  ask(a + "/twice.jpg");
  for (int i = 0; i < 3; ++i) ask(b + "/" + std::to_string(i));
  runUntilIdle();
  // Only the answer asked again reaches the receiver; the pause is the one asked for.
  EXPECT_TRUE(ends[a + "/busy.jpg"].result.complete());
  EXPECT_EQ(ends[a + "/busy.jpg"].body, "the picture");
  const std::vector<int64_t> busy = timesOf(a + "/busy.jpg");
  ASSERT_EQ(busy.size(), 2u);
  EXPECT_GE(busy[1] - busy[0], 2000);
  // b.example was not paused: its requests began before a.example's pause was over.
  for (int i = 0; i < 3; ++i) EXPECT_LT(timesOf(b + "/" + std::to_string(i)).at(0), busy[0] + 2000);
  // A second slow-down answer is what it is: the end of the request, with its own body.
  EXPECT_EQ(timesOf(a + "/twice.jpg").size(), 2u);
  EXPECT_EQ(ends[a + "/twice.jpg"].result.status, 503);
  EXPECT_EQ(ends[a + "/twice.jpg"].body, "still no");
  EXPECT_EQ(timesOf(a + "/next.jpg").size(), 1u);
}

TEST_F(PoliteSchedulerTest, HowLongASlowDownAnswerPausesItsServer) {
  struct Case {
    const char* what;
    std::string retryAfter;
    int64_t pauseMs;
  };
  const std::vector<Case> cases = {
      {"no Retry-After", "", 30'000},
      {"seconds", "5", 5'000},
      {"garbage", "soon", 30'000},
      {"more than five minutes", "3600", 300'000},
      {"an HTTP date 90 s ahead", "Fri, 15 Jan 2027 08:01:30 GMT", 90'000},
      {"a date past", "Thu, 01 Jan 2026 00:00:00 GMT", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string s = "http://s" + std::to_string(++n) + ".example";
    http.answers[s + "/robots.txt"] = {"", 0, 0, true, 404};
    http.firstAnswers[s + "/x"] = {{"", 0, 0, true, 429, c.retryAfter}};
    http.answers[s + "/x"] = {"x"};
    const int64_t start = now;
    now = static_cast<int64_t>(0);  // the HTTP dates count from the clock's start
    ask(s + "/x");
    runUntilIdle();
    const std::vector<int64_t> times = timesOf(s + "/x");
    ASSERT_EQ(times.size(), 2u) << c.what;
    EXPECT_GE(times[1] - times[0], c.pauseMs) << c.what;
    EXPECT_LT(times[1] - times[0], c.pauseMs + 100) << c.what;
    EXPECT_TRUE(ends[s + "/x"].result.complete()) << c.what;
    now = start;
  }
}

TEST_F(PoliteSchedulerTest, CrawlDelaySpacesTheStartsAtItsServer) {
  const std::string a = "http://a.example", b = "http://b.example";
  http.answers[a + "/robots.txt"] = {"User-agent: Harvalo\nCrawl-delay: 1\n"};
  http.answers[b + "/robots.txt"] = {"User-agent: *\nCrawl-delay: 600\n"};
  for (int i = 0; i < 4; ++i) {
    http.answers[a + "/" + std::to_string(i)] = {"a"};
    ask(a + "/" + std::to_string(i));
  }
  for (int i = 0; i < 2; ++i) {
    http.answers[b + "/" + std::to_string(i)] = {"b"};
    ask(b + "/" + std::to_string(i), kAhead);
  }
  runUntilIdle();
  std::vector<int64_t> starts;
  for (const auto& [address, at] : startedAt) {
    if (address.rfind(a, 0) == 0) starts.push_back(at);
  }
  ASSERT_EQ(starts.size(), 5u);  // robots.txt and four
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 1000) << i;
  // At most 30 s however long the robots.txt asks.
  const std::vector<int64_t> b0 = timesOf(b + "/0"), b1 = timesOf(b + "/1");
  ASSERT_EQ(b1.size(), 1u);
  EXPECT_GE(b1[0] - b0[0], 30'000);
  EXPECT_LT(b1[0] - b0[0], 30'100);
}

TEST_F(PoliteSchedulerTest, AtAStopNothingWaitsForAServersTime) {
  const std::string a = "http://a.example";
  http.answers[a + "/robots.txt"] = {"", 0, 0, true, 404};
  http.firstAnswers[a + "/x"] = {{"", 0, 0, true, 503, "300"}};
  http.answers[a + "/x"] = {"x"};
  ask(a + "/x");
  for (int i = 0; i < 50 && timesOf(a + "/x").size() < 1; ++i) stepAndWait();
  for (int i = 0; i < 50; ++i) stepAndWait();  // the 503 has come: the server's pause runs
  EXPECT_EQ(ends.count(a + "/x"), 0u);
  transfers.giveUpWaits();
  const int64_t stop = now;
  runUntilIdle();
  EXPECT_LT(now - stop, 1000);
  EXPECT_EQ(ends[a + "/x"].result.failureCode, kTransferAborted);
  EXPECT_EQ(timesOf(a + "/x").size(), 1u);
}

}  // namespace
}  // namespace harvalo
