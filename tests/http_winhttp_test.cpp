// HTTP on WinHTTP, under Windows (here: Wine), against the tests' server on 127.0.0.1, which the
// Windows test script starts and names in HARVALO_TEST_SERVER ("http://127.0.0.1:PORT") with its
// folder of files in HARVALO_TEST_SITE: the contract of the libcurl client, case by case.
#include "http_winhttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "failure.h"
#include "fetched.h"
#include "environment.h"

namespace harvalo {
namespace {

using testing::Fetched;
using testing::fetch;

class HttpWinHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = environmentVariable("HARVALO_TEST_SERVER");
    site_ = environmentVariable("HARVALO_TEST_SITE");
    if (server_.empty() || site_.empty()) GTEST_SKIP() << "no test server named in HARVALO_TEST_SERVER";
  }
  std::string url(const std::string& path) const { return server_ + path; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(site_ + "/" + name, std::ios::binary) << bytes;
  }

  WinHttpClient http{"Harvalo", HttpTimeouts{2000, 1500, 10, 1000, 60}};
  std::string server_, site_;
};

TEST_F(HttpWinHttpTest, BodiesArriveByteForByte) {
  std::string page;
  for (int i = 0; i < 70000; ++i) page += static_cast<char>(i * 7 % 256);
  write("page.bin", page);
  for (int round = 0; round < 3; ++round) {
    Fetched f = fetch(http, url("/page.bin"));
    EXPECT_TRUE(f.result.complete);
    EXPECT_EQ(f.result.status, 200);
    EXPECT_EQ(f.body, page);
  }
}

TEST_F(HttpWinHttpTest, RequestHeaders) {
  Fetched f = fetch(http, url("/_/headers"));
  EXPECT_NE(f.body.find("User-Agent: Harvalo\n"), std::string::npos) << f.body;
  EXPECT_NE(f.body.find("Cache-Control: no-cache\n"), std::string::npos) << f.body;
  EXPECT_NE(f.body.find("Pragma: no-cache\n"), std::string::npos) << f.body;
  EXPECT_EQ(f.body.find("Accept-Encoding"), std::string::npos) << f.body;
}

TEST_F(HttpWinHttpTest, ErrorPagesAreBodiesToo) {
  Fetched f = fetch(http, url("/_/status?code=404&body=gone"));
  EXPECT_TRUE(f.result.complete);
  EXPECT_EQ(f.result.status, 404);
  EXPECT_EQ(f.body, "gone");
}

TEST_F(HttpWinHttpTest, RedirectsAreFollowedOnlyToHttp) {
  write("target.html", "target");
  Fetched f = fetch(http, url("/_/redirect?to=/target.html"));
  EXPECT_TRUE(f.result.complete);
  EXPECT_EQ(f.body, "target");
  for (std::string to : {std::string("file:///C:/windows/win.ini"), std::string("ftp://127.0.0.1/x")}) {
    f = fetch(http, url("/_/redirect?to=" + to));
    EXPECT_TRUE(!f.result.complete || f.result.status >= 300) << to;
    EXPECT_EQ(f.body.find("[fonts]"), std::string::npos) << to;
  }
  f = fetch(http, "file:///C:/windows/win.ini");
  EXPECT_FALSE(f.result.complete);
  EXPECT_EQ(f.body, "");
  // Such an address ends before it starts; cancelled at once, it is not reported either.
  http.cancel(http.start("file:///C:/windows/win.ini", [](std::string_view) { return true; }));
  EXPECT_TRUE(http.step(0).empty());
}

TEST_F(HttpWinHttpTest, MisbehavingServersEndInAFailure) {
  const std::string cases[] = {url("/_/loop"), url("/_/reset"), url("/_/never"), url("/_/stall"),
                               "http://127.0.0.1:1/", "http://", ""};
  for (const std::string& address : cases) {
    Fetched f = fetch(http, address);
    EXPECT_FALSE(f.result.complete) << address;
    EXPECT_GE(f.result.failureCode, kTransferFailure) << address;
    EXPECT_FALSE(f.result.error.empty()) << address;
  }
  Fetched stalled = fetch(http, url("/_/stall"));
  EXPECT_EQ(stalled.body.substr(0, 9), "<a href=\"");  // what arrived before the stall is handed on
  write("ok.html", "ok");
  EXPECT_EQ(fetch(http, url("/ok.html")).body, "ok");
}

TEST_F(HttpWinHttpTest, TheReceiverEndsAnEndlessBody) {
  bool stopped = false;
  long callsAfterStop = 0;
  HttpResult result = http.fetch(
      url("/_/endless"),
      [&](std::string_view piece) {
        if (stopped) ++callsAfterStop;
        stopped = stopped || !piece.empty();
        return !stopped;
      },
      [] {});
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(callsAfterStop, 0);
  write("after.html", "after");
  EXPECT_EQ(fetch(http, url("/after.html")).body, "after");
}

TEST_F(HttpWinHttpTest, TheWindowAnswersWhileTheServerIsSlowAndATricklingTransferEnds) {
  Fetched slow = fetch(http, url("/_/slow?pieces=4&pause=0.25&size=10"));
  EXPECT_TRUE(slow.result.complete);
  EXPECT_EQ(slow.body, std::string(40, 's'));
  EXPECT_GE(slow.waits, 20);
  WinHttpClient slowGuard("Harvalo", HttpTimeouts{2000, 1500, 10, 1000, 2});
  Fetched trickle = fetch(slowGuard, url("/_/trickle?n=100&every=0.2"));
  EXPECT_FALSE(trickle.result.complete);
  EXPECT_GT(trickle.body.size(), 0u);
  EXPECT_LT(trickle.body.size(), 100u);
}

TEST_F(HttpWinHttpTest, ExceptionsFromTheCallbacksEndTheTransferAndComeThrough) {
  struct Thrown {};
  write("page.html", std::string(50000, 'p'));
  EXPECT_THROW(http.fetch(url("/page.html"), [](std::string_view) -> bool { throw Thrown{}; }, [] {}), Thrown);
  EXPECT_THROW(http.fetch(url("/_/slow"), [](std::string_view) { return true; }, [] { throw Thrown{}; }), Thrown);
  EXPECT_EQ(fetch(http, url("/page.html")).body, std::string(50000, 'p'));
}

}  // namespace
}  // namespace harvalo
