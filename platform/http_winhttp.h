// HttpClient on WinHTTP, the HTTP library that Windows itself has: the same contract as the
// libcurl client (agent "Harvalo", the no-cache headers, no compression, at most 10 redirects and
// only to http and https, the connect, stall and slow-transfer limits, the window answering while
// it waits). The system's proxy settings and certificate store apply.
#pragma once

#include <memory>

#include "http_client.h"

namespace harvalo {

class WinHttpClient : public HttpClient {
 public:
  explicit WinHttpClient(const std::string& agent, HttpTimeouts timeouts = {});
  ~WinHttpClient() override;
  WinHttpClient(const WinHttpClient&) = delete;
  WinHttpClient& operator=(const WinHttpClient&) = delete;

  HttpResult fetch(const std::string& address, const std::function<bool(std::string_view)>& receive,
                   const std::function<void()>& wait) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace harvalo
