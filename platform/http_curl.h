// HttpClient on libcurl's multi interface: one reusable connection cache, every transfer in flight
// driven in short steps from the caller's loop, so that the window's events run between them.
#pragma once

#include <memory>

#include "http_client.h"

namespace harvalo {

// Secure addresses are fetched only from servers whose certificate verifies, always: against the
// system's trust store, or against `trustFile` (a PEM file of certificates) instead when one is
// given. A certificate that fails is a failed transfer like a refused connection. Its limits and
// libcurl's own timers count on `clock` (the platform's).
class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(const std::string& agent, HttpTimeouts timeouts = {}, std::string trustFile = "",
                          SteadyClock& clock = systemSteadyClock());

  // The trust file that the conventional variables name: CURL_CA_BUNDLE, else SSL_CERT_FILE;
  // empty (the system's store) when neither is set or both are empty.
  static std::string trustFileFromEnvironment();
};

// The failure code of a transfer that curl ended with `curlCode` (not CURLE_OK): kTransferFailure
// plus curl's number, except that a connection that failed for want of any route to a network
// (`osErrno`, curl's CURLINFO_OS_ERRNO, is ENETUNREACH) is kTransferNoRoute, and a name that did
// not resolve is kTransferNoResolver when looking it up again gave EAI_AGAIN (`resolverProbe`:
// what getaddrinfo returned then, 0 when it was not looked up again).
int curlFailureCode(int curlCode, long osErrno, int resolverProbe);

}  // namespace harvalo
