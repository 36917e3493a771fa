// HTTP on libcurl against a real server on 127.0.0.1: the contract of every client (exact bodies,
// the request headers, redirects kept to http and https, the time-outs, misbehaving servers, the
// receiver ending a transfer, exceptions, several transfers at once), and verified certificates.
#include "http_curl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <curl/curl.h>
#include <netdb.h>
#include <sched.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "failure.h"
#include "fetched.h"
#include "http_contract.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace harvalo {
namespace {

using testing::HttpSteppingContractTest;
using testing::HttpSubject;
using testing::HttpWireContractTest;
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

// The contract of every client (http_contract.h), on libcurl against the tests' server, started
// when a test first asks for an address and stopped when the test binary ends.
struct ContractSite {
  TempFolder folder;
  TestHttpServer server{folder.path()};
  TestHttpServer other{folder.path()};
};
ContractSite& contractSite() {
  static ContractSite site;
  return site;
}

HttpSubject curlSubject() {
  HttpSubject subject;
  subject.name = "libcurl";
  subject.make = [](const HttpTimeouts& timeouts) { return std::make_unique<CurlHttpClient>("Harvalo", timeouts); };
  subject.file = [](const std::string& name, const std::string& bytes) {
    contractSite().folder.write(name, bytes);
    return contractSite().server.url("/" + name);
  };
  subject.special = [](const std::string& path) { return contractSite().server.url(path); };
  subject.elsewhere = [](const std::string& path) { return contractSite().other.url(path); };
  subject.localFile = [](const std::string& name, const std::string& bytes) {
    contractSite().folder.write(name, bytes);
    return "file://" + contractSite().folder.file(name);
  };
  subject.nobodyListens = [] { return "http://127.0.0.1:" + std::to_string(closedPort()) + "/"; };
  return subject;
}

INSTANTIATE_TEST_SUITE_P(Curl, HttpSteppingContractTest, ::testing::Values(curlSubject()),
                         [](const auto&) { return std::string("libcurl"); });
INSTANTIATE_TEST_SUITE_P(Curl, HttpWireContractTest, ::testing::Values(curlSubject()),
                         [](const auto&) { return std::string("libcurl"); });

// Secure addresses: a certificate from the trust file verifies, one that nobody signed or one for
// another name does not, and a refused certificate is a failed transfer with nothing handed on.
TEST(HttpCurlTlsTest, CertificatesAreAlwaysVerified) {
  testing::TestCertificates certificates;
  TempFolder site;
  site.write("secure.html", "secure page");
  TestHttpServer trusted(site.path(), "", certificates.trusted());
  TestHttpServer selfSigned(site.path(), site.file("self-signed.log"), certificates.selfSigned());
  TestHttpServer plain(site.path());
  const HttpTimeouts timeouts = HttpTimeouts().withConnectMs(2000).withStallMs(1000);
  CurlHttpClient withAuthority("Harvalo", timeouts, certificates.authority());
  CurlHttpClient systemStore("Harvalo", timeouts);
  CurlHttpClient missingTrustFile("Harvalo", timeouts, site.file("no-such.pem"));

  Fetched f = fetch(withAuthority, trusted.url("/secure.html"));
  EXPECT_TRUE(f.result.complete());
  EXPECT_EQ(f.body, "secure page");
  // Plain to secure through a redirect.
  f = fetch(withAuthority, plain.url("/_/redirect?to=" + trusted.url("/secure.html")));
  EXPECT_TRUE(f.result.complete());
  EXPECT_EQ(f.body, "secure page");

  // Each told as what it is: a certificate not trusted, or a trust file that cannot be read.
  struct Case {
    CurlHttpClient* client;
    std::string address;
    const char* name;
    int code;
  } refused[] = {
      {&withAuthority, selfSigned.url("/secure.html"), "self-signed", kTransferUntrustedCertificate},
      {&withAuthority, "https://localhost:" + std::to_string(trusted.port()) + "/secure.html", "another name",
       kTransferUntrustedCertificate},
      {&systemStore, trusted.url("/secure.html"), "an authority the system does not know", kTransferUntrustedCertificate},
      {&missingTrustFile, trusted.url("/secure.html"), "a trust file that is missing", kTransferUnreadableTrustFile},
      {&withAuthority, plain.url("/_/redirect?to=" + selfSigned.url("/secure.html")), "redirected to self-signed",
       kTransferUntrustedCertificate},
  };
  for (const Case& c : refused) {
    f = fetch(*c.client, c.address);
    EXPECT_FALSE(f.result.complete()) << c.name;
    EXPECT_EQ(f.result.failureCode, c.code) << c.name;
    EXPECT_FALSE(f.result.error.empty()) << c.name;
    EXPECT_EQ(f.body, "") << c.name;
  }
  EXPECT_EQ(selfSigned.requests(), std::vector<std::string>{});  // no request ever reached it
  EXPECT_EQ(fetch(withAuthority, trusted.url("/secure.html")).body, "secure page");
}

// What curl's failures become: its own number, but for a connection that found no route to any
// network and a name whose resolver could not be reached (no network is up), which the crawl tells
// from a page's own failure.
TEST(HttpCurlFailureTest, EachFailureItsCode) {
  struct Case {
    int curl;
    long osErrno;
    int probe;
    int code;
  } cases[] = {
      {CURLE_COULDNT_CONNECT, ENETUNREACH, 0, kTransferNoRoute},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, 0, kTransferUnreachable},
      {CURLE_COULDNT_CONNECT, EHOSTUNREACH, 0, kTransferUnreachable},  // one host, not the network
      {CURLE_COULDNT_RESOLVE_HOST, 0, EAI_AGAIN, kTransferNoResolver},
      {CURLE_COULDNT_RESOLVE_HOST, 0, EAI_NONAME, kTransferCouldNotResolve},
      {CURLE_COULDNT_RESOLVE_HOST, 0, 0, kTransferCouldNotResolve},  // it resolved when looked up again
      {CURLE_OPERATION_TIMEDOUT, 0, 0, kTransferTimedOut},
      {CURLE_PEER_FAILED_VERIFICATION, 0, 0, kTransferUntrustedCertificate},
      {CURLE_SSL_CACERT_BADFILE, 0, 0, kTransferUnreadableTrustFile},
      {CURLE_RECV_ERROR, ENETUNREACH, 0, kTransferFailure + CURLE_RECV_ERROR},
  };
  for (const Case& c : cases) EXPECT_EQ(curlFailureCode(c.curl, c.osErrno, c.probe), c.code) << c.curl << " " << c.osErrno;
}

