// The HTTP clients' contract (see http_contract.h).
#include "http_contract.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "compressed_body.h"
#include "failure.h"
#include "fetched.h"
#include "query_value.h"

namespace harvalo::testing {
namespace {

constexpr HttpTimeouts kTimeouts = HttpTimeouts().withConnectMs(2000).withStallMs(1500);

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Steps `http` until `done` holds, for at most `seconds`, giving every transfer that ended to
// `ended`.
void stepUntil(HttpClient& http, const std::function<void(HttpClient::Ended&)>& ended,
               const std::function<bool()>& done, double seconds = 30) {
  const auto start = std::chrono::steady_clock::now();
  while (!done() && secondsSince(start) < seconds) {
    for (HttpClient::Ended& e : http.step(10)) ended(e);
  }
}

}  // namespace

// A test binary of a client without a network runs only the first suite (and one whose server is
// not named, none: it says so in a test of its own).
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HttpWireContractTest);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HttpSteppingContractTest);

// --- For every client ---

TEST_P(HttpSteppingContractTest, BodiesArriveWholeAndInOrder) {
  auto http = GetParam().make(kTimeouts);
  std::string page;
  for (int i = 0; i < 70000; ++i) page += static_cast<char>(i * 7 % 256);
  const std::string address = GetParam().file("page.bin", page);
  for (int round = 0; round < 3; ++round) {
    Fetched f = fetch(*http, address);
    EXPECT_TRUE(f.result.complete());
    EXPECT_EQ(f.result.status, 200);
    EXPECT_EQ(f.result.failureCode, 0);
    EXPECT_TRUE(f.body == page) << "round " << round << ": " << f.body.size() << " bytes";
  }
  EXPECT_EQ(http->inFlight(), 0u);
}

TEST_P(HttpSteppingContractTest, TheReceiverEndsAnEndlessBody) {
  // The transfer ends when the receiver says so: it is never called again, and the end says so
  // with the answer's status. (How many bytes a library hands over at once is its own affair.)
  auto http = GetParam().make(kTimeouts);
  long callsAfterStop = 0;
  bool stopped = false;
  HttpResult result = http->fetch(
      GetParam().special("/_/endless"),
      [&](std::string_view piece) {
        if (stopped) ++callsAfterStop;
        stopped = stopped || !piece.empty();
        return !stopped;
      },
      [](const NetworkWait& network) { waitForNetwork(network, -1); });
  EXPECT_TRUE(result.stopped());
  EXPECT_FALSE(result.complete());
  EXPECT_EQ(result.failureCode, 0);
  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(callsAfterStop, 0);
  EXPECT_EQ(fetch(*http, GetParam().file("after.html", "after")).body, "after");  // the client goes on
}

