// HTTP for the crawler: bodies handed over in pieces as they arrive, several transfers in flight
// at once, with the window's events processed while they wait. Only http and https are fetched,
// also after a redirect; nothing is taken from a cache.
//
// The contract, the same for every client (libcurl, WinHTTP, the scripted double), is kept here
// once: a client only moves bytes between its transfer library and a buffer per transfer
// (`Library`); handing the pieces to the receivers, the stall limit and the floor on the speed,
// the end of a transfer a receiver stopped, and the collecting of the transfers that ended are
// this class's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content_decoding.h"
#include "network_wait.h"
#include "steady_clock.h"
#include "typed_id.h"

namespace harvalo {

// How a transfer ended: every end is one of these, set where the transfer ends.
enum class HttpEnd {
  kFailed,   // failureCode says how: the network or the server, the client's limits, a broken
             // compressed stream, a receiver that failed
  kWhole,    // the whole body arrived
  kStopped,  // its receiver ended it
};

// A status that says the answer is what was asked for (2xx), not an error page about it.
inline bool isSuccessStatus(long status) { return status >= 200 && status <= 299; }

struct HttpResult {
  HttpEnd end = HttpEnd::kFailed;
  int failureCode = 0;          // with kFailed: kTransferFailure + the transfer library's error number, or the client's own
  long status = 0;              // the last response's status code, 0 when there was none
  std::string retryAfter;       // the last response's Retry-After header, empty when it had none
  std::string contentType;      // the last response's Content-Type header, empty when it had none
  std::string contentRange;     // the last response's Content-Range header, empty when it had none
  std::string address;          // where the last response came from, after redirects (as asked)
  std::string error;            // what went wrong, in the transfer library's words, for reports

  bool complete() const { return end == HttpEnd::kWhole; }
  bool stopped() const { return end == HttpEnd::kStopped; }
  // Its answer is the server's word: it came whole, or as far as its receiver wanted it.
  bool answered() const { return end != HttpEnd::kFailed; }
};

// Bytes of a resource asked for by themselves: `length` bytes from `offset` on.
struct HttpRange {
  int64_t offset = 0;
  int64_t length = 0;
};

// How a transfer asks. With `compressed`, it accepts the content codings of kAcceptedEncodings
// (content_decoding.h: "Accept-Encoding: gzip, deflate") and its receiver gets the body decoded,
// whichever of them the answer came in; without, it asks for none and gets the body as sent. With
// `range`, it asks for those bytes alone ("Range: bytes=first-last"); whether the answer is them
// (206 with their Content-Range) or the whole (200) is the caller's to see. Built by name:
// HttpAsk().withCompressed(), HttpAsk().withRange({offset, length}).
struct HttpAsk {
  bool compressed = false;
  std::optional<HttpRange> range;

  HttpAsk withCompressed() const { HttpAsk a = *this; a.compressed = true; return a; }
  HttpAsk withRange(HttpRange r) const { HttpAsk a = *this; a.range = r; return a; }
};

// The HTTP client's limits, each with its default, built by name: HttpTimeouts().withConnectMs(2000)
// .withStallMs(1500) (never by position: there is no such constructor).
struct HttpTimeouts {
  constexpr HttpTimeouts() noexcept {}
  long connectMs = 15'000;      // to establish a connection
  long stallMs = 30'000;        // with no byte arriving, at any point of the transfer
  long maxRedirects = 10;
  // A transfer slower than this many bytes a second for lowSpeedSeconds in a row is ended: a
  // server that trickles a byte now and then never lets the stall limit fire.
  long lowSpeedBytesPerSecond = 1000;
  long lowSpeedSeconds = 60;
  // Transfers connected to one server (host name and port) at once, counted at the server that
  // answers, after redirects; 0 for no limit of the client's own (the crawl gives its limit per
  // server, crawl_limits.h). A transfer that finds no place waits for one; the stall limit and the
  // floor on the speed do not run while it waits.
  long connectionsPerServer = 0;

