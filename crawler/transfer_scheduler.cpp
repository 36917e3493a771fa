// The crawler's transfers (see transfer_scheduler.h).
#include "transfer_scheduler.h"

#include <algorithm>
#include <vector>

#include "http_address.h"

namespace harvalo {

TransferScheduler::Request TransferScheduler::request(const std::string& address, bool ahead,
                                                      HttpClient::Receiver receive, Done done) {
  const Request id = next_++;
  const std::string server = serverOf(address);
  Queue& queue = waiting_[ahead ? 1 : 0][server];
  queue.push_back({id, nextOrder_++, address, server, ahead, std::move(receive), std::move(done)});
  where_[id] = {ahead, server, std::prev(queue.end())};
  startWhatFits();
  return id;
}

void TransferScheduler::startWhatFits() {
  // The page in hand and its downloads first, in the order asked; then the pages fetched ahead.
  for (bool ahead : {false, true}) {
    Queues& queues = waiting_[ahead ? 1 : 0];
    for (;;) {
      if (static_cast<int>(running_.size()) >= limits_.total) return;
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

void TransferScheduler::startFrom(Queues& queues, Queues::iterator queue) {
  Entry entry = std::move(queue->second.front());
  queue->second.pop_front();
  if (queue->second.empty()) queues.erase(queue);
  where_.erase(entry.request);
  ++runningAt_[entry.server];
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
}

void TransferScheduler::step(int waitMs) {
  startWhatFits();
  if (running_.empty()) return;
  std::vector<HttpClient::Ended> ends = http_.step(waitMs);
  for (HttpClient::Ended& e : ends) {
    auto found = running_.find(e.transfer);
    if (found == running_.end()) continue;
    Done done = std::move(found->second.done);
    ended(found);
    if (done) done(e.result);
  }
  startWhatFits();
}

}  // namespace harvalo