// A receiver that throws ends its own transfer; the end of another transfer in the same step is
// reported by the next step, not lost with the exception.
TEST_P(HttpSteppingContractTest, AReceiverThatThrowsLosesNoOtherEnd) {
  struct Thrown {};
  auto http = GetParam().make(kTimeouts);
  // Both bodies come a second after their headers: A whole, B's first piece (and then nothing for
  // a while), so that one step meets them both, A first.
  std::string a;
  const HttpClient::Transfer first = http->start(GetParam().special("/_/slow?pieces=1&size=5&first=1"),
                                                 [&](std::string_view piece) {
                                                   a.append(piece);
                                                   return true;
                                                 });
  const HttpClient::Transfer second = http->start(GetParam().special("/_/slow?pieces=2&size=5&first=1&pause=20"),
                                                  [](std::string_view) -> bool { throw Thrown{}; });
  std::map<HttpClient::Transfer, HttpResult> ended;
  bool thrown = false;
  auto stepOnce = [&](int waitMs) {
    try {
      for (HttpClient::Ended& e : http->step(waitMs)) ended[e.transfer] = e.result;
    } catch (const Thrown&) {
      thrown = true;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  while (!thrown && secondsSince(start) < 0.2) stepOnce(0);  // the requests go out; no body is there yet
  if (!thrown) std::this_thread::sleep_for(std::chrono::seconds(2));
  while (!thrown && secondsSince(start) < 30) stepOnce(10);
  ASSERT_TRUE(thrown);
  const auto afterThrow = std::chrono::steady_clock::now();
  while (ended.size() < 2 && secondsSince(afterThrow) < 30) {
    for (HttpClient::Ended& e : http->step(10)) ended[e.transfer] = e.result;
  }
  ASSERT_EQ(ended.count(first), 1u) << "the end of the other transfer was lost";
  EXPECT_TRUE(ended[first].complete());
  EXPECT_EQ(a, "sssss");
  ASSERT_EQ(ended.count(second), 1u);
  EXPECT_EQ(ended[second].failureCode, kTransferAborted);
  EXPECT_FALSE(ended[second].complete());
  EXPECT_EQ(http->inFlight(), 0u);
  EXPECT_TRUE(http->step(0).empty());  // each end once
}

TEST_P(HttpSteppingContractTest, SeveralTransfersAtOnce) {
  auto http = GetParam().make(kTimeouts);
  // Three bodies that come in four pieces each, a tenth of a second apart, and a plain file.
  std::vector<std::string> addresses;
  for (int i = 0; i < 3; ++i) {
    addresses.push_back(GetParam().special("/_/slow?pieces=4&pause=0.1&size=" + std::to_string(100 + i)));
  }
  addresses.push_back(GetParam().file("plain.html", std::string(3000, 'p')));
  std::map<HttpClient::Transfer, std::string> bodies;
  std::map<HttpClient::Transfer, HttpResult> results;
  std::vector<HttpClient::Transfer> pieces;  // whose piece came, in order
  size_t mostInFlight = 0;
  for (const std::string& address : addresses) {
    auto number = std::make_shared<HttpClient::Transfer>(0);
    *number = http->start(address, [&bodies, &pieces, number](std::string_view piece) {
      bodies[*number].append(piece);
      pieces.push_back(*number);
      return true;
    });
  }
  EXPECT_EQ(http->inFlight(), 4u);
  stepUntil(
      *http,
      [&](HttpClient::Ended& e) {
        EXPECT_EQ(results.count(e.transfer), 0u) << "reported twice";
        results[e.transfer] = e.result;
      },
      [&] {
        mostInFlight = std::max(mostInFlight, http->inFlight());
        return results.size() == 4;
      });
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(http->inFlight(), 0u);
  EXPECT_EQ(mostInFlight, 4u);
  int i = 0;
  for (const auto& [transfer, result] : results) {
    EXPECT_TRUE(result.complete()) << transfer;
    const std::string expected = i < 3 ? std::string(4 * static_cast<size_t>(100 + i), 's') : std::string(3000, 'p');
    EXPECT_EQ(bodies[transfer], expected) << transfer;
    ++i;
  }
  // The pieces of the slow bodies came interleaved, not one body after the other.
  std::vector<HttpClient::Transfer> slow;
  for (HttpClient::Transfer t : pieces) {
    if (t != results.rbegin()->first) slow.push_back(t);
  }
  EXPECT_FALSE(std::is_sorted(slow.begin(), slow.end())) << "the bodies came one after the other";
}

TEST_P(HttpSteppingContractTest, OneCancelledInFlightEndsAloneAndIsNeverReported) {
  auto http = GetParam().make(kTimeouts);
  std::map<int, std::string> bodies;
  std::vector<HttpClient::Transfer> transfers;
  for (int i = 0; i < 3; ++i) {
    transfers.push_back(http->start(GetParam().special("/_/slow?pieces=4&pause=0.1&size=50"), [&bodies, i](std::string_view piece) {
      bodies[i].append(piece);
      return true;
    }));
  }
  std::map<HttpClient::Transfer, HttpResult> results;
  auto collect = [&](HttpClient::Ended& e) { results[e.transfer] = e.result; };
  stepUntil(*http, collect, [&] { return !bodies[1].empty(); });
  ASSERT_FALSE(bodies[1].empty());
  const size_t cut = bodies[1].size();
  http->cancel(transfers[1]);
  EXPECT_EQ(http->inFlight(), 2u - results.size());
  stepUntil(*http, collect, [&] { return http->inFlight() == 0; });
  for (int i = 0; i < 3; i += 2) {
    ASSERT_EQ(results.count(transfers[static_cast<size_t>(i)]), 1u);
    EXPECT_TRUE(results[transfers[static_cast<size_t>(i)]].complete());
    EXPECT_EQ(bodies[i], std::string(200, 's'));
  }
  EXPECT_EQ(results.count(transfers[1]), 0u);
  EXPECT_EQ(bodies[1].size(), cut);  // its receiver was not called again
  // An address that cannot even begin ends at a step; cancelled before, it is not reported.
  http->cancel(http->start("file:///etc/passwd", [](std::string_view) { return true; }));
  http->cancel(http->start("", [](std::string_view) { return true; }));
  EXPECT_TRUE(http->step(0).empty());
  EXPECT_EQ(http->inFlight(), 0u);
}

TEST_P(HttpSteppingContractTest, AHeldTransferReadsNoMoreAndEndsWholeWhenLetGo) {
  // Held for longer than the stall limit (1.5 s), a transfer takes in at most what its library
  // had read already and does not fail; let go, it ends with the whole body.
  auto http = GetParam().make(kTimeouts);
  std::string page;
  for (int i = 0; i < 3'000'000; ++i) page += static_cast<char>('a' + i % 26);
  const std::string address = GetParam().file("held.bin", page);
  std::string body;
  std::optional<HttpResult> result;
  const HttpClient::Transfer t = http->start(address, [&body](std::string_view piece) {
    body.append(piece);
    return true;
  });
  stepUntil(*http, [&](HttpClient::Ended& e) { result = e.result; }, [&] { return !body.empty() || result; });
  ASSERT_FALSE(result) << result->error;
  EXPECT_EQ(http->announcedLength(t), 3'000'000);
  http->hold(t);
  const size_t atHold = body.size();
  stepUntil(*http, [&](HttpClient::Ended& e) { result = e.result; }, [&] { return result.has_value(); }, 2.0);
  EXPECT_FALSE(result) << result->error;
  EXPECT_LE(body.size(), atHold + HttpClient::Library::kReadAhead + 64 * 1024);
  EXPECT_LT(body.size(), page.size());
  http->letGo(t);
  stepUntil(*http, [&](HttpClient::Ended& e) { result = e.result; }, [&] { return result.has_value(); });
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->complete()) << result->error;
  EXPECT_TRUE(body == page) << body.size() << " bytes";
}

// The receiver knows the status of the answer whose body it takes; a transfer not in flight has none.
TEST_P(HttpSteppingContractTest, TheStatusIsKnownOnceTheBodyComes) {
  auto http = GetParam().make(kTimeouts);
  const std::string address = GetParam().file("status.bin", std::string(5000, 's'));
  std::vector<long> seen;
  HttpClient::Transfer t;
  t = http->start(address, [&](std::string_view) {
    seen.push_back(http->status(t));
    return true;
  });
  std::optional<HttpResult> result;
  stepUntil(*http, [&](HttpClient::Ended& e) { result = e.result; }, [&] { return result.has_value(); });
  ASSERT_TRUE(result && result->complete());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 200), static_cast<long>(seen.size()));
  EXPECT_EQ(http->status(t), 0);  // reported: no longer in flight
}

