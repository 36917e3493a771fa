// Starts the tests' HTTP server (http_test_server.py) on 127.0.0.1 for one test and stops it.
#pragma once

#include <string>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace harvalo::testing {

// A certificate and its key, for a server that speaks HTTPS.
struct TlsIdentity {
  std::string certificateFile;
  std::string keyFile;
};

// Certificates made fresh for one test (make_test_certificates.sh) in a folder of their own.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // The test authority's certificate: the trust file that makes `trusted` verify.
  std::string authority() const { return folder_ + "/ca.pem"; }
  // A certificate for 127.0.0.1 signed by the authority.
  TlsIdentity trusted() const { return {folder_ + "/server.pem", folder_ + "/server.key"}; }
  // A self-signed certificate for 127.0.0.1.
  TlsIdentity selfSigned() const { return {folder_ + "/self.pem", folder_ + "/self.key"}; }

 private:
  std::string folder_;
};

class TestHttpServer {
 public:
  // Serves the files of `root`; logs every request path to `logFile` when it is not empty. With
  // an identity it speaks HTTPS.
  explicit TestHttpServer(const std::string& root, const std::string& logFile = "", const TlsIdentity& tls = {});
  // Every answer after a random wait of up to `randomDelayMs` (the same waits for the same seed).
  TestHttpServer(const std::string& root, const std::string& logFile, int randomDelayMs, int seed);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (or "https://…") followed by `path`.
  std::string url(const std::string& path) const;
  // The request paths logged so far, in order.
  std::vector<std::string> requests() const;

 private:
  pid_t pid_ = -1;
  void start(const std::string& root, const std::vector<std::string>& options);
  int port_ = 0;
  std::string logFile_;
  bool secure_ = false;
};

// The folder of the tests' sources (for the server script and fixtures).
std::string testSourceFolder();

}  // namespace harvalo::testing