  constexpr HttpTimeouts withConnectMs(long ms) const { HttpTimeouts t = *this; t.connectMs = ms; return t; }
  constexpr HttpTimeouts withStallMs(long ms) const { HttpTimeouts t = *this; t.stallMs = ms; return t; }
  constexpr HttpTimeouts withMaxRedirects(long n) const { HttpTimeouts t = *this; t.maxRedirects = n; return t; }
  constexpr HttpTimeouts withLowSpeed(long bytesPerSecond, long seconds) const {
    HttpTimeouts t = *this;
    t.lowSpeedBytesPerSecond = bytesPerSecond;
    t.lowSpeedSeconds = seconds;
    return t;
  }
  constexpr HttpTimeouts withConnectionsPerServer(long n) const { HttpTimeouts t = *this; t.connectionsPerServer = n; return t; }
};

// Transfers are driven from the caller's own loop: `start` begins one, `step` moves every
// transfer in flight along and hands arriving bytes to their receivers on the caller's thread, so
// several transfers can be in flight at once while the window keeps answering between steps.
class HttpClient {
 public:
  using Receiver = std::function<bool(std::string_view)>;
  using Transfer = TypedId<struct TransferTag, int>;
  struct Ended {
    Transfer transfer;
    HttpResult result;
  };

  // What a transfer library does for a client (libcurl, WinHTTP, the script): it moves bytes
  // between the network and a buffer per transfer, and nothing else; transfers are known by the
  // client's numbers. A transfer's buffer holds at most about kReadAhead bytes that the client
  // has not yet taken: the library reads no further until it has (so a step that comes late
  // never finds more than that in memory for a transfer).
  class Library {
   public:
    static constexpr size_t kReadAhead = size_t{256} << 10;
    // What has come for a transfer since the last look.
    struct News {
      std::string bytes;               // body bytes, in order
      int64_t lastByteMs = 0;          // when the last byte (of a header or the body) arrived, on the client's clock
      std::optional<HttpResult> end;   // the library has ended the transfer
      bool waiting = false;            // held back for a place at its server (see HttpTimeouts)
    };
    // What the last answer of a transfer in flight said of itself, once its headers have come.
    struct Answer {
      long status = 0;               // 0 when none has come
      int64_t length = -1;           // the length of the body it announced, -1 for none
      std::string retryAfter;        // its headers as sent, empty when absent
      std::string contentType;
      std::string contentEncoding;
      std::string contentRange;
      std::string address;           // where it came from, after redirects
    };
    virtual ~Library() = default;
    // Begins a transfer, asking as `ask` says (with `compressed`, the request's Accept-Encoding is
    // kAcceptedEncodings; the body is passed on as sent either way: the client decodes it). The
    // result of one that cannot even begin.
    virtual std::optional<HttpResult> open(Transfer transfer, const std::string& address, const HttpAsk& ask) = 0;
    // Lets a transfer go at once, whatever it is doing; nothing more of it is asked.
    virtual void close(Transfer transfer) = 0;
    // Moves the library along without waiting.
    virtual void advance() = 0;
    // What a wait for news of any transfer blocks on (network_wait.h): the library's sockets or
    // signal, and when it wants `advance` again for a time-out of its own.
    virtual NetworkWait networkWait() = 0;
    virtual News news(Transfer transfer) = 0;
    // The last answer of a transfer in flight (all empty while none has come).
    virtual Answer answer(Transfer transfer) = 0;
    // Stops reading a transfer's body, its connection kept, or reads it again.
    virtual void hold(Transfer transfer, bool held) = 0;
  };

  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Begins fetching `address` (as bytes: cp932 text as the crawler holds it, or an ASCII form). The
  // body goes to `receive` piece by piece, in order, from within `step`; it returns false to end the
  // transfer there (reported with `stopped` and the status of the answer). Every end reported
  // carries the status, the Retry-After, the Content-Type and the address of the last answer. The
  // body is passed on as sent, whatever the status, unless `ask` accepts compressed answers: a body
  // in gzip or deflate then comes decoded, in pieces of at most Library::kReadAhead bytes however
  // far it expands, and one whose compressed stream is broken (or ends early) ends as a failure
  // (kTransferBadContentEncoding); a body in another coding comes as sent. An address that cannot
  // be fetched ends at the next step.
  Transfer start(const std::string& address, Receiver receive, HttpAsk ask = {});
  // Ends a transfer at once; its receiver is not called again and it is not reported.
  void cancel(Transfer transfer);
  // Moves every transfer in flight along, and returns those that ended, each once. With `waitMs`
  // above 0 and nothing moved, first blocks (without a window: waitForNetwork) until the network
  // has news or `waitMs` has passed; a caller with a window steps with 0 and blocks on
  // `networkWait` together with the window's events instead. An exception thrown by a receiver comes out of
  // `step`: that transfer is ended there (reported by the next step with kTransferAborted), and
  // the transfers that ended earlier in the same step are kept and reported by the next step too;
  // so no end is lost. A failure of the client itself (no memory for the arriving bytes) ends its
  // transfer and comes out the same way. Nothing crosses the transfer library.
  std::vector<Ended> step(int waitMs);
  // Holds a transfer in flight: nothing more of its body is read (what was read already still
  // comes to the receiver) until it is let go again; no clock of the stall limit or the floor on
  // the speed runs meanwhile. The server may still end it.
  void hold(Transfer transfer);
  void letGo(Transfer transfer);
  // The length of the body the answer announced (Content-Length), -1 when it announced none or its
  // body is decoded (the length of what comes is then not known); for a receiver, once the body's
  // first bytes have come.
  int64_t announcedLength(Transfer transfer);
  // The status code of the answer whose body arrives (after redirects), 0 when none has come; for a
  // receiver, once the body's first bytes have come.
  long status(Transfer transfer);
  // The Content-Type of that answer, empty when it had none or none has come.
  std::string contentType(Transfer transfer);
  // Its Content-Range, empty when it had none or none has come.
  std::string contentRange(Transfer transfer);
  // The transfers in flight (started, not yet reported or cancelled).
  size_t inFlight() const { return running_.size(); }
  // What a wait for the transfers in flight blocks on: the library's sockets or signal, and the
  // time when the next of them may reach the stall limit or fall below the floor on the speed
  // (its `step` ends it then). Ready when an end waits to be reported; with nothing in flight, it
  // watches nothing.
  NetworkWait networkWait();

