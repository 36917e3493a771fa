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
};

}  // namespace harvalo
