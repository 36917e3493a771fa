// The crawler's transfers (see transfer_scheduler.h).
#include "transfer_scheduler.h"

#include <algorithm>
#include <vector>

#include "failure.h"
#include "http_address.h"

namespace harvalo {

TransferScheduler::Request TransferScheduler::request(const std::string& address, Priority priority,
                                                      HttpClient::Receiver receive, Done done,
                                                      std::optional<HttpAsk> ask) {
  const bool ahead = priority == Priority::kAhead;
  const Request id = next_;
  next_ = next_.next();
  const std::string server = serverOf(address);
  Queue& queue = waiting_[ahead ? 1 : 0][server];
  Entry entry;
  entry.request = id;
  entry.order = nextOrder_++;
  entry.address = address;
  entry.server = server;
  entry.ahead = ahead;
  entry.receive = std::move(receive);
  entry.done = std::move(done);
  entry.ask = std::move(ask);
  if (manners_) entry.mannersServer = ServerManners::serverOf(address);
  queue.push_back(std::move(entry));
  where_[id] = {ahead, server, std::prev(queue.end())};
  startWhatFits();
  return id;
}

void TransferScheduler::startWhatFits() {
  letGoWhatMayRead();
  // The page in hand and its downloads first, in the order asked; then the pages fetched ahead.
  for (bool ahead : {false, true}) {
    Queues& queues = waiting_[ahead ? 1 : 0];
    if (!ahead) {
      for (auto q = queues.begin(); q != queues.end(); ++q) setAsideAt(q->first);
    }
    for (;;) {
      if (moving() >= limits_.total) return;
      if (manners_) refuseWhatMayNotStart(queues);
      auto first = firstThatMayStart(queues);
      if (first == queues.end()) break;
      startFrom(queues, first);
    }
  }
}

void TransferScheduler::letGoWhatMayRead() {
  // Held requests that may read on, the page in hand's first, then in the order asked.
  while (heldCount_ > 0 && moving() < limits_.total) {
    auto next = running_.end();
    for (auto r = running_.begin(); r != running_.end(); ++r) {
      if (r->second.reading != Reading::kHeldToReadOn) continue;
      const Entry& e = r->second.entry;
      const Entry* first = next == running_.end() ? nullptr : &next->second.entry;
      if (first == nullptr || (!e.ahead && first->ahead) || (e.ahead == first->ahead && e.order < first->order)) {
        next = r;
      }
    }
    if (next == running_.end()) return;
    setReading(next, Reading::kOn);
  }
}

TransferScheduler::Queues::iterator TransferScheduler::firstThatMayStart(Queues& queues) {
  // The first request in order whose server has a free place.
  auto first = queues.end();
  for (auto q = queues.begin(); q != queues.end(); ++q) {
    auto at = runningAt_.find(q->first);
    if (at != runningAt_.end() && at->second >= limits_.perServer) continue;  // busy; another may start
    if (manners_ && !mayStart(q->second.front())) continue;  // its server's rules or time have not come
    if (first == queues.end() || q->second.front().order < first->second.front().order) first = q;
  }
  return first;
}

void TransferScheduler::setAsideAt(const std::string& server) {
  auto at = runningAt_.find(server);
  if (at == runningAt_.end() || at->second < limits_.perServer) return;
  auto youngest = running_.end();
  for (const auto& [transfer, robots] : robotsInFlight_) {
    if (robots.server == server) return;  // its robots.txt moves
  }
  for (auto r = running_.begin(); r != running_.end(); ++r) {
    const Entry& e = r->second.entry;
    if (e.server != server) continue;
    // One there moves, or is the page in hand's: it ends.
    if (r->second.reading == Reading::kOn || !e.ahead) return;
    if (youngest == running_.end() || e.order > youngest->second.entry.order) youngest = r;
  }
  if (youngest == running_.end()) return;
  http_.cancel(youngest->first);
  Done done = std::move(youngest->second.entry.done);
  ended(youngest);
  HttpResult result;
  result.failureCode = kTransferAborted;
  result.error = "set aside for the page in hand";
  if (done) done(result);
}

std::map<HttpClient::Transfer, TransferScheduler::InFlight>::iterator TransferScheduler::runningRequest(Request request) {
  for (auto r = running_.begin(); r != running_.end(); ++r) {
    if (r->second.entry.request == request) return r;
  }
  return running_.end();
}

void TransferScheduler::setReading(std::map<HttpClient::Transfer, InFlight>::iterator running, Reading reading) {
  const bool wasHeld = running->second.reading != Reading::kOn, held = reading != Reading::kOn;
  running->second.reading = reading;
  if (wasHeld == held) return;
  heldCount_ += held ? 1 : -1;
  if (held) {
    http_.hold(running->first);
  } else {
    http_.letGo(running->first);
  }
}

void TransferScheduler::hold(Request request) {
  auto r = runningRequest(request);
  if (r == running_.end()) return;
  setReading(r, Reading::kHeld);
  startWhatFits();
}

void TransferScheduler::letGo(Request request) {
  auto r = runningRequest(request);
  if (r == running_.end()) return;
  if (r->second.reading == Reading::kHeld) r->second.reading = Reading::kHeldToReadOn;
  startWhatFits();
}

std::string TransferScheduler::contentType(Request request) {
  const auto r = runningRequest(request);
  return r == running_.end() ? std::string() : http_.contentType(r->first);
}

std::string TransferScheduler::contentRange(Request request) {
  const auto r = runningRequest(request);
  return r == running_.end() ? std::string() : http_.contentRange(r->first);
}

int64_t TransferScheduler::announcedLength(Request request) {
  auto r = runningRequest(request);
  return r == running_.end() ? -1 : http_.announcedLength(r->first);
}

long TransferScheduler::status(Request request) {
  auto r = runningRequest(request);
  return r == running_.end() ? 0 : http_.status(r->first);
}

void TransferScheduler::startFrom(Queues& queues, Queues::iterator queue) {
  Entry entry = std::move(queue->second.front());
  queue->second.pop_front();
  if (queue->second.empty()) queues.erase(queue);
  where_.erase(entry.request);
  ++runningAt_[entry.server];
  ++started_;
  HttpClient::Receiver receive = entry.receive;
  if (manners_ && !entry.mannersServer.empty()) {
    manners_->started(entry.mannersServer);
    receive = [this, request = entry.request](std::string_view piece) { return receivePolitely(request, piece); };
  }
  const HttpClient::Transfer transfer = http_.start(entry.address, std::move(receive), entry.ask.value_or(ask_));
  running_.emplace(transfer, InFlight{std::move(entry)});
}

// The request must be waiting: the lookup in where_ is not tested here, so callers check it first.
TransferScheduler::Entry TransferScheduler::take(Request request) {
  auto found = where_.find(request);
  Queues& queues = waiting_[found->second.ahead ? 1 : 0];
  auto queue = queues.find(found->second.server);
  Entry entry = std::move(*found->second.entry);
  queue->second.erase(found->second.entry);
  if (queue->second.empty()) queues.erase(queue);
  where_.erase(found);
  return entry;
}

void TransferScheduler::ended(std::map<HttpClient::Transfer, InFlight>::iterator running) {
  if (running->second.reading != Reading::kOn) --heldCount_;
  auto at = runningAt_.find(running->second.entry.server);
  if (--at->second == 0) runningAt_.erase(at);
  running_.erase(running);
}

void TransferScheduler::promote(Request request) {
  if (where_.count(request) != 0) {
    // Before the other requests of the page in hand: the loop waits for nothing else.
    Entry entry = take(request);
    entry.ahead = false;
    entry.order = frontOrder_--;
    Queue& queue = waiting_[0][entry.server];
    queue.push_front(std::move(entry));
    where_[request] = {false, queue.front().server, queue.begin()};
  }
  for (auto& [transfer, running] : running_) {
    if (running.entry.request == request) running.entry.ahead = false;
  }
  startWhatFits();
}

void TransferScheduler::cancel(Request request) {
  if (where_.count(request) != 0) take(request);
  refused_.erase(std::remove_if(refused_.begin(), refused_.end(), [&](const Refused& r) { return r.request == request; }),
                 refused_.end());
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->second.entry.request == request) {
      http_.cancel(it->first);
      ended(it);
      break;
    }
  }
  startWhatFits();
}

