// HTTP for the crawler: bodies handed over in pieces as they arrive, several transfers in flight
// at once, with the window's events processed while they wait. Only http and https are fetched,
// also after a redirect; nothing is taken from a cache.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Transfers are driven from the caller's own loop: `start` begins one, `step` moves every
// transfer in flight along and hands arriving bytes to their receivers on the caller's thread, so
// several transfers can be in flight at once while the window keeps answering between steps.
class HttpClient {
 public:
  using Receiver = std::function<bool(std::string_view)>;
  using Transfer = int;
  struct Ended {
    Transfer transfer;
    HttpResult result;
  };

  virtual ~HttpClient() = default;

  // Begins fetching `address` (as bytes: cp932 text as the crawler holds it). The body goes to
  // `receive` piece by piece, in order, from within `step`; it returns false to end the transfer
  // there. The body is passed on as sent: no decoding of content encodings, whatever the status.
  virtual Transfer start(const std::string& address, Receiver receive) = 0;
  // Ends a transfer in flight at once; its receiver is not called again and it is not reported.
  virtual void cancel(Transfer transfer) = 0;
  // Moves every transfer in flight along, waiting at most `waitMs` for the network when nothing is
  // ready, and returns those that ended during the call. An exception thrown by a receiver ends
  // that transfer and comes out of `step`; a failure of the client itself (no memory for the
  // arriving bytes) too. None crosses the transfer library.
  virtual std::vector<Ended> step(int waitMs) = 0;
  // The transfers in flight.
  virtual size_t inFlight() const = 0;

  // One transfer to its end, `wait` running between steps while it waits for the network (so the
  // window keeps answering). For a caller that has no other transfer in flight.
  HttpResult fetch(const std::string& address, const Receiver& receive, const std::function<void()>& wait);

 protected:
  // For clients that report a transfer that could not start at the next step: a cancel forgets it.
  static void forgetEnded(std::vector<Ended>& ended, Transfer transfer);
};

}  // namespace harvalo
