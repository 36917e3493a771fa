// The scripted HTTP client (see scripted_http_client.h).
#include "scripted_http_client.h"

#include <algorithm>
#include <new>

#include "failure.h"

namespace harvalo {
namespace {

// The table as a transfer library: each step, a transfer waits one of its steps, or takes the next
// piece of its body into its buffer.
class ScriptedLibrary : public HttpClient::Library {
 public:
  ScriptedLibrary(std::shared_ptr<ScriptedHttpClient::Script> script, SteadyClock& clock)
      : script_(std::move(script)), clock_(clock) {}

  std::optional<HttpResult> open(HttpClient::Transfer transfer, const std::string& address, const HttpAsk& ask) override {
    script_->requests.push_back(address);
    script_->asks.push_back(ask);
    script_->requestedAtMs.push_back(clock_.steadyMs());
    if (script_->onRequest) script_->onRequest(address);
    Running& t = transfers_[transfer];
    t.address = address;
    t.lastByteMs = clock_.steadyMs();
    auto first = script_->firstAnswers.find(address);
    if (first != script_->firstAnswers.end() && !first->second.empty()) {
      t.own = first->second.front();
      first->second.erase(first->second.begin());
    }
    if (ask.range) {
      // A server that answers ranges sends those bytes alone (206, with their Content-Range).
      const ScriptedHttpClient::Answer* whole = answerOf(t);
      if (whole != nullptr && whole->answersRanges && whole->status == 200) {
        ScriptedHttpClient::Answer part = *whole;
        const size_t size = whole->body.size();
        const size_t from = std::min(size, static_cast<size_t>(ask.range->offset));
        const size_t to = std::min(size, static_cast<size_t>(ask.range->offset + ask.range->length));
        part.body = whole->body.substr(from, to - from);
        part.status = 206;
        part.contentRange = "bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + "/" + std::to_string(size);
        t.own = std::move(part);
      }
    }
    script_->mostInFlight = std::max(script_->mostInFlight, transfers_.size());
    return std::nullopt;
  }
  void close(HttpClient::Transfer transfer) override { transfers_.erase(transfer); }

  void advance() override {
    for (auto& [id, t] : transfers_) {
      if (t.end || t.held) continue;
      const ScriptedHttpClient::Answer* scripted = answerOf(t);
      if (scripted == nullptr) {
        HttpResult result;
        result.failureCode = kTransferUnreachable;
        result.error = "no answer is scripted for " + t.address;
        t.end = result;
        continue;
      }
      const ScriptedHttpClient::Answer& answer = *scripted;
      if (t.waited < answer.waitSteps) {
        ++t.waited;
        continue;
      }
      if (stalled(t, answer) || !pieceDue(t, answer)) continue;
      t.status = answer.status;
      size_t size = script_->pieceSize;
      if (answer.stallsAfter >= 0) size = std::min(size, static_cast<size_t>(answer.stallsAfter) - t.delivered);
      const std::string_view piece = std::string_view(answer.body).substr(t.delivered, size);
      t.pending.append(piece);
      t.delivered += piece.size();
      t.lastByteMs = clock_.steadyMs();
      if (stalled(t, answer)) continue;
      if (t.delivered >= answer.body.size()) {
        HttpResult result;
        result.status = answer.status;
        result.end = answer.failureCode == 0 ? HttpEnd::kWhole : HttpEnd::kFailed;
        result.failureCode = answer.failureCode;
        if (answer.failureCode != 0) result.error = "the scripted transfer failed";
        t.end = result;
      }
    }
  }
  // Waits are counted in steps: a transfer that moves has news at every step; a trickle's next
  // piece is due at its time; a stall has none.
  NetworkWait networkWait() override {
    NetworkWait wait;
    const int64_t now = clock_.steadyMs();
    for (const auto& [id, t] : transfers_) {
      const ScriptedHttpClient::Answer* answer = answerOf(t);
      if (t.end || (!t.held && (answer == nullptr || t.waited < answer->waitSteps))) {
        wait.ready = true;
      } else if (!t.held && !stalled(t, *answer)) {
        if (pieceDue(t, *answer)) {
          wait.ready = true;
        } else {
          wait.timeoutMs = NetworkWait::sooner(wait.timeoutMs, static_cast<int>(t.lastByteMs + answer->pieceEveryMs - now));
        }
      }
    }
    return wait;
  }