void TransferScheduler::cancelAll() {
  waiting_[0].clear();
  waiting_[1].clear();
  where_.clear();
  refused_.clear();
  if (manners_) manners_->forgetUnanswered();  // their robots.txt transfers end here
  for (const auto& [transfer, running] : running_) http_.cancel(transfer);
  for (const auto& [transfer, robots] : robotsInFlight_) http_.cancel(transfer);
  running_.clear();
  robotsInFlight_.clear();
  runningAt_.clear();
  heldCount_ = 0;
}

void TransferScheduler::step(int waitMs) {
  startWhatFits();
  runRefused();
  // When the ends start other requests, a second round without waiting puts them on the wire at
  // once rather than after the crawl's next piece of work.
  for (int round = 0; round < 2 && !(running_.empty() && robotsInFlight_.empty()); ++round) {
    const int64_t startedBefore = started_;
    for (HttpClient::Ended& e : http_.step(round == 0 ? waitMs : 0)) {
      if (auto robots = robotsInFlight_.find(e.transfer); robots != robotsInFlight_.end()) {
        robotsEnded(robots, e.result);
        continue;
      }
      auto found = running_.find(e.transfer);
      if (found == running_.end()) continue;
      const Entry& entry = found->second.entry;
      if (manners_ && ServerManners::isSlowDown(e.result.status) && !entry.mannersServer.empty()) {
        manners_->slowedDown(entry.mannersServer, e.result.retryAfter);
        if (isAskedAgain(found->second, e.result)) {
          Entry again = entry;
          ended(found);
          putBack(std::move(again));
          continue;
        }
      }
      Done done = std::move(found->second.entry.done);
      ended(found);
      if (done) done(e.result);
    }
    startWhatFits();
    runRefused();
    if (started_ == startedBefore) break;
  }
}

