// The HTTP clients' common part (see http_client.h): pieces to the receivers, the limits, the ends.
#include "http_client.h"

#include <algorithm>
#include <exception>

#include "failure.h"

namespace harvalo {

HttpClient::HttpClient(HttpTimeouts timeouts, std::unique_ptr<Library> library, SteadyClock& clock)
    : timeouts_(timeouts), library_(std::move(library)), clock_(clock) {}

HttpClient::~HttpClient() {
  for (const auto& [transfer, running] : running_) library_->close(transfer);
}

HttpClient::Transfer HttpClient::start(const std::string& address, Receiver receive, HttpAsk ask) {
  const Transfer transfer = next_;
  next_ = next_.next();
  if (std::optional<HttpResult> refused = library_->open(transfer, address, ask)) {
    endedEarly_.push_back({transfer, std::move(*refused)});
    return transfer;
  }
  const int64_t now = clock_.steadyMs();
  Running running;
  running.receive = std::move(receive);
  running.ask = ask;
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
    running.letGoMs = clock_.steadyMs();
    running.windowStartMs = running.letGoMs;
    running.windowBytes = 0;
    running.moreDecoded = running.decoder != nullptr;  // what it took while held is decoded now
  }
  if (!running.heldForDecoding) library_->hold(transfer, held);
}

void HttpClient::holdForDecoding(Transfer transfer, Running& running) {
  const bool hold = running.decoder != nullptr && running.decoder->pending() >= Library::kReadAhead;
  if (hold == running.heldForDecoding) return;
  running.heldForDecoding = hold;
  if (!running.held) library_->hold(transfer, hold);
}

int64_t HttpClient::announcedLength(Transfer transfer) {
  auto found = running_.find(transfer);
  if (found == running_.end()) return -1;
  const Library::Answer answer = library_->answer(transfer);
  // A decoded body is longer than the compressed one announced.
  if (found->second.ask.compressed && ContentDecoder::forHeader(answer.contentEncoding)) return -1;
  return answer.length;
}

long HttpClient::status(Transfer transfer) {
  return running_.count(transfer) != 0 ? library_->answer(transfer).status : 0;
}

std::string HttpClient::contentType(Transfer transfer) {
  return running_.count(transfer) != 0 ? library_->answer(transfer).contentType : std::string();
}

std::string HttpClient::contentRange(Transfer transfer) {
  return running_.count(transfer) != 0 ? library_->answer(transfer).contentRange : std::string();
}

bool HttpClient::decoding(const Running& running) { return running.decoder && !running.held && running.moreDecoded; }

bool HttpClient::handOn(Transfer transfer, Running& running, std::string bytes, bool& broken) {
  if (!running.answered && !bytes.empty()) {
    running.answered = true;
    if (running.ask.compressed) running.decoder = ContentDecoder::forHeader(library_->answer(transfer).contentEncoding);
  }
  if (!running.decoder) return bytes.empty() || running.receive(bytes);
  running.decoder->take(bytes);
  running.moreDecoded = true;
  if (running.held) return true;  // decoded once it is let go
  std::string decoded;
  if (!running.decoder->decode(decoded, Library::kReadAhead)) {
    broken = true;
    return true;
  }
  // A full piece: more may be there, for the next step. The library reads no further meanwhile when
  // the decoder holds plenty of the compressed body.
  running.moreDecoded = decoded.size() == Library::kReadAhead;
  holdForDecoding(transfer, running);
  if (decoded.empty()) return true;
  running.letGoMs = clock_.steadyMs();  // the body moves: no stall while it is decoded
  return running.receive(decoded);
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
  // A decoder with bytes to hand on moves at the next step, whatever the network does.
  for (const auto& [transfer, running] : running_) {
    if (decoding(running) || (running.endWaits && !running.held)) wait.ready = true;
  }
  // The limits are looked at by `step`: it must come when the first of them may be reached.
  const int64_t now = clock_.steadyMs();
  for (const auto& [transfer, running] : running_) {
    if (running.held || running.waiting || running.heldForDecoding || running.endWaits) continue;  // the library tells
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
      // Once the library has ended a transfer whose decoder still has bytes, only they move.
      Library::News news;
      if (!running.endWaits) news = library_->news(transfer);
      if (!news.bytes.empty()) {
        moved = true;
        running.windowBytes += news.bytes.size();
      }
      if (!news.bytes.empty() || decoding(running)) {
        moved = true;
        bool broken = false;
        if (!handOn(transfer, running, std::move(news.bytes), broken)) {
          result.end = HttpEnd::kStopped;
          result.status = library_->answer(transfer).status;
          over = true;
        } else if (broken) {
          result.failureCode = kTransferBadContentEncoding;
          result.status = library_->answer(transfer).status;
          result.error = "the body's compressed stream is broken";
          over = true;
        }
      }
      const int64_t now = clock_.steadyMs();
      if (!running.endWaits) {
        running.lastByteMs = news.lastByteMs;
        running.waiting = news.waiting;
      }
      if (!over && news.end) {
        // A whole body whose decoder still has bytes ends once they are handed on.
        if (news.end->complete() && running.decoder && running.moreDecoded) {
          running.endWaits = std::move(news.end);
        } else {
          result = std::move(*news.end);
          over = true;
        }
      } else if (!over && running.endWaits) {
        if (!running.moreDecoded) {
          result = std::move(*running.endWaits);
          over = true;
        }
      } else if (!over && (news.waiting || running.held || running.heldForDecoding)) {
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
          result.status = library_->answer(transfer).status;
          result.error = tooSlow ? "the transfer was too slow" : "no byte arrived for too long";
          over = true;
        }
      }
      // A compressed body that ends before its stream does is broken.
      if (over && result.complete() && running.decoder && !running.decoder->finished()) {
        result.end = HttpEnd::kFailed;
        result.failureCode = kTransferBadContentEncoding;
        result.error = "the body ended inside its compressed stream";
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
    const Library::Answer answer = library_->answer(transfer);
    result.retryAfter = answer.retryAfter;
    result.contentType = answer.contentType;
    result.contentRange = answer.contentRange;
    result.address = answer.address;
    library_->close(transfer);
    ended.push_back({transfer, std::move(result)});
    it = running_.erase(it);
  }
  return moved;
}

HttpResult HttpClient::fetch(const std::string& address, const Receiver& receive,
                             const std::function<void(const NetworkWait&)>& wait, HttpAsk ask) {
  const Transfer transfer = start(address, receive, ask);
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
