// The scripted HTTP client (see scripted_http_client.h).
#include "scripted_http_client.h"

#include <algorithm>

#include "failure.h"

namespace harvalo {

HttpClient::Transfer ScriptedHttpClient::start(const std::string& address, Receiver receive) {
  requests.push_back(address);
  inFlight_.push_back({next_, address, std::move(receive)});
  mostInFlight = std::max(mostInFlight, inFlight_.size());
  return next_++;
}

void ScriptedHttpClient::cancel(Transfer transfer) {
  inFlight_.remove_if([&](const InFlight& t) { return t.transfer == transfer; });
}

std::vector<HttpClient::Ended> ScriptedHttpClient::step(int /*waitMs*/) {
  std::vector<Ended> ended;
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    InFlight& t = *it;
    auto found = answers.find(t.address);
    HttpResult result;
    bool over = false;
    if (found == answers.end()) {
      result.failureCode = kTransferFailure + 7;  // as a host that cannot be reached
      result.error = "no answer is scripted for " + t.address;
      over = true;
    } else if (t.waited < found->second.waitSteps) {
      ++t.waited;
    } else {
      const Answer& answer = found->second;
      if (t.delivered < answer.body.size()) {
        const std::string_view piece = std::string_view(answer.body).substr(t.delivered, pieceSize);
        t.delivered += piece.size();
        bool keep = true;
        try {
          keep = t.receive(piece);
        } catch (...) {
          inFlight_.erase(it);
          throw;
        }
        if (!keep) {
          result.stopped = true;
          over = true;
        }
      }
      if (!over && t.delivered >= answer.body.size()) {
        over = true;
        result.status = 200;
        result.complete = answer.failureCode == 0;
        result.failureCode = answer.failureCode;
        if (answer.failureCode != 0) result.error = "the scripted transfer failed";
      }
    }
    if (over) {
      ended.push_back({t.transfer, result});
      it = inFlight_.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

}  // namespace harvalo
