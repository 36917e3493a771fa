// The crawler's transfers: several in flight at once, within a limit in all and a limit per
// server, the page in hand and its downloads before the pages fetched ahead. The transfers move
// only inside `step`, which the crawl calls from its own loop between the window's events.
//
// With manners (the crawl of today's web, server_manners.h) a server's robots.txt is fetched
// before anything else there, an address it disallows ends without a transfer (kTransferRobots
// Disallowed), a request waits for its server's pause and crawl delay while the other servers go
// on, and a slow-down answer (429, 503) is never handed on the first time: its request waits for
// the server and is asked again, once, and only what that second answer brings reaches `receive`
// and `done`.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crawl_ids.h"
#include "http_client.h"
#include "server_manners.h"

namespace harvalo {

// Where a transfer the crawl asked for stands: on its way (waiting for a place, or in flight), or
// ended (its `done` has run).
class TransferScheduler {
 public:
  struct Limits {
    int total;      // transfers in flight in all
    int perServer;  // transfers in flight to one server (host name and port)
  };
  using Request = RequestId;
  using Done = std::function<void(const HttpResult&)>;
  // Who a request is for: the page in hand and its downloads go first, then the pages fetched ahead.
  enum class Priority { kPageInHand, kAhead };

  TransferScheduler(HttpClient& http, Limits limits) : http_(http), limits_(limits) {}

  // From now on, with these manners.
  void keepManners(std::unique_ptr<ServerManners> manners) { manners_ = std::move(manners); }
  // From now on, every request asks as `ask` says (today's web: compressed answers accepted).
  void askAs(HttpAsk ask) { ask_ = ask; }
  // The crawl is stopping: a request that waits for its server's time (a pause or a crawl delay)
  // ends at once as aborted, now and from now on.
  void giveUpWaits() { givingUpWaits_ = true; }

  // Asks for `address`; it starts as soon as the limits allow: requests for the page in hand
  // before pages fetched ahead, each kind in the order asked. Pages fetched ahead
  // take any free place, so that every place is busy while the crawl works through the page in
  // hand; a request for the page in hand that finds none goes first when the first transfer in
  // flight ends (every transfer ends, within the stall limit and the floor on the speed).
  // `receive` gets the body as in HttpClient; `done` runs from `step` when the transfer ends. With
  // `ask`, the request asks so (a range of a stream's file, say) instead of as askAs says.
  Request request(const std::string& address, Priority priority, HttpClient::Receiver receive, Done done,
                  std::optional<HttpAsk> ask = std::nullopt);
  // A request fetched ahead that the page in hand now waits for: it starts as soon as one asked for
  // the page in hand would.
  void promote(Request request);
  // Holds a request in flight (HttpClient::hold): it takes no place in all while held, and its
  // place at its server stays taken. Let go, it reads on as soon as a place in all is free, before
  // any request waiting to start. A request for the page in hand that finds every place at its
  // server taken by held pages fetched ahead ends the youngest of them (`done` runs with
  // kTransferAborted), so that the crawl never waits for what only it can let go.
  void hold(Request request);
  void letGo(Request request);
  // The length of the body the answer announced, -1 when it announced none or the request is not
  // in flight.
  int64_t announcedLength(Request request);
  // The status code of the answer whose body arrives, 0 when none has come or the request is not in
  // flight (HttpClient::status).
  long status(Request request);
  // Its Content-Type, empty when none has come or the request is not in flight.
  std::string contentType(Request request);
  // Its Content-Range, empty when it had none, none has come or the request is not in flight.
  std::string contentRange(Request request);
  // Ends a request: if waiting, it never starts; in flight, it ends at once. `done` does not run.
  void cancel(Request request);
  void cancelAll();
  // Starts what the limits allow, then moves the transfers along, waiting at most `waitMs` for the
  // network without a window (0: no wait; the crawl waits through networkWait); runs `done` of
  // those that ended.
  void step(int waitMs);
  // What a wait for the transfers blocks on (HttpClient::networkWait), with the time until the
  // first request that waits for its server's time may start; ready when something waits to be
  // started or ended at the next step.
  NetworkWait networkWait();

  bool idle() const { return where_.empty() && running_.empty() && robotsInFlight_.empty() && refused_.empty(); }
  const Limits& limits() const { return limits_; }

