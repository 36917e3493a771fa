// The crawler's transfers (see transfer_scheduler.h).
#include "transfer_scheduler.h"

#include <algorithm>
#include <vector>

#include "http_address.h"

namespace harvalo {

TransferScheduler::Request TransferScheduler::request(const std::string& address, bool ahead,
                                                      HttpClient::Receiver receive, Done done) {
  const Request id = next_++;
  waiting_.push_back({id, address, serverOf(address), ahead, std::move(receive), std::move(done)});
  startWhatFits();
  return id;
}

int TransferScheduler::runningAt(const std::string& server) const {
  int n = 0;
  for (const auto& [transfer, entry] : running_) {
    if (entry.server == server) ++n;
  }
  return n;
}

void TransferScheduler::startWhatFits() {
  // The page in hand and its downloads first, in the order asked; then the pages fetched ahead.
  for (bool ahead : {false, true}) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->ahead != ahead) {
        ++it;
        continue;
      }
      // Pages fetched ahead leave the last free place in all to the page in hand.
      if (static_cast<int>(running_.size()) + (ahead ? 1 : 0) >= limits_.total) return;
      if (runningAt(it->server) >= limits_.perServer) {
        ++it;  // its server is busy; another server's request may start
        continue;
      }
      Entry entry = std::move(*it);
      it = waiting_.erase(it);
      const HttpClient::Transfer transfer = http_.start(entry.address, entry.receive);
      running_.emplace(transfer, std::move(entry));
    }
  }
}

void TransferScheduler::promote(Request request) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->request != request) continue;
    Entry entry = std::move(*it);
    waiting_.erase(it);
    entry.ahead = false;
    // Before the other requests of the page in hand: the loop waits for nothing else.
    waiting_.push_front(std::move(entry));
    break;
  }
  for (auto& [transfer, entry] : running_) {
    if (entry.request == request) entry.ahead = false;
  }
  startWhatFits();
}

void TransferScheduler::cancel(Request request) {
  waiting_.remove_if([&](const Entry& e) { return e.request == request; });
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->second.request == request) {
      http_.cancel(it->first);
      running_.erase(it);
      break;
    }
  }
  startWhatFits();
}

void TransferScheduler::cancelAll() {
  waiting_.clear();
  for (const auto& [transfer, entry] : running_) http_.cancel(transfer);
  running_.clear();
}

void TransferScheduler::step(int waitMs) {
  startWhatFits();
  if (running_.empty()) return;
  std::vector<HttpClient::Ended> ended = http_.step(waitMs);
  for (HttpClient::Ended& e : ended) {
    auto found = running_.find(e.transfer);
    if (found == running_.end()) continue;
    Done done = std::move(found->second.done);
    running_.erase(found);
    if (done) done(e.result);
  }
  startWhatFits();
}

}  // namespace harvalo