// More than a question: for a server not yet asked it tries to start the robots.txt transfer and
// says no. The head waits until the answer is in and startWhatFits looks again.
bool TransferScheduler::mayStart(const Entry& head) {
  if (head.mannersServer.empty()) return true;  // no server: the client ends it
  switch (manners_->robots(head.mannersServer)) {
    case ServerManners::Robots::kNotAsked:
      askRobots(head);
      return false;
    case ServerManners::Robots::kAsked:
      return false;
    case ServerManners::Robots::kKnown:
      break;
  }
  return manners_->waitBeforeStart(head.mannersServer) == 0;
}

void TransferScheduler::askRobots(const Entry& head) {
  if (moving() >= limits_.total) return;
  RobotsFetch robots{head.server, head.mannersServer, std::make_shared<std::string>()};
  // Read up to the limit of what is read of a robots.txt; the rest is never fetched.
  auto receive = [body = robots.body](std::string_view piece) {
    body->append(piece.substr(0, RobotsRules::kMostBytes - std::min(body->size(), RobotsRules::kMostBytes)));
    return body->size() < RobotsRules::kMostBytes;
  };
  manners_->robotsAsked(head.mannersServer);
  manners_->started(head.mannersServer);
  ++runningAt_[robots.server];
  ++started_;
  const HttpClient::Transfer transfer = http_.start(ServerManners::robotsAddressOf(head.address), receive, ask_);
  robotsInFlight_.emplace(transfer, std::move(robots));
}

void TransferScheduler::robotsEnded(std::map<HttpClient::Transfer, RobotsFetch>::iterator robots,
                                    const HttpResult& result) {
  const RobotsFetch fetch = std::move(robots->second);
  auto at = runningAt_.find(fetch.server);
  if (--at->second == 0) runningAt_.erase(at);
  robotsInFlight_.erase(robots);
  if (ServerManners::isSlowDown(result.status)) manners_->slowedDown(fetch.mannersServer, result.retryAfter);
  // A transfer that failed before its end is a robots.txt that could not be fetched.
  manners_->robotsAnswered(fetch.mannersServer, result.answered() ? result.status : 0, *fetch.body);
}