 private:
  // A request as asked, from its asking to its end, waiting or in flight.
  struct Entry {
    Request request;
    int64_t order = 0;  // the order of starting among waiting requests of the same kind
    std::string address;
    // Its server twice over, as each counts: connections by host and port (as libcurl counts
    // them, whatever the scheme), and with manners the origin whose robots.txt and pauses hold
    // (scheme, host and port, as robots.txt rules apply); empty without manners.
    std::string server;
    std::string mannersServer;
    bool ahead = false;
    HttpClient::Receiver receive;
    Done done;
    std::optional<HttpAsk> ask;  // how it asks, where not as askAs says
    int slowDowns = 0;  // slow-down answers so far (with manners)
  };
  // How a request in flight reads: on, held, or held and let go (it reads on once a place in all
  // is free).
  enum class Reading { kOn, kHeld, kHeldToReadOn };
  // What its answer has done so far (with manners): nothing yet, its body passed on, or a
  // slow-down answer, of which nothing is passed on (it is asked again once).
  enum class Answer { kNotYet, kPassedOn, kSlowsDown };
  struct InFlight {
    Entry entry;
    Reading reading = Reading::kOn;
    Answer answer = Answer::kNotYet;
  };
  // The waiting requests of one kind (ahead or not) at one server, in order. Kept apart by server
  // so that a page of thousands of downloads at one busy server costs no scan of them all: each
  // start looks only at the head of each server's queue.
  using Queue = std::list<Entry>;
  using Queues = std::map<std::string, Queue>;
  struct Place {
    bool ahead = false;
    std::string server;
    Queue::iterator entry;
  };
  void startWhatFits();
  // Lets go of the held requests that may read on, the page in hand's first, while there is room.
  void letGoWhatMayRead();
  // The first queue in order whose request may start now (its server has a place, its manners
  // allow), or the end.
  Queues::iterator firstThatMayStart(Queues& queues);
  int moving() const { return static_cast<int>(running_.size() + robotsInFlight_.size()) - heldCount_; }
  // Ends the youngest held page fetched ahead at `server` when every transfer there is held.
  void setAsideAt(const std::string& server);
  std::map<HttpClient::Transfer, InFlight>::iterator runningRequest(Request request);
  // Holds a request in flight, or lets it read on, counting the held.
  void setReading(std::map<HttpClient::Transfer, InFlight>::iterator running, Reading reading);
  void startFrom(Queues& queues, Queues::iterator queue);
  Entry take(Request request);  // out of the waiting queues, where it is
  void ended(std::map<HttpClient::Transfer, InFlight>::iterator running);
  // --- With manners ---
  // Whether the head of a queue may start now: its server's robots.txt known (asked for here when
  // it is not) and its server's time come.
  bool mayStart(const Entry& head);
  void askRobots(const Entry& head);
  struct RobotsFetch;
  // A robots.txt fetch has ended: its server's rules are known (or cannot be), a slow-down answer
  // pauses the server as any does.
  void robotsEnded(std::map<HttpClient::Transfer, RobotsFetch>::iterator robots, const HttpResult& result);
  // Ends without a transfer the heads the robots.txt disallows, and when giving up waits those
  // that wait for their server's time; their `done` runs at the next step.
  void refuseWhatMayNotStart(Queues& queues);
  void runRefused();
  // The body of the answer to a request in flight, passed on unless it asks to slow down.
  bool receivePolitely(Request request, std::string_view piece);
  // The answer that ended a request asks to slow down, and the request was asked once: it is
  // asked again (back in its queue by `putBack`) once its server's pause is over.
  bool isAskedAgain(const InFlight& running, const HttpResult& result) const;
  void putBack(Entry entry);
  // Milliseconds until the first request that waits for its server's time may start, -1 for none.
  int nextServerTime() const;

  HttpClient& http_;
  Limits limits_;
  std::unique_ptr<ServerManners> manners_;
  HttpAsk ask_;
  bool givingUpWaits_ = false;
  // Requests ended without a transfer, and how; their `done` runs at the next step.
  struct Refused {
    Request request;
    Done done;
    HttpResult result;
  };
  std::vector<Refused> refused_;
  Queues waiting_[2];  // [ahead]
  std::map<Request, Place> where_;  // every waiting request
  std::map<HttpClient::Transfer, InFlight> running_;
  // The scheduler's own fetches of a server's robots.txt, in flight: their server (both keys).
  struct RobotsFetch {
    std::string server;
    std::string mannersServer;
    std::shared_ptr<std::string> body;  // read up to the limit of what is read of a robots.txt
  };
  std::map<HttpClient::Transfer, RobotsFetch> robotsInFlight_;
  std::map<std::string, int> runningAt_;  // transfers in flight by server, held ones and robots.txt included
  int heldCount_ = 0;
  int64_t started_ = 0;  // requests started so far
  Request next_{1};
  int64_t nextOrder_ = 1;
  int64_t frontOrder_ = 0;  // a promoted request goes before every other, down from here
};

}  // namespace harvalo
