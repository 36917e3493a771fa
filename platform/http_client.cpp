// The HTTP clients' common part (see http_client.h): pieces to the receivers, the limits, the ends.
#include "http_client.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "failure.h"

namespace harvalo {

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

HttpClient::HttpClient(HttpTimeouts timeouts, std::unique_ptr<Library> library)
    : timeouts_(timeouts), library_(std::move(library)) {}

HttpClient::~HttpClient() {
  for (const auto& [transfer, running] : running_) library_->close(transfer);
}

HttpClient::Transfer HttpClient::start(const std::string& address, Receiver receive) {
  const Transfer transfer = next_;
  next_ = next_.next();
  if (std::optional<HttpResult> refused = library_->open(transfer, address)) {
    endedEarly_.push_back({transfer, std::move(*refused)});
    return transfer;
  }
  const int64_t now = steadyMs();
  Running running;
  running.receive = std::move(receive);
  running.windowStartMs = now;
  running.lastByteMs = now;
  running_[transfer] = std::move(running);
  return transfer;
}

void HttpClient::hold(Transfer transfer) { setHeld(transfer, true); }

void HttpClient::letGo(Transfer transfer) { setHeld(transfer, false); }

void HttpClient::setHeld(Transfer transfer, bool held) {
  auto found = running_.find(transfer);
  if (found == running_.end() || found->second.held == held) return;
  Running& running = found->second;
  running.held = held;
  if (!held) {
    running.letGoMs = steadyMs();
    running.windowStartMs = running.letGoMs;
    running.windowBytes = 0;
  }
  library_->hold(transfer, held);
}

int64_t HttpClient::announcedLength(Transfer transfer) {
  return running_.count(transfer) != 0 ? library_->announcedLength(transfer) : -1;
}

long HttpClient::status(Transfer transfer) {
  return running_.count(transfer) != 0 ? library_->status(transfer) : 0;
}

void HttpClient::cancel(Transfer transfer) {
  // One that ended already but is not yet reported is not reported either.
  endedEarly_.erase(std::remove_if(endedEarly_.begin(), endedEarly_.end(),
                                   [&](const Ended& e) { return e.transfer == transfer; }),
                    endedEarly_.end());
  if (running_.erase(transfer) != 0) library_->close(transfer);
}

std::vector<HttpClient::Ended> HttpClient::step(int waitMs) {
  std::vector<Ended> ended;
  ended.swap(endedEarly_);
  library_->advance();
  const bool moved = deliver(ended);
  if (!moved && ended.empty() && !running_.empty() && waitMs > 0) {
    waitForNetwork(networkWait(), waitMs);
    library_->advance();
    deliver(ended);
  }
  return ended;
}

NetworkWait HttpClient::networkWait() {
  if (running_.empty()) {
    NetworkWait none;
    none.ready = !endedEarly_.empty();
    return none;
  }
  NetworkWait wait = library_->networkWait();
  if (!endedEarly_.empty()) wait.ready = true;
  // The limits are looked at by `step`: it must come when the first of them may be reached.
  const int64_t now = steadyMs();
  for (const auto& [transfer, running] : running_) {
    if (running.held || running.waiting) continue;  // the library tells when it has a place
    const int64_t stall = std::max(running.lastByteMs, running.letGoMs) + timeouts_.stallMs + 1;
    int64_t due = stall;
    if (timeouts_.lowSpeedBytesPerSecond > 0) {
      due = std::min(due, running.windowStartMs + timeouts_.lowSpeedSeconds * 1000);
    }
    wait.timeoutMs = NetworkWait::sooner(wait.timeoutMs, static_cast<int>(std::max<int64_t>(0, due - now)));
  }
  return wait;
}

bool HttpClient::deliver(std::vector<Ended>& ended) {
  bool moved = false;
  for (auto it = running_.begin(); it != running_.end();) {
    const Transfer transfer = it->first;
    Running& running = it->second;
    HttpResult result;
    bool over = false;
    try {
      Library::News news = library_->news(transfer);
      if (!news.bytes.empty()) {
        moved = true;
        running.windowBytes += news.bytes.size();
        if (!running.receive(news.bytes)) {
          result.stopped = true;
          result.status = library_->status(transfer);
          over = true;
        }
      }
      const int64_t now = steadyMs();
      running.lastByteMs = news.lastByteMs;
      running.waiting = news.waiting;
      if (!over && news.end) {
        result = std::move(*news.end);
        over = true;
      } else if (!over && (news.waiting || running.held)) {
        // No clock runs while the transfer waits for a place at its server (the library counts
        // the stall from the moment it has one) or is held.
        running.windowStartMs = now;
        running.windowBytes = 0;
      } else if (!over) {
        // The floor on the speed: fewer than lowSpeedBytesPerSecond bytes a second over a whole
        // window of lowSpeedSeconds ends the transfer; so does the stall limit.
        bool tooSlow = false;
        if (now - running.windowStartMs >= timeouts_.lowSpeedSeconds * 1000) {
          tooSlow = static_cast<double>(running.windowBytes) <
                    static_cast<double>(timeouts_.lowSpeedBytesPerSecond) * static_cast<double>(timeouts_.lowSpeedSeconds);
          running.windowStartMs = now;
          running.windowBytes = 0;
        }
        if (now - std::max(news.lastByteMs, running.letGoMs) > timeouts_.stallMs || tooSlow) {
          result.failureCode = kTransferTimedOut;
          result.status = library_->status(transfer);
          result.error = tooSlow ? "the transfer was too slow" : "no byte arrived for too long";
          over = true;
        }
      }
    } catch (...) {
      // The failing transfer ends here; what ended before it in this step waits for the next.
      library_->close(transfer);
      running_.erase(it);
      HttpResult aborted;
      aborted.failureCode = kTransferAborted;
      aborted.error = "the transfer's receiver failed";
      ended.push_back({transfer, std::move(aborted)});
      endedEarly_.insert(endedEarly_.begin(), std::make_move_iterator(ended.begin()), std::make_move_iterator(ended.end()));
      ended.clear();
      throw;
    }
    if (!over) {
      ++it;
      continue;
    }
    moved = true;
    result.retryAfter = library_->retryAfter(transfer);
    library_->close(transfer);
    ended.push_back({transfer, std::move(result)});
    it = running_.erase(it);
  }
  return moved;
}

HttpResult HttpClient::fetch(const std::string& address, const Receiver& receive,
                             const std::function<void(const NetworkWait&)>& wait) {
  const Transfer transfer = start(address, receive);
  try {
    for (;;) {
      for (Ended& ended : step(0)) {
        if (ended.transfer == transfer) return std::move(ended.result);
      }
      wait(networkWait());
    }
  } catch (...) {
    cancel(transfer);
    throw;
  }
}

}  // namespace harvalo
