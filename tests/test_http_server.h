// Starts the tests' HTTP server (http_test_server.py) on 127.0.0.1 for one test and stops it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace harvalo::testing {

class TestHttpServer {
 public:
  // Serves the files of `root`; logs every request path to `logFile` when it is not empty.
  explicit TestHttpServer(const std::string& root, const std::string& logFile = "");
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string url(const std::string& path) const;
  // The request paths logged so far, in order.
  std::vector<std::string> requests() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string logFile_;
};

// The folder of the tests' sources (for the server script and fixtures).
std::string testSourceFolder();

}  // namespace harvalo::testing