TEST_P(HttpSteppingContractTest, ExceptionsFromTheReceiverOrTheWaitComeThrough) {
  struct Thrown {};
  auto http = GetParam().make(kTimeouts);
  const std::string page = GetParam().file("page.html", std::string(50000, 'p'));
  EXPECT_THROW(http->fetch(page, [](std::string_view) -> bool { throw Thrown{}; },
                           [](const NetworkWait& network) { waitForNetwork(network, -1); }),
               Thrown);
  EXPECT_THROW(http->fetch(GetParam().special("/_/slow?pieces=3&pause=0.3&size=10&first=0.3"),
                           [](std::string_view) { return true; }, [](const NetworkWait&) { throw Thrown{}; }),
               Thrown);
  EXPECT_EQ(http->inFlight(), 0u);
  EXPECT_EQ(fetch(*http, page).body, std::string(50000, 'p'));
  EXPECT_TRUE(http->step(0).empty());  // nothing of the failed ones is reported afterwards
}

// Asked for compressed answers, a body in gzip or deflate (a zlib stream, or the raw one some
// servers send) comes decoded, with the answer's Content-Type; asked for as sent, as sent.
TEST_P(HttpSteppingContractTest, CompressedBodiesComeDecodedWhenAsked) {
  auto http = GetParam().make(kTimeouts);
  const HttpAsk compressed = HttpAsk().withCompressed();
  const std::string pattern = compressionPattern(300000);
  for (const std::string coding : {"gzip", "deflate", "raw-deflate"}) {
    const Fetched f = fetch(*http, GetParam().special("/_/compressed?coding=" + coding + "&size=300000"), SIZE_MAX, compressed);
    EXPECT_TRUE(f.result.complete()) << coding << ": " << f.result.error;
    EXPECT_TRUE(f.body == pattern) << coding << ": " << f.body.size() << " bytes";
    EXPECT_EQ(f.result.contentType, "text/html; charset=utf-8") << coding;
  }
  const Fetched asSent = fetch(*http, GetParam().special("/_/compressed?coding=gzip&size=300000"));
  EXPECT_TRUE(asSent.result.complete());
  EXPECT_EQ(asSent.body.substr(0, 2), "\x1F\x8B");
  EXPECT_LT(asSent.body.size(), 10000u);
}

