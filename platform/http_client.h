// HTTP for the crawler: the body of one address, handed over in pieces as it arrives, with the
// window's events processed while the transfer waits. Only http and https are fetched, also after
// a redirect; nothing is taken from a cache.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace harvalo {

struct HttpResult {
  bool complete = false;        // the whole body arrived
  bool stopped = false;         // the receiver ended the transfer
  int failureCode = 0;          // 0, or kTransferFailure + the transfer library's error number
  long status = 0;              // the last response's status code, 0 when there was none
  std::string error;            // what went wrong, in the transfer library's words, for reports
};

struct HttpTimeouts {
  long connectMs = 15'000;      // to establish a connection
  long stallMs = 30'000;        // with no byte arriving, at any point of the transfer
  long maxRedirects = 10;
  // A transfer slower than this many bytes a second for lowSpeedSeconds in a row is ended: a
  // server that trickles a byte now and then never lets the stall limit fire.
  long lowSpeedBytesPerSecond = 1000;
  long lowSpeedSeconds = 60;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Fetches `address` (as bytes: cp932 text as the crawler holds it). Each piece of the body goes
  // to `receive` as it arrives, in order; it returns false to end the transfer there. `wait` runs
  // repeatedly while the transfer waits for the network, so the window keeps answering. The body
  // is passed on as sent: no decoding of content encodings, whatever the status code.
  // An exception thrown by `receive` or `wait` ends the transfer and is rethrown, as is a failure
  // of the client itself (no memory for the arriving bytes); none crosses the transfer library.
  virtual HttpResult fetch(const std::string& address, const std::function<bool(std::string_view)>& receive,
                           const std::function<void()>& wait) = 0;
};

}  // namespace harvalo
