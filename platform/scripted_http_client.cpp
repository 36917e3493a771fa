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

  std::optional<HttpResult> open(HttpClient::Transfer transfer, const std::string& address) override {
    script_->requests.push_back(address);
    transfers_[transfer].address = address;
    script_->mostInFlight = std::max(script_->mostInFlight, transfers_.size());
    return std::nullopt;
  }
  void close(HttpClient::Transfer transfer) override { transfers_.erase(transfer); }

  void advance() override {
    for (auto& [id, t] : transfers_) {
      if (t.end || t.held) continue;
      auto found = script_->answers.find(t.address);
      if (found == script_->answers.end()) {
        HttpResult result;
        result.failureCode = kTransferUnreachable;
        result.error = "no answer is scripted for " + t.address;
        t.end = result;
        continue;
      }
      const ScriptedHttpClient::Answer& answer = found->second;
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
  bool waitForNews(int) override { return false; }  // waits are counted in steps

  News news(HttpClient::Transfer transfer) override {
    Running& t = transfers_.at(transfer);
    News news;
    news.bytes.swap(t.pending);
    news.lastByteMs = steadyMs();  // a script never stalls
    news.end = t.end;
    return news;
  }
  long status(HttpClient::Transfer transfer) override { return transfers_.at(transfer).status; }
  void hold(HttpClient::Transfer transfer, bool held) override { transfers_.at(transfer).held = held; }
  int64_t announcedLength(HttpClient::Transfer transfer) override {
    const Running& t = transfers_.at(transfer);
    auto found = script_->answers.find(t.address);
    if (t.status == 0 || found == script_->answers.end() || !found->second.announcesLength) return -1;
    return static_cast<int64_t>(found->second.body.size());
  }

 private:
  struct Running {
    std::string address;
    std::string pending;
    size_t delivered = 0;
    int waited = 0;
    long status = 0;
    bool held = false;
    std::optional<HttpResult> end;
  };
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
      pieceSize(script->pieceSize),
      requests(script->requests),
      mostInFlight(script->mostInFlight) {}

}  // namespace harvalo
