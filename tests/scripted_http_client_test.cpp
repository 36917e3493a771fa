// The scripted HTTP client keeps the contract of every client (http_contract.h): its answers come
// from a table that stands in for the tests' server, in pieces of 64 bytes, one piece a step, the
// server's slow answers after a few steps of waiting.
#include "scripted_http_client.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "compressed_body.h"
#include "failure.h"
#include "http_contract.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

using testing::HttpSteppingContractTest;
using testing::HttpSubject;

constexpr const char* kServer = "http://scripted.example";

std::shared_ptr<ScriptedHttpClient::Script> sharedScript() {
  static auto script = [] {
    auto s = std::make_shared<ScriptedHttpClient::Script>();
    s->pieceSize = 64;
    return s;
  }();
  return script;
}

// The value of `name` in the query of `path`, or `fallback`.
double queryValue(const std::string& path, const std::string& name, double fallback) {
  const size_t at = path.find(name + "=", path.find('?'));
  if (at == std::string::npos) return fallback;
  return std::stod(path.substr(at + name.size() + 1));
}

// The text value of `name` in the query of `path`, or `fallback`.
std::string queryText(const std::string& path, const std::string& name, const std::string& fallback) {
  const size_t at = path.find(name + "=", path.find('?'));
  if (at == std::string::npos) return fallback;
  const size_t end = path.find('&', at);
  return path.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// The tests' server's own paths that the contract for every client uses, as answers.
ScriptedHttpClient::Answer answerFor(const std::string& path) {
  ScriptedHttpClient::Answer answer;
  if (path.rfind("/_/endless", 0) == 0) {
    answer.body = std::string(1 << 20, 'e');
  } else if (path.rfind("/_/slow", 0) == 0) {
    const auto pieces = static_cast<size_t>(queryValue(path, "pieces", 5));
    const auto size = static_cast<size_t>(queryValue(path, "size", 100));
    answer.body = std::string(pieces * size, 's');
    answer.waitSteps = queryValue(path, "first", 0) > 0 ? 3 : 0;
  } else if (path.rfind("/_/compressed", 0) == 0) {
    // As the tests' server sends it: the pattern in a coding, broken or cut when asked.
    const std::string coding = queryText(path, "coding", "gzip");
    answer.body = testing::compressedAs(testing::compressionPattern(static_cast<size_t>(queryValue(path, "size", 1000))), coding);
    if (queryValue(path, "broken", 0) > 0) {
      answer.body.resize(20);
      for (int i = 0; i < 1024; ++i) answer.body.push_back(static_cast<char>(i % 256));
    }
    if (queryValue(path, "cut", 0) > 0) answer.body.resize(answer.body.size() / 2);
    answer.contentType = "text/html; charset=utf-8";
    answer.contentEncoding = coding == "raw-deflate" ? "deflate" : coding;
  } else if (path.rfind("/_/bomb", 0) == 0) {
    answer.body = testing::compressedAs(std::string(static_cast<size_t>(queryValue(path, "mb", 256)) << 20, '\0'), "gzip");
    answer.contentType = "text/html";
    answer.contentEncoding = "gzip";
  } else {
    ADD_FAILURE() << "no scripted answer for " << path;
  }
  return answer;
}

HttpSubject scriptedSubject() {
  HttpSubject subject;
  subject.name = "scripted";
  subject.make = [](const HttpTimeouts&) { return std::make_unique<ScriptedHttpClient>(sharedScript()); };
  subject.file = [](const std::string& name, const std::string& bytes) {
    const std::string address = std::string(kServer) + "/" + name;
    sharedScript()->answers[address] = {bytes};
    return address;
  };
  subject.special = [](const std::string& path) {
    const std::string address = kServer + path;
    sharedScript()->answers[address] = answerFor(path);
    return address;
  };
  return subject;
}

INSTANTIATE_TEST_SUITE_P(Scripted, HttpSteppingContractTest, ::testing::Values(scriptedSubject()),
                         [](const auto&) { return std::string("scripted"); });

TEST(ScriptedHttpClientTest, RecordsRequestsAndAnswersUnscriptedAddressesAsUnreachable) {
  ScriptedHttpClient http;
  http.answers["http://a.example/x"] = {"body", 0, 2};
  const HttpClient::Transfer known = http.start("http://a.example/x", [](std::string_view) { return true; });
  const HttpClient::Transfer unknown = http.start("http://b.example/", [](std::string_view) { return true; });
  std::vector<HttpClient::Ended> ended = http.step(0);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].transfer, unknown);
  EXPECT_EQ(ended[0].result.failureCode, kTransferUnreachable);
  EXPECT_TRUE(http.step(0).empty());  // the known one waits two steps
  ended = http.step(0);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].transfer, known);
  EXPECT_TRUE(ended[0].result.complete());
  EXPECT_EQ(http.requests, (std::vector<std::string>{"http://a.example/x", "http://b.example/"}));
  EXPECT_EQ(http.mostInFlight, 2u);
}