// In a network namespace of its own with its loopback down, nothing is reachable, by name or by
// address: curl's failures say so (ENETUNREACH, EAI_AGAIN). Root only (unshare).
TEST(HttpCurlFailureTest, NoNetworkAtAllIsToldAsSuch) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(77);
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(proxy);
    CurlHttpClient http("Harvalo", HttpTimeouts().withConnectMs(2000).withStallMs(2000));
    const int byName = fetch(http, "http://www.example.com/").result.failureCode;
    const int byAddress = fetch(http, "http://192.0.2.10/").result.failureCode;
    const int loopback = fetch(http, "http://127.0.0.1:1/").result.failureCode;
    _exit(byName == kTransferNoResolver && byAddress == kTransferNoRoute && loopback == kTransferNoRoute ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace of its own here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A small answer that expands to 256 MiB comes whole to a receiver that keeps none of it, and the
// process never holds it: its peak memory grows by far less than the body.
TEST(HttpCurlDecodingTest, ABombIsNeverHeldWhole) {
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  CurlHttpClient http("Harvalo", HttpTimeouts().withConnectMs(5000).withStallMs(5000));
  size_t received = 0;
  const HttpResult result = http.fetch(
      contractSite().server.url("/_/bomb?mb=256"),
      [&received](std::string_view piece) {
        received += piece.size();
        return true;
      },
      [](const NetworkWait& network) { waitForNetwork(network, -1); }, HttpAsk().withCompressed());
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_TRUE(result.complete()) << result.error;
  EXPECT_EQ(received, size_t{256} << 20);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 48L << 10) << "kilobytes";  // ru_maxrss counts kilobytes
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
