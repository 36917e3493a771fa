// The scripted HTTP client keeps the contract of every client (http_contract.h): its answers come
// from a table that stands in for the tests' server, in pieces of 64 bytes, one piece a step, the
// server's slow answers after a few steps of waiting.
#include "scripted_http_client.h"

#include <gtest/gtest.h>

#include <map>

#include "compressed_body.h"
#include "failure.h"
#include "http_contract.h"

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
  EXPECT_TRUE(ended[0].result.complete);
  EXPECT_EQ(http.requests, (std::vector<std::string>{"http://a.example/x", "http://b.example/"}));
  EXPECT_EQ(http.mostInFlight, 2u);
}

}  // namespace
}  // namespace harvalo