// Goes from the head of each queue to the first request that may still start or whose server's
// rules are unknown; those behind are judged when they become heads. Results go to refused_ and
// not straight to `done`, which could change the queues while this loop walks them.
void TransferScheduler::refuseWhatMayNotStart(Queues& queues) {
  for (auto q = queues.begin(); q != queues.end();) {
    Queue& queue = q->second;
    while (!queue.empty()) {
      Entry& head = queue.front();
      if (head.mannersServer.empty() || manners_->robots(head.mannersServer) != ServerManners::Robots::kKnown) break;
      HttpResult result;
      if (!manners_->allows(head.mannersServer, head.address)) {
        result.failureCode = kTransferRobotsDisallowed;
        result.error = "the server's robots.txt disallows it";
      } else if (givingUpWaits_ && manners_->waitBeforeStart(head.mannersServer) > 0) {
        result.failureCode = kTransferAborted;
        result.error = "given up at the stop while it waited for its server";
      } else {
        break;
      }
      where_.erase(head.request);
      refused_.push_back({head.request, std::move(head.done), std::move(result)});
      queue.pop_front();
    }
    q = queue.empty() ? queues.erase(q) : std::next(q);
  }
}

void TransferScheduler::runRefused() {
  // One at a time: a `done` may ask for more, cancel one of these, or throw (the rest wait).
  while (!refused_.empty()) {
    Refused refused = std::move(refused_.front());
    refused_.erase(refused_.begin());
    if (refused.done) refused.done(refused.result);
  }
}

bool TransferScheduler::receivePolitely(Request request, std::string_view piece) {
  auto r = runningRequest(request);
  if (r == running_.end()) return false;
  InFlight& running = r->second;
  if (running.answer == Answer::kNotYet) {
    const bool slowsDown = running.entry.slowDowns == 0 && ServerManners::isSlowDown(http_.status(r->first));
    running.answer = slowsDown ? Answer::kSlowsDown : Answer::kPassedOn;
  }
  if (running.answer == Answer::kSlowsDown) return false;  // nothing of it reaches the crawl: it is asked again
  return running.entry.receive(piece);
}

bool TransferScheduler::isAskedAgain(const InFlight& running, const HttpResult& result) const {
  return running.entry.slowDowns == 0 && running.answer != Answer::kPassedOn && ServerManners::isSlowDown(result.status);
}

void TransferScheduler::putBack(Entry entry) {
  entry.slowDowns += 1;
  // Among the waiting requests of its kind by the order it was asked in.
  Queue& queue = waiting_[entry.ahead ? 1 : 0][entry.server];
  auto at = std::find_if(queue.begin(), queue.end(), [&](const Entry& e) { return e.order > entry.order; });
  const Request request = entry.request;
  const bool ahead = entry.ahead;
  const std::string server = entry.server;
  at = queue.insert(at, std::move(entry));
  where_[request] = {ahead, server, at};
}

NetworkWait TransferScheduler::networkWait() {
  NetworkWait wait = http_.networkWait();
  if (!refused_.empty()) wait.ready = true;
  wait.timeoutMs = NetworkWait::sooner(wait.timeoutMs, nextServerTime());
  return wait;
}

int TransferScheduler::nextServerTime() const {
  if (!manners_) return -1;
  int64_t first = -1;
  for (const Queues& queues : waiting_) {
    for (const auto& [server, queue] : queues) {
      const Entry& head = queue.front();
      if (head.mannersServer.empty() || manners_->robots(head.mannersServer) != ServerManners::Robots::kKnown) continue;
      int64_t wait = manners_->waitBeforeStart(head.mannersServer);
      if (wait == 0) {
        // Its time has come since the last step: it starts at the next, when there is room.
        auto at = runningAt_.find(server);
        if (moving() >= limits_.total || (at != runningAt_.end() && at->second >= limits_.perServer)) continue;
      }
      if (first < 0 || wait < first) first = wait;
    }
  }
  return first < 0 ? -1 : static_cast<int>(std::min<int64_t>(first, INT32_MAX));
}

}  // namespace harvalo