  // One transfer to its end; whenever nothing has come, `wait` blocks on the network (and, for a
  // caller with a window, on its events: Platform::waitForEvents). For a caller that has no other
  // transfer in flight.
  HttpResult fetch(const std::string& address, const Receiver& receive,
                   const std::function<void(const NetworkWait&)>& wait, HttpAsk ask = {});

 protected:
  // The limits count on `clock`, the platform's; so does what the library tells of the last byte.
  HttpClient(HttpTimeouts timeouts, std::unique_ptr<Library> library, SteadyClock& clock);

 private:
  struct Running {
    Receiver receive;
    HttpAsk ask;
    bool answered = false;      // the body's first bytes have come: `decoder` is decided
    std::unique_ptr<ContentDecoder> decoder;  // a compressed body, decoded for the receiver
    std::optional<HttpResult> endWaits;       // the library has ended it; the decoder still has bytes
    bool heldForDecoding = false;             // the library holds it while the decoder has plenty
    bool moreDecoded = false;                 // the decoder may have more to hand on at the next step
    int64_t windowStartMs = 0;  // the window of the floor on the speed
    size_t windowBytes = 0;
    bool held = false;
    int64_t letGoMs = 0;        // when it was last let go: the stall limit counts from there too
    int64_t lastByteMs = 0;     // as the library last told it
    bool waiting = true;        // for a place at its server, as the library last told it: no clock runs
  };
  void setHeld(Transfer transfer, bool held);
  // Holds the library's transfer while its decoder has a read-ahead of the compressed body waiting.
  void holdForDecoding(Transfer transfer, Running& running);
  // Hands on what arrived and collects what ended into `ended`; true when anything moved.
  bool deliver(std::vector<Ended>& ended);
  // The bytes of the body that came for a transfer, decoded when they are compressed, to its
  // receiver; false when the receiver stopped it. A broken compressed stream sets `broken`.
  bool handOn(Transfer transfer, Running& running, std::string bytes, bool& broken);
  // Whether the decoder of a transfer still holds bytes to hand on (none while the client holds it).
  static bool decoding(const Running& running);

  HttpTimeouts timeouts_;
  std::unique_ptr<Library> library_;
  SteadyClock& clock_;
  std::map<Transfer, Running> running_;
  std::vector<Ended> endedEarly_;  // for the next step
  Transfer next_{1};
};

}  // namespace harvalo
