// The scripted HTTP client (see scripted_http_client.h).
#include "scripted_http_client.h"

#include <algorithm>

#include "failure.h"

namespace harvalo {
namespace {

// The table as a transfer library: each step, a transfer waits one of its steps, or takes the next
// piece of its body into its buffer.
class ScriptedLibrary : public HttpClient::Library {
 public:
  explicit ScriptedLibrary(std::shared_ptr<ScriptedHttpClient::Script> script) : script_(std::move(script)) {}

  std::optional<HttpResult> open(HttpClient::Transfer transfer, const std::string& address, const HttpAsk& ask) override {
    script_->requests.push_back(address);
    script_->asks.push_back(ask);
    if (script_->onRequest) script_->onRequest(address);
    Running& t = transfers_[transfer];
    t.address = address;
    auto first = script_->firstAnswers.find(address);
    if (first != script_->firstAnswers.end() && !first->second.empty()) {
      t.own = first->second.front();
      first->second.erase(first->second.begin());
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
      t.status = answer.status;
      const std::string_view piece = std::string_view(answer.body).substr(t.delivered, script_->pieceSize);
      t.pending.append(piece);
      t.delivered += piece.size();
      if (t.delivered >= answer.body.size()) {
        HttpResult result;
        result.status = answer.status;
        result.complete = answer.failureCode == 0;
        result.failureCode = answer.failureCode;
        if (answer.failureCode != 0) result.error = "the scripted transfer failed";
        t.end = result;
      }
    }
  }
  // Waits are counted in steps: a transfer that moves has news at every step.
  NetworkWait networkWait() override {
    NetworkWait wait;
    for (const auto& [id, t] : transfers_) {
      if (!t.held || t.end) wait.ready = true;
    }
    return wait;
  }

  News news(HttpClient::Transfer transfer) override {
    Running& t = transfers_.at(transfer);
    News news;
    news.bytes.swap(t.pending);
    news.lastByteMs = steadyMs();  // a script never stalls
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
    long status = 0;
    bool held = false;
    std::optional<HttpResult> end;
    std::optional<ScriptedHttpClient::Answer> own;  // one of the first answers of its address
  };
  const ScriptedHttpClient::Answer* answerOf(const Running& t) const {
    if (t.own) return &*t.own;
    auto found = script_->answers.find(t.address);
    return found == script_->answers.end() ? nullptr : &found->second;
  }
  std::shared_ptr<ScriptedHttpClient::Script> script_;
  std::map<HttpClient::Transfer, Running> transfers_;
};

// A script is never too slow.
HttpTimeouts scriptedTimeouts() {
  HttpTimeouts timeouts;
  timeouts.lowSpeedBytesPerSecond = 0;
  return timeouts;
}

}  // namespace

ScriptedHttpClient::ScriptedHttpClient() : ScriptedHttpClient(std::make_shared<Script>()) {}

ScriptedHttpClient::ScriptedHttpClient(std::shared_ptr<Script> script)
    : HttpClient(scriptedTimeouts(), std::make_unique<ScriptedLibrary>(script)),
      answers(script->answers),
      firstAnswers(script->firstAnswers),
      pieceSize(script->pieceSize),
      onRequest(script->onRequest),
      requests(script->requests),
      asks(script->asks),
      mostInFlight(script->mostInFlight) {}

}  // namespace harvalo