  News news(HttpClient::Transfer transfer) override {
    Running& t = transfers_.at(transfer);
    const ScriptedHttpClient::Answer* scripted = answerOf(t);
    if (scripted != nullptr && scripted->clientFails && !t.pending.empty()) throw std::bad_alloc();
    News news;
    news.bytes.swap(t.pending);
    news.lastByteMs = t.lastByteMs;
    news.end = t.end;
    return news;
  }
  Answer answer(HttpClient::Transfer transfer) override {
    const Running& t = transfers_.at(transfer);
    const ScriptedHttpClient::Answer* scripted = answerOf(t);
    Answer answer;
    if (t.status == 0 || scripted == nullptr) return answer;  // nothing has come yet
    answer.status = t.status;
    answer.length = scripted->announcesLength ? static_cast<int64_t>(scripted->body.size()) : -1;
    answer.retryAfter = scripted->retryAfter;
    answer.contentType = scripted->contentType;
    answer.contentEncoding = scripted->contentEncoding;
    answer.contentRange = scripted->contentRange;
    answer.address = t.address;
    return answer;
  }
  void hold(HttpClient::Transfer transfer, bool held) override { transfers_.at(transfer).held = held; }

 private:
  struct Running {
    std::string address;
    std::string pending;
    size_t delivered = 0;
    int waited = 0;
    int64_t lastByteMs = 0;  // on the clock
    long status = 0;
    bool held = false;
    std::optional<HttpResult> end;
    // Held by value, because open() erases the entry from the script's list.
    std::optional<ScriptedHttpClient::Answer> own;  // one of the first answers of its address
  };
  const ScriptedHttpClient::Answer* answerOf(const Running& t) const {
    if (t.own) return &*t.own;
    auto found = script_->answers.find(t.address);
    return found == script_->answers.end() ? nullptr : &found->second;
  }
  // Nothing more comes of a stalling answer once it has given what it gives.
  static bool stalled(const Running& t, const ScriptedHttpClient::Answer& answer) {
    return answer.stallsAfter >= 0 && t.delivered >= static_cast<size_t>(answer.stallsAfter);
  }
  // A trickle's next piece, at its time.
  bool pieceDue(const Running& t, const ScriptedHttpClient::Answer& answer) const {
    return answer.pieceEveryMs <= 0 || t.delivered == 0 || clock_.steadyMs() - t.lastByteMs >= answer.pieceEveryMs;
  }
  std::shared_ptr<ScriptedHttpClient::Script> script_;
  SteadyClock& clock_;
  std::map<HttpClient::Transfer, Running> transfers_;
};



}  // namespace

HttpTimeouts ScriptedHttpClient::scriptedTimeouts() { return HttpTimeouts().withLowSpeed(0, HttpTimeouts().lowSpeedSeconds); }

ScriptedHttpClient::ScriptedHttpClient(SteadyClock& clock) : ScriptedHttpClient(std::make_shared<Script>(), clock) {}

ScriptedHttpClient::ScriptedHttpClient(std::shared_ptr<Script> script, SteadyClock& clock, HttpTimeouts timeouts)
    : HttpClient(timeouts, std::make_unique<ScriptedLibrary>(script, clock), clock),
      answers(script->answers),
      firstAnswers(script->firstAnswers),
      pieceSize(script->pieceSize),
      onRequest(script->onRequest),
      requests(script->requests),
      asks(script->asks),
      requestedAtMs(script->requestedAtMs),
      mostInFlight(script->mostInFlight) {}

}  // namespace harvalo
