// One transfer to its end on any HTTP client (see http_client.h).
#include "http_client.h"

#include <algorithm>

namespace harvalo {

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

void HttpClient::forgetEnded(std::vector<Ended>& ended, Transfer transfer) {
  ended.erase(std::remove_if(ended.begin(), ended.end(), [&](const Ended& e) { return e.transfer == transfer; }),
              ended.end());
}

}  // namespace harvalo
