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
  // Its limits count on `clock` (the platform's); WinHTTP's own time-outs on the system's.
  explicit WinHttpClient(const std::string& agent, HttpTimeouts timeouts = {}, SteadyClock& clock = systemSteadyClock());
};

// The failure code of a transfer that WinHTTP ended with `error`, in libcurl's numbers where the
// crawl tells one failure from another (failure.h): a time-out, a refused connection, a name that
// did not resolve, a certificate that did not verify (ERROR_WINHTTP_SECURE_FAILURE whose
// `secureFlags`, the WINHTTP_CALLBACK_STATUS_FLAG_… bits of its status callback, name a fault of
// the certificate or are not known; 12045, 12037, 12038 …). WinHTTP does not say why a connection
// or a name failed: `probe` is the Winsock error met when the worker tried again itself (a UDP
// socket connected to the server's address: WSAENETUNREACH for no route to any network; the name
// looked up again: WSATRY_AGAIN for a resolver out of reach), 0 when it did not. Any other error
// is kTransferFailure plus WinHTTP's number.
int winHttpFailureCode(unsigned long error, unsigned long secureFlags, int probe);

}  // namespace harvalo