// A small answer that expands to 64 MiB comes in pieces no larger than the read-ahead, and its
// receiver cuts it where it likes; a broken compressed stream, or one that ends early, is a
// failed transfer.
TEST_P(HttpSteppingContractTest, ABombIsCutWhereTheReceiverStopsAndABrokenStreamFails) {
  auto http = GetParam().make(kTimeouts);
  const HttpAsk compressed = HttpAsk().withCompressed();
  constexpr size_t kReadAhead = HttpClient::Library::kReadAhead;
  const Fetched bomb = fetch(*http, GetParam().special("/_/bomb?mb=64"), size_t{3} << 20, compressed);
  EXPECT_TRUE(bomb.result.stopped()) << bomb.result.error;
  EXPECT_GE(bomb.body.size(), size_t{3} << 20);
  EXPECT_LE(bomb.body.size(), (size_t{3} << 20) + kReadAhead);
  EXPECT_LE(bomb.largestPiece, kReadAhead);
  EXPECT_EQ(bomb.body.find_first_not_of('\0'), std::string::npos);
  for (const std::string query : {"coding=gzip&size=300000&broken=1", "coding=deflate&size=300000&cut=1",
                                  "coding=gzip&size=300000&cut=1"}) {
    const Fetched f = fetch(*http, GetParam().special("/_/compressed?" + query), SIZE_MAX, compressed);
    EXPECT_FALSE(f.result.complete()) << query;
    EXPECT_EQ(f.result.failureCode, kTransferBadContentEncoding) << query << ": " << f.result.error;
  }
  EXPECT_EQ(http->inFlight(), 0u);
}

// --- For the clients on a network ---

TEST_P(HttpWireContractTest, RequestHeaders) {
  auto http = GetParam().make(kTimeouts);
  Fetched f = fetch(*http, GetParam().special("/_/headers"));
  EXPECT_NE(f.body.find("User-Agent: Harvalo\n"), std::string::npos) << f.body;
  EXPECT_NE(f.body.find("Cache-Control: no-cache\n"), std::string::npos) << f.body;
  EXPECT_NE(f.body.find("Pragma: no-cache\n"), std::string::npos) << f.body;
  EXPECT_EQ(f.body.find("Accept-Encoding"), std::string::npos) << f.body;
  // Asked for compressed answers, it says which: gzip and deflate, never br.
  Fetched asked = fetch(*http, GetParam().special("/_/headers"), SIZE_MAX, HttpAsk().withCompressed());
  EXPECT_NE(asked.body.find("Accept-Encoding: gzip, deflate\n"), std::string::npos) << asked.body;
}

