// HTTP on WinHTTP, under Windows (here: Wine), against the tests' server on 127.0.0.1, which the
// Windows test script starts and names in HARVALO_TEST_SERVER ("http://127.0.0.1:PORT") with its
// folder of files in HARVALO_TEST_SITE, and a second one in HARVALO_TEST_OTHER_SERVER: the
// contract of every client (http_contract.h).
#include "http_winhttp.h"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "environment.h"
#include "failure.h"
#include "http_contract.h"

namespace harvalo {
namespace {

using testing::HttpSteppingContractTest;
using testing::HttpSubject;
using testing::HttpWireContractTest;

// Test files are written into the folder named by one environment variable and fetched through the
// address named by another, so both must describe the same running server. The subject built from
// them is handed to the two contract suites, and a last test checks the variables themselves.
std::string server() { return environmentVariable("HARVALO_TEST_SERVER"); }
std::string site() { return environmentVariable("HARVALO_TEST_SITE"); }

// Binary mode keeps line ends and other bytes exactly as given, where Windows would turn LF into
// CR LF. The temporary stream closes at the end of its statement, so the file is complete before
// its address is handed out.
std::string written(const std::string& name, const std::string& bytes) {
  const std::string path = site() + "\\" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<HttpSubject> winHttpSubjects() {
  // This runs while tests are registered, so the variables must be set before the program starts.
  // An empty list gives the contract suites nothing to run.
  if (server().empty() || site().empty()) return {};
  HttpSubject subject;
  subject.name = "WinHTTP";
  subject.make = [](const HttpTimeouts& timeouts) { return std::make_unique<WinHttpClient>("Harvalo", timeouts); };
  subject.file = [](const std::string& name, const std::string& bytes) {
    written(name, bytes);
    return server() + "/" + name;
  };
  subject.special = [](const std::string& path) { return server() + path; };
  subject.elsewhere = [](const std::string& path) { return environmentVariable("HARVALO_TEST_OTHER_SERVER") + path; };
  subject.localFile = [](const std::string& name, const std::string& bytes) {
    std::string path = written(name, bytes);
    std::replace(path.begin(), path.end(), '\\', '/');
    return "file:///" + path;
  };
  subject.nobodyListens = [] { return std::string("http://127.0.0.1:1/"); };
  return {subject};
}

INSTANTIATE_TEST_SUITE_P(WinHttp, HttpSteppingContractTest, ::testing::ValuesIn(winHttpSubjects()),
                         [](const auto&) { return std::string("WinHTTP"); });
INSTANTIATE_TEST_SUITE_P(WinHttp, HttpWireContractTest, ::testing::ValuesIn(winHttpSubjects()),
                         [](const auto&) { return std::string("WinHTTP"); });

// What WinHTTP's failures become, in the numbers the crawl tells failures by (libcurl's): a
// certificate not trusted by whatever fault of it, a connection or a name that failed for want of
// any network as the worker's own try found it; anything else WinHTTP's own number.
TEST(HttpWinHttpTest, EachFailureItsCode) {
  struct Case {
    unsigned long error;
    unsigned long flags;
    int probe;
    int code;
  } cases[] = {
      {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, 0, kTransferUntrustedCertificate},
      {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, 0, kTransferUntrustedCertificate},
      {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, 0, kTransferUntrustedCertificate},
      {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, 0, kTransferUntrustedCertificate},
      {ERROR_WINHTTP_SECURE_FAILURE, 0, 0, kTransferUntrustedCertificate},  // no flags told
      {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR, 0,
       kTransferFailure + ERROR_WINHTTP_SECURE_FAILURE},  // the handshake, not the certificate
      {ERROR_WINHTTP_SECURE_INVALID_CA, 0, 0, kTransferUntrustedCertificate},            // 12045
      {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, 0, 0, kTransferUntrustedCertificate},     // 12037
      {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, 0, 0, kTransferUntrustedCertificate},       // 12038
      {ERROR_WINHTTP_CANNOT_CONNECT, 0, WSAENETUNREACH, kTransferNoRoute},
      {ERROR_WINHTTP_CANNOT_CONNECT, 0, 0, kTransferUnreachable},
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, 0, WSATRY_AGAIN, kTransferNoResolver},
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, 0, WSAHOST_NOT_FOUND, kTransferCouldNotResolve},
      {ERROR_WINHTTP_TIMEOUT, 0, 0, kTransferTimedOut},
      {ERROR_WINHTTP_CONNECTION_ERROR, 0, WSAENETUNREACH, kTransferFailure + ERROR_WINHTTP_CONNECTION_ERROR},
  };
  for (const Case& c : cases) EXPECT_EQ(winHttpFailureCode(c.error, c.flags, c.probe), c.code) << c.error << " " << c.flags;
}

// Without this test, a run with unset variables could look like a success although no contract
// test ran.
TEST(HttpWinHttpTest, TheTestServerIsNamed) {
  EXPECT_FALSE(server().empty()) << "HARVALO_TEST_SERVER names no test server";
  EXPECT_FALSE(site().empty()) << "HARVALO_TEST_SITE names no folder";
  EXPECT_FALSE(environmentVariable("HARVALO_TEST_OTHER_SERVER").empty()) << "HARVALO_TEST_OTHER_SERVER names no server";
}

}  // namespace
}  // namespace harvalo
