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
  const Transfer transfer = next_++;
  if (std::optional<HttpResult> refused = library_->open(transfer, address)) {
    endedEarly_.push_back({transfer, std::move(*refused)});
    return transfer;
  }
  running_[transfer] = Running{std::move(receive), steadyMs(), 0};
  return transfer;
}

void HttpClient::hold(Transfer transfer, bool held) {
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
  if (!moved && ended.empty() && !running_.empty() && waitMs > 0 && library_->waitForNews(waitMs)) {
    library_->advance();
    deliver(ended);
  }
  return ended;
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

HttpResult HttpClient::fetch(const std::string& address, const Receiver& receive, const std::function<void()>& wait) {
  const Transfer transfer = start(address, receive);
  try {
    for (;;) {
      for (Ended& ended : step(10)) {
        if (ended.transfer == transfer) return std::move(ended.result);
      }
      wait();
    }
  } catch (...) {
    cancel(transfer);
    throw;
  }
}

}  // namespace harvalo
