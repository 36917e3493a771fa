// The scripted HTTP client (see scripted_http_client.h).
#include "scripted_http_client.h"

#include "failure.h"

namespace harvalo {

HttpResult ScriptedHttpClient::fetch(const std::string& address, const std::function<bool(std::string_view)>& receive,
                                     const std::function<void()>& wait) {
  requests.push_back(address);
  HttpResult result;
  wait();
  auto found = answers.find(address);
  if (found == answers.end()) {
    result.failureCode = kTransferFailure + 7;  // as a host that cannot be reached
    result.error = "no answer is scripted for " + address;
    return result;
  }
  const Answer& answer = found->second;
  for (size_t at = 0; at < answer.body.size(); at += pieceSize) {
    if (!receive(std::string_view(answer.body).substr(at, pieceSize))) {
      result.stopped = true;
      return result;
    }
    wait();
  }
  if (answer.failureCode != 0) {
    result.failureCode = answer.failureCode;
    result.error = "the scripted transfer failed";
    return result;
  }
  result.complete = true;
  result.status = 200;
  return result;
}

}  // namespace harvalo
