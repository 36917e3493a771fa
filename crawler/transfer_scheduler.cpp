// The crawler's transfers (see transfer_scheduler.h).
#include "transfer_scheduler.h"

#include <algorithm>
#include <vector>

#include "failure.h"
#include "http_address.h"

namespace harvalo {

TransferScheduler::Request TransferScheduler::request(const std::string& address, bool ahead,
                                                      HttpClient::Receiver receive, Done done) {
  const Request id = next_++;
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
  queue.push_back(std::move(entry));
  where_[id] = {ahead, server, std::prev(queue.end())};
  startWhatFits();
  return id;
}

void TransferScheduler::startWhatFits() {
  // Held requests that may read on, the page in hand's first, then in the order asked.
  while (heldCount_ > 0 && moving() < limits_.total) {
    auto next = running_.end();
    for (auto r = running_.begin(); r != running_.end(); ++r) {
      const Entry& e = r->second;
      if (!e.letGo) continue;
      if (next == running_.end() || (!e.ahead && next->second.ahead) ||
          (e.ahead == next->second.ahead && e.order < next->second.order)) {
        next = r;
      }
    }
    if (next == running_.end()) break;
    next->second.held = false;
    next->second.letGo = false;
    --heldCount_;
    http_.hold(next->first, false);
  }
  // The page in hand and its downloads first, in the order asked; then the pages fetched ahead.
  for (bool ahead : {false, true}) {
    Queues& queues = waiting_[ahead ? 1 : 0];
    if (!ahead) {
      for (auto q = queues.begin(); q != queues.end(); ++q) setAsideAt(q->first);
    }
    for (;;) {
      if (moving() >= limits_.total) return;
      // The first request in order whose server has a free place.
      auto first = queues.end();
      for (auto q = queues.begin(); q != queues.end(); ++q) {
        auto at = runningAt_.find(q->first);
        if (at != runningAt_.end() && at->second >= limits_.perServer) continue;  // busy; another may start
        if (first == queues.end() || q->second.front().order < first->second.front().order) first = q;
      }
      if (first == queues.end()) break;
      startFrom(queues, first);
    }
  }
}

void TransferScheduler::setAsideAt(const std::string& server) {
  auto at = runningAt_.find(server);
  if (at == runningAt_.end() || at->second < limits_.perServer) return;
  auto youngest = running_.end();
  for (auto r = running_.begin(); r != running_.end(); ++r) {
    if (r->second.server != server) continue;
    if (!r->second.held || !r->second.ahead) return;  // one there moves, or is the page in hand's: it ends
    if (youngest == running_.end() || r->second.order > youngest->second.order) youngest = r;
  }
  if (youngest == running_.end()) return;
  http_.cancel(youngest->first);
  Done done = std::move(youngest->second.done);
  ended(youngest);
  HttpResult result;
  result.failureCode = kTransferAborted;
  result.error = "set aside for the page in hand";
  if (done) done(result);
}

std::map<HttpClient::Transfer, TransferScheduler::Entry>::iterator TransferScheduler::runningRequest(Request request) {
  for (auto r = running_.begin(); r != running_.end(); ++r) {
    if (r->second.request == request) return r;
  }
  return running_.end();
}

void TransferScheduler::hold(Request request, bool held) {
  auto r = runningRequest(request);
  if (r == running_.end()) return;
  Entry& e = r->second;
  if (held) {
    e.letGo = false;
    if (!e.held) {
      e.held = true;
      ++heldCount_;
      http_.hold(r->first, true);
    }
  } else if (e.held) {
    e.letGo = true;
  }
  startWhatFits();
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
  const HttpClient::Transfer transfer = http_.start(entry.address, entry.receive);
  running_.emplace(transfer, std::move(entry));
}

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

void TransferScheduler::ended(std::map<HttpClient::Transfer, Entry>::iterator running) {
  if (running->second.held) --heldCount_;
  auto at = runningAt_.find(running->second.server);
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
  for (auto& [transfer, entry] : running_) {
    if (entry.request == request) entry.ahead = false;
  }
  startWhatFits();
}

void TransferScheduler::cancel(Request request) {
  if (where_.count(request) != 0) take(request);
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->second.request == request) {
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
  for (const auto& [transfer, entry] : running_) http_.cancel(transfer);
  running_.clear();
  runningAt_.clear();
  heldCount_ = 0;
}

void TransferScheduler::step(int waitMs) {
  startWhatFits();
  // When the ends start other requests, a second round without waiting puts them on the wire at
  // once rather than after the crawl's next piece of work.
  for (int round = 0; round < 2 && !running_.empty(); ++round) {
    const int64_t startedBefore = started_;
    for (HttpClient::Ended& e : http_.step(round == 0 ? waitMs : 0)) {
      auto found = running_.find(e.transfer);
      if (found == running_.end()) continue;
      Done done = std::move(found->second.done);
      ended(found);
      if (done) done(e.result);
    }
    startWhatFits();
    if (started_ == startedBefore) break;
  }
}

}  // namespace harvalo