// A range is asked for by itself; the answer says which bytes it holds (206, its Content-Range),
// or it is the whole (200, none) from a server that keeps no ranges.
TEST_P(HttpWireContractTest, ARangeIsAskedForAndTheAnswerSaysWhatItHolds) {
  auto http = GetParam().make(kTimeouts);
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  const std::string file = GetParam().file("ranged.bin", bytes);
  Fetched part = fetch(*http, file, SIZE_MAX, HttpAsk().withRange({10, 20}));
  EXPECT_TRUE(part.result.complete());
  EXPECT_EQ(part.result.status, 206);
  EXPECT_EQ(part.result.contentRange, "bytes 10-29/100");
  EXPECT_EQ(part.body, bytes.substr(10, 20));
  Fetched whole = fetch(*http, file + "?whole", SIZE_MAX, HttpAsk().withRange({10, 20}));
  EXPECT_EQ(whole.result.status, 200);
  EXPECT_EQ(whole.result.contentRange, "");
  EXPECT_EQ(whole.body, bytes);
  Fetched plain = fetch(*http, file);  // no range asked: the whole, with no Content-Range
  EXPECT_EQ(plain.result.status, 200);
  EXPECT_EQ(plain.result.contentRange, "");
  EXPECT_EQ(plain.body, bytes);
}

// The end says what the last answer was and where it came from, after redirects.
TEST_P(HttpWireContractTest, TheEndNamesTheAnswersTypeAndPlace) {
  auto http = GetParam().make(kTimeouts);
  const std::string target = GetParam().file("typed.css", "p { color: red }");
  Fetched f = fetch(*http, GetParam().special("/_/redirect?to=" + queryValue(target)));
  EXPECT_TRUE(f.result.complete());
  EXPECT_EQ(f.result.address, target);
  EXPECT_EQ(f.result.contentType, "text/css");
}

TEST_P(HttpWireContractTest, ErrorPagesAreBodiesToo) {
  auto http = GetParam().make(kTimeouts);
  Fetched f = fetch(*http, GetParam().special("/_/status?code=404&body=gone"));
  EXPECT_TRUE(f.result.complete());
  EXPECT_EQ(f.result.status, 404);
  EXPECT_EQ(f.body, "gone");
  // The status a receiver sees is the final answer's, after redirects: the error page, never the
  // redirect before it. An answer without a body (204) leaves the connection fit for the next.
  const std::string notFound = GetParam().special("/_/status?code=404&size=32000");
  for (const std::string& address : {notFound, GetParam().special("/_/redirect?to=" + queryValue(notFound)),
                                     GetParam().special("/_/status?code=204"), notFound}) {
    HttpClient::Transfer t;
    std::vector<long> seen;
    std::string body;
    t = http->start(address, [&](std::string_view piece) {
      seen.push_back(http->status(t));
      body.append(piece);
      return true;
    });
    std::optional<HttpResult> result;
    stepUntil(*http, [&](HttpClient::Ended& e) { result = e.result; }, [&] { return result.has_value(); });
    ASSERT_TRUE(result) << address;
    EXPECT_TRUE(result->complete()) << address << ": " << result->error;
    const long status = address.find("204") != std::string::npos ? 204 : 404;
    EXPECT_EQ(result->status, status) << address;
    EXPECT_EQ(body.size(), status == 204 ? 0u : 32000u) << address;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), status), static_cast<long>(seen.size())) << address;
  }
}