// A range asked of a scripted answer comes as a server that keeps ranges sends it (206, its bytes
// alone, their Content-Range), or whole from one that keeps none.
TEST(ScriptedHttpClientTest, ARangeComesAsTheServerAnswersIt) {
  ScriptedHttpClient http;
  http.answers["http://a.example/r"] = {"0123456789"};
  http.answers["http://a.example/whole"] = {"0123456789"};
  http.answers["http://a.example/whole"].answersRanges = false;
  const struct {
    const char* address;
    HttpRange range;
    long status;
    const char* contentRange;
    const char* body;
  } cases[] = {
      {"http://a.example/r", {2, 3}, 206, "bytes 2-4/10", "234"},
      {"http://a.example/r", {8, 5}, 206, "bytes 8-9/10", "89"},  // past the end: what there is
      {"http://a.example/whole", {2, 3}, 200, "", "0123456789"},
  };
  for (const auto& c : cases) {
    std::string body;
    const HttpResult result = http.fetch(
        c.address, [&](std::string_view piece) { body.append(piece); return true; }, [](const NetworkWait&) {},
        HttpAsk().withRange(c.range));
    EXPECT_TRUE(result.complete()) << c.address;
    EXPECT_EQ(result.status, c.status) << c.address;
    EXPECT_EQ(result.contentRange, c.contentRange) << c.address;
    EXPECT_EQ(body, c.body) << c.address;
  }
}

// The client's own limits on the clock it is given: a server that never answers and one that
// stalls end at the stall limit, one that trickles (a piece a second, of fewer bytes than the floor
// asks) at the end of the floor's window, each as a time-out with what came handed on; a slow one
// above the floor comes whole. The time passes only as the caller's wait lets it, at once.
TEST(ScriptedHttpClientTest, TheLimitsEndSlowAnswersOnTheClock) {
  struct Case {
    const char* what;
    ScriptedHttpClient::Answer answer;
    bool complete;
    size_t handedOn;      // bytes handed on
    int64_t endsAtMs;     // on the clock
  };
  ScriptedHttpClient::Answer never{"never"}, stall{std::string(100, 's')}, trickle{std::string(7000, 't')},
      slow{std::string(2800, 'q')};
  never.stallsAfter = 0;
  stall.stallsAfter = 64;
  trickle.pieceEveryMs = 1000;  // 64 bytes a second
  slow.pieceEveryMs = 40;       // 1600 bytes a second
  const std::vector<Case> cases = {{"never answers", never, false, 0, 1501},
                                   {"stalls", stall, false, 64, 1501},
                                   {"trickles", trickle, false, 192, 2000},
                                   {"slow, above the floor", slow, true, 2800, 40 * 43}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform clock;
    auto script = std::make_shared<ScriptedHttpClient::Script>();
    script->pieceSize = 64;
    ScriptedHttpClient http(script, clock, HttpTimeouts().withStallMs(1500).withLowSpeed(1000, 2));
    http.answers["http://a.example/x"] = c.answer;
    std::string body;
    http.start("http://a.example/x", [&](std::string_view piece) {
      body.append(piece);
      return true;
    });
    std::optional<HttpResult> result;
    while (!result) {
      for (HttpClient::Ended& e : http.step(0)) result = e.result;
      const NetworkWait wait = http.networkWait();
      if (!result && !wait.ready) {
        ASSERT_GT(wait.timeoutMs, 0) << "a wait with no end";
        clock.nowMs += wait.timeoutMs;
      }
    }
    EXPECT_EQ(result->complete(), c.complete);
    EXPECT_EQ(result->failureCode, c.complete ? 0 : kTransferTimedOut);
    EXPECT_EQ(body.size(), c.handedOn);
    EXPECT_EQ(clock.nowMs, c.endsAtMs);
  }
}

}  // namespace
}  // namespace harvalo
