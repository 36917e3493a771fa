// HTTP on libcurl against a real server on 127.0.0.1: exact bodies, the request headers, redirects
// kept to http and https, the time-outs, misbehaving servers, the receiver ending a transfer,
// exceptions from the callbacks that must not cross the library, and verified certificates.
#include "http_curl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "failure.h"
#include "fetched.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace harvalo {
namespace {

using testing::TempFolder;
using testing::TestHttpServer;

using testing::Fetched;
using testing::fetch;

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class HttpCurlTest : public ::testing::Test {
 protected:
  HttpCurlTest() : server(folder.path()), http("Harvalo", HttpTimeouts{2000, 700, 10}) {}
  TempFolder folder;
  TestHttpServer server;
  CurlHttpClient http;
};

TEST_F(HttpCurlTest, BodiesArriveByteForByteOverOneReusedClient) {
  std::string page;
  for (int i = 0; i < 70000; ++i) page += static_cast<char>(i * 7 % 256);
  folder.write("page.html", page);
  for (int round = 0; round < 3; ++round) {
    Fetched f = fetch(http, server.url("/page.html"));
    EXPECT_TRUE(f.result.complete);
    EXPECT_EQ(f.result.status, 200);
    EXPECT_EQ(f.body, page);
  }
}

TEST_F(HttpCurlTest, RequestHeaders) {
  Fetched f = fetch(http, server.url("/_/headers"));
  EXPECT_NE(f.body.find("User-Agent: Harvalo\n"), std::string::npos) << f.body;
  EXPECT_NE(f.body.find("Cache-Control: no-cache\n"), std::string::npos);
  EXPECT_NE(f.body.find("Pragma: no-cache\n"), std::string::npos);
  EXPECT_EQ(f.body.find("Accept-Encoding"), std::string::npos);
}

TEST_F(HttpCurlTest, ErrorPagesAreBodiesToo) {
  Fetched f = fetch(http, server.url("/_/status?code=404&body=gone"));
  EXPECT_TRUE(f.result.complete);
  EXPECT_EQ(f.result.status, 404);
  EXPECT_EQ(f.body, "gone");
}

TEST_F(HttpCurlTest, RedirectsAreFollowedOnlyToHttp) {
  folder.write("target.html", "target");
  Fetched f = fetch(http, server.url("/_/redirect?to=/target.html"));
  EXPECT_TRUE(f.result.complete);
  EXPECT_EQ(f.body, "target");

  folder.write("secret.txt", "local secret");
  for (std::string to : {"file://" + folder.file("secret.txt"), std::string("ftp://127.0.0.1/x"),
                         std::string("gopher://127.0.0.1/x")}) {
    f = fetch(http, server.url("/_/redirect?to=" + to));
    EXPECT_FALSE(f.result.complete) << to;
    EXPECT_GE(f.result.failureCode, kTransferFailure);
    EXPECT_EQ(f.body.find("secret"), std::string::npos);
  }
  f = fetch(http, "file://" + folder.file("secret.txt"));
  EXPECT_FALSE(f.result.complete);
  EXPECT_EQ(f.body, "");
}

TEST_F(HttpCurlTest, MisbehavingServersEndInAFailure) {
  struct Case {
    std::string address;
    std::string name;
  } cases[] = {
      {server.url("/_/loop"), "redirect loop"},
      {server.url("/_/reset"), "connection reset"},
      {server.url("/_/garbage"), "not HTTP"},
      {server.url("/_/never"), "never answers"},
      {server.url("/_/stall"), "stalls mid-body"},
      {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", "nothing listens"},
      {"http://", "no host"},
      {"", "empty"},
  };
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    Fetched f = fetch(http, c.address);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(f.result.complete) << c.name;
    EXPECT_GE(f.result.failureCode, kTransferFailure) << c.name;
    EXPECT_FALSE(f.result.error.empty()) << c.name;  // the library's own words, for the report
    EXPECT_LT(seconds, 30.0) << c.name;  // ended by the limits, not by the server (which waits 600 s)
  }
  // What arrived before a stall is handed on.
  Fetched stalled = fetch(http, server.url("/_/stall"));
  EXPECT_EQ(stalled.body.substr(0, 9), "<a href=\"");
  // The client works on after all of them.
  folder.write("ok.html", "ok");
  EXPECT_EQ(fetch(http, server.url("/ok.html")).body, "ok");
}

TEST_F(HttpCurlTest, TheReceiverEndsAnEndlessBody) {
  // The transfer ends when the receiver says so: it is never called again. (How many bytes the
  // library hands over at once is its own affair; the crawler cuts its page at the limit itself.)
  long callsAfterStop = 0;
  bool stopped = false;
  HttpResult result = http.fetch(
      server.url("/_/endless"),
      [&](std::string_view piece) {
        if (stopped) ++callsAfterStop;
        stopped = stopped || piece.size() > 0;
        return !stopped;
      },
      [] {});
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.complete);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(callsAfterStop, 0);
  folder.write("after.html", "after");
  EXPECT_EQ(fetch(http, server.url("/after.html")).body, "after");  // the client goes on
}