TEST_P(HttpWireContractTest, TheRetryAfterOfTheLastAnswerIsReported) {
  auto http = GetParam().make(kTimeouts);
  const std::string date = "Fri, 15 Jan 2027 08:01:30 GMT";
  struct Case {
    std::string address;
    long status;
    std::string retryAfter;
    size_t stopAfter;
  };
  const std::string busy = GetParam().special("/_/status?code=429&retry=7&body=busy");
  const std::vector<Case> cases = {
      {busy, 429, "7", SIZE_MAX},
      {busy, 429, "7", 1},  // the receiver ended it at the first byte
      {GetParam().special("/_/status?code=503&retry=" + queryValue(date)), 503, date, SIZE_MAX},
      {GetParam().special("/_/status?code=503&size=0"), 503, "", SIZE_MAX},  // a 503 without one
      {GetParam().special("/_/redirect?to=" + queryValue(busy)), 429, "7", SIZE_MAX},  // the answer after the redirect
      {GetParam().special("/_/headers"), 200, "", SIZE_MAX},
  };
  for (const Case& c : cases) {
    const Fetched f = fetch(*http, c.address, c.stopAfter);
    EXPECT_EQ(f.result.status, c.status) << c.address;
    EXPECT_EQ(f.result.retryAfter, c.retryAfter) << c.address;
  }
}

TEST_P(HttpWireContractTest, RedirectsAreFollowedOnlyToHttp) {
  auto http = GetParam().make(kTimeouts);
  GetParam().file("target.html", "target");
  Fetched f = fetch(*http, GetParam().special("/_/redirect?to=/target.html"));
  EXPECT_TRUE(f.result.complete());
  EXPECT_EQ(f.body, "target");
  f = fetch(*http, GetParam().special("/_/redirect?to=../target.html"));
  EXPECT_EQ(f.body, "target");

  const std::string secret = GetParam().localFile("secret.txt", "local secret");
  for (const std::string& to : {secret, std::string("ftp://127.0.0.1/x"), std::string("gopher://127.0.0.1/x")}) {
    f = fetch(*http, GetParam().special("/_/redirect?to=" + to));
    EXPECT_FALSE(f.result.complete()) << to;
    EXPECT_GE(f.result.failureCode, kTransferFailure) << to;
    EXPECT_EQ(f.body.find("secret"), std::string::npos) << to;
  }
  f = fetch(*http, secret);
  EXPECT_FALSE(f.result.complete());
  EXPECT_GE(f.result.failureCode, kTransferFailure);
  EXPECT_EQ(f.body, "");
}

TEST_P(HttpWireContractTest, MisbehavingServersEndInAFailure) {
  auto http = GetParam().make(kTimeouts);
  struct Case {
    std::string address;
    std::string name;
    bool silent;  // the server holds the transfer for 600 s: only the client's limits end it
  } cases[] = {
      {GetParam().special("/_/loop"), "redirect loop", false},
      {GetParam().special("/_/reset"), "connection reset", false},
      {GetParam().special("/_/garbage"), "not HTTP", false},
      {GetParam().special("/_/never"), "never answers", true},
      {GetParam().special("/_/stall"), "stalls mid-body", true},
      {GetParam().special("/_/redirect-stall"), "a redirect's body stalls", true},
      {GetParam().nobodyListens(), "nothing listens", false},
      {"http://", "no host", false},
      {"", "empty", false},
  };
  for (const Case& c : cases) {
    Fetched f = fetch(*http, c.address);
    EXPECT_FALSE(f.result.complete()) << c.name;
    EXPECT_GE(f.result.failureCode, kTransferFailure) << c.name;
    EXPECT_FALSE(f.result.error.empty()) << c.name;  // the library's own words, for the report
    if (c.silent) {
      EXPECT_EQ(f.result.failureCode, kTransferTimedOut) << c.name;  // ended by the limits, not the server
    }
  }
  // What arrived before a stall is handed on.
  Fetched stalled = fetch(*http, GetParam().special("/_/stall"));
  EXPECT_EQ(stalled.body.substr(0, 9), "<a href=\"");
  EXPECT_EQ(stalled.result.failureCode, kTransferTimedOut);
  // The client works on after all of them.
  EXPECT_EQ(fetch(*http, GetParam().file("ok.html", "ok")).body, "ok");
}

