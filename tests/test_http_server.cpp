// Starts and stops the tests' HTTP server (see test_http_server.h).
#include "test_http_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace harvalo::testing {

// Runs the Python test server as a child process and reads its logs back. Both constructors go
// through start(), which forks, runs the script and waits for the port number on the child's
// standard output; url() then builds addresses from that port. The destructor ends the child. For
// HTTPS, a TestCertificates object has to exist first and outlive the server's use of its files.
std::string testSourceFolder() { return HARVALO_TEST_SOURCE_DIR; }

TestCertificates::TestCertificates() {
  char name[] = "/tmp/harvalo-certificates-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable array.
  if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
  folder_ = name;
  const std::string command = "sh '" + testSourceFolder() + "/make_test_certificates.sh' '" + folder_ + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("the test certificates could not be made");
}

TestCertificates::~TestCertificates() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

TestHttpServer::TestHttpServer(const std::string& root, const std::string& logFile, const TlsIdentity& tls)
    : logFile_(logFile), secure_(!tls.certificateFile.empty()) {
  std::vector<std::string> options;
  // An empty certificate path means plain HTTP, for the server's options and for url() alike.
  if (secure_) options = {"--tls", tls.certificateFile, tls.keyFile};
  start(root, options);
}

TestHttpServer::TestHttpServer(const std::string& root, const std::string& logFile, int randomDelayMs, int seed)
    : logFile_(logFile) {
  start(root, {"--random-delay-ms", std::to_string(randomDelayMs), "--seed", std::to_string(seed)});
}

void TestHttpServer::start(const std::string& root, const std::vector<std::string>& options) {
  const std::string script = testSourceFolder() + "/http_test_server.py";
  std::vector<std::string> arguments = {"python3", script, root, logFile_};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the strings of arguments, which must stay unchanged until execvp.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execvp("python3", argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held this end open, a child that died without printing would leave the read
  // below waiting for ever.
  close(pipeFds[1]);
  FILE* out = fdopen(pipeFds[0], "r");
  if (out == nullptr || fscanf(out, "%d", &port_) != 1) {
    if (out) fclose(out);
    throw std::runtime_error("the test HTTP server did not start");
  }
  fclose(out);
}

TestHttpServer::~TestHttpServer() {
  // kill with a pid of -1 would signal every process it may reach.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Collects the killed child so that no zombie stays behind.
    waitpid(pid_, nullptr, 0);
  }
}

std::string TestHttpServer::url(const std::string& path) const {
  return (secure_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(logFile_);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace harvalo::testing