TEST_F(HttpCurlTest, ATransferTooSlowForTooLongIsEnded) {
  // One byte every 0.2 s never stalls for the second of the stall limit, but stays below 1000
  // bytes a second for the 2 seconds allowed here.
  CurlHttpClient slowGuard("Harvalo", HttpTimeouts{2000, 1000, 10, 1000, 2});
  Fetched f = fetch(slowGuard, server.url("/_/trickle?n=100&every=0.2"));
  EXPECT_FALSE(f.result.complete);
  EXPECT_EQ(f.result.failureCode, kTransferFailure + 28);  // libcurl's time-out
  EXPECT_GT(f.body.size(), 0u);
  EXPECT_LT(f.body.size(), 100u);  // ended before the whole body came
  EXPECT_EQ(f.body, std::string(f.body.size(), 't'));  // what arrived is handed on
}

TEST_F(HttpCurlTest, WaitRunsWhileTheServerIsSlow) {
  Fetched f = fetch(http, server.url("/_/slow?pieces=4&pause=0.25&size=10"));
  EXPECT_TRUE(f.result.complete);
  EXPECT_EQ(f.body, std::string(40, 's'));
  EXPECT_GE(f.waits, 20);  // about every 10 ms during a second of waiting
}

TEST_F(HttpCurlTest, ExceptionsFromTheCallbacksEndTheTransferAndComeThrough) {
  struct Thrown {};
  folder.write("page.html", std::string(50000, 'p'));
  EXPECT_THROW(http.fetch(server.url("/page.html"), [](std::string_view) -> bool { throw Thrown{}; }, [] {}),
               Thrown);
  EXPECT_THROW(http.fetch(server.url("/_/slow"), [](std::string_view) { return true; }, [] { throw Thrown{}; }),
               Thrown);
  EXPECT_EQ(fetch(http, server.url("/page.html")).body, std::string(50000, 'p'));
}

// Secure addresses: a certificate from the trust file verifies, one that nobody signed or one for
// another name does not, and a refused certificate is a failed transfer with nothing handed on.
TEST(HttpCurlTlsTest, CertificatesAreAlwaysVerified) {
  testing::TestCertificates certificates;
  TempFolder site;
  site.write("secure.html", "secure page");
  TestHttpServer trusted(site.path(), "", certificates.trusted());
  TestHttpServer selfSigned(site.path(), site.file("self-signed.log"), certificates.selfSigned());
  TestHttpServer plain(site.path());
  const HttpTimeouts timeouts{2000, 1000, 10};
  CurlHttpClient withAuthority("Harvalo", timeouts, certificates.authority());
  CurlHttpClient systemStore("Harvalo", timeouts);
  CurlHttpClient missingTrustFile("Harvalo", timeouts, site.file("no-such.pem"));

  Fetched f = fetch(withAuthority, trusted.url("/secure.html"));
  EXPECT_TRUE(f.result.complete);
  EXPECT_EQ(f.body, "secure page");
  // Plain to secure through a redirect.
  f = fetch(withAuthority, plain.url("/_/redirect?to=" + trusted.url("/secure.html")));
  EXPECT_TRUE(f.result.complete);
  EXPECT_EQ(f.body, "secure page");

  struct Case {
    CurlHttpClient* client;
    std::string address;
    const char* name;
  } refused[] = {
      {&withAuthority, selfSigned.url("/secure.html"), "self-signed"},
      {&withAuthority, "https://localhost:" + std::to_string(trusted.port()) + "/secure.html", "another name"},
      {&systemStore, trusted.url("/secure.html"), "an authority the system does not know"},
      {&missingTrustFile, trusted.url("/secure.html"), "a trust file that is missing"},
      {&withAuthority, plain.url("/_/redirect?to=" + selfSigned.url("/secure.html")), "redirected to self-signed"},
  };
  for (const Case& c : refused) {
    f = fetch(*c.client, c.address);
    EXPECT_FALSE(f.result.complete) << c.name;
    EXPECT_GE(f.result.failureCode, kTransferFailure + 1) << c.name;
    EXPECT_FALSE(f.result.error.empty()) << c.name;
    EXPECT_EQ(f.body, "") << c.name;
  }
  EXPECT_EQ(selfSigned.requests(), std::vector<std::string>{});  // no request ever reached it
  EXPECT_EQ(fetch(withAuthority, trusted.url("/secure.html")).body, "secure page");
}

TEST(HttpCurlTlsTest, TrustFileFromTheEnvironment) {
  struct Case {
    const char* curlBundle;  // nullptr: not set
    const char* sslCertFile;
    std::string trustFile;
  } cases[] = {
      {nullptr, nullptr, ""},
      {"/a/bundle.pem", nullptr, "/a/bundle.pem"},
      {nullptr, "/b/cert.pem", "/b/cert.pem"},
      {"/a/bundle.pem", "/b/cert.pem", "/a/bundle.pem"},
      {"", "/b/cert.pem", "/b/cert.pem"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    c.curlBundle ? setenv("CURL_CA_BUNDLE", c.curlBundle, 1) : unsetenv("CURL_CA_BUNDLE");
    c.sslCertFile ? setenv("SSL_CERT_FILE", c.sslCertFile, 1) : unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(CurlHttpClient::trustFileFromEnvironment(), c.trustFile);
  }
  unsetenv("CURL_CA_BUNDLE");
  unsetenv("SSL_CERT_FILE");
}

}  // namespace
}  // namespace harvalo