TEST_P(HttpWireContractTest, TheWindowAnswersWhileTheServerIsSlow) {
  auto http = GetParam().make(kTimeouts);
  Fetched f = fetch(*http, GetParam().special("/_/slow?pieces=4&pause=0.25&size=10"));
  EXPECT_TRUE(f.result.complete());
  EXPECT_EQ(f.body, std::string(40, 's'));
  // The caller waited (and with a window, handled its events) while the body was only partly there.
  EXPECT_TRUE(std::any_of(f.waits.begin(), f.waits.end(), [](size_t arrived) { return arrived > 0 && arrived < 40; }));
}

TEST_P(HttpWireContractTest, AStepThatComesLateFindsNoMoreThanTheReadAhead) {
  // The receiver is not called for 0.3 s while 8 MB are on their way: the next step hands on no
  // more than the library may read ahead. An answer without a length announces none.
  auto http = GetParam().make(kTimeouts);
  const std::string page(8'000'000, 'r');
  size_t most = 0;
  size_t got = 0;
  std::optional<HttpResult> result;
  http->start(GetParam().file("late.bin", page), [&](std::string_view piece) {
    got += piece.size();
    return true;
  });
  const auto start = std::chrono::steady_clock::now();
  while (!result && secondsSince(start) < 30) {
    std::this_thread::sleep_for(std::chrono::milliseconds(got == 0 ? 0 : 50));
    const size_t before = got;
    for (HttpClient::Ended& e : http->step(10)) result = e.result;
    most = std::max(most, got - before);
  }
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->complete()) << result->error;
  EXPECT_EQ(got, page.size());
  EXPECT_LE(most, HttpClient::Library::kReadAhead + 64 * 1024);

  std::optional<int64_t> announced;
  const HttpClient::Transfer endless = http->start(GetParam().special("/_/endless"), [&](std::string_view) {
    announced = http->announcedLength(endless);
    return false;
  });
  result.reset();
  stepUntil(*http, [&](HttpClient::Ended& e) { result = e.result; }, [&] { return result.has_value(); });
  ASSERT_TRUE(announced);
  EXPECT_EQ(*announced, -1);
}

TEST_P(HttpWireContractTest, AServerHasAtMostFourTransfersRedirectsIncluded) {
  // Ten transfers at once to one server that takes 1.2 s for each answer, six of them sent there
  // by another server's redirect: the server never serves more than four at once, and those that
  // wait for a place wait longer than the stall and connect limits allow, without failing.
  const HttpTimeouts timeouts = HttpTimeouts().withConnectMs(1000).withStallMs(1000).withConnectionsPerServer(4);
  auto http = GetParam().make(timeouts);
  const std::string counted =
      GetParam().special("/_/counted?tag=" + GetParam().name + "&pieces=5&pause=0.3&size=100");
  std::vector<std::string> bodies(10);
  std::map<HttpClient::Transfer, size_t> which;
  for (size_t i = 0; i < 10; ++i) {
    const std::string address = i % 3 == 0 ? counted : GetParam().elsewhere("/_/redirect?to=" + queryValue(counted));
    which[http->start(address, [&bodies, i](std::string_view piece) {
      bodies[i].append(piece);
      return true;
    })] = i;
  }
  std::vector<HttpResult> results(10);
  size_t ended = 0;
  stepUntil(
      *http,
      [&](HttpClient::Ended& e) {
        results[which.at(e.transfer)] = e.result;
        ++ended;
      },
      [&] { return ended == 10; });
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_TRUE(results[i].complete()) << i << ": " << results[i].error;
    EXPECT_EQ(bodies[i], std::string(500, 'c')) << i;
  }
  const std::string most = fetch(*http, GetParam().special("/_/most?tag=" + GetParam().name)).body;
  EXPECT_LE(std::stoi(most), 4);
  EXPECT_GE(std::stoi(most), 2);  // and they did go side by side
}

}  // namespace harvalo::testing
