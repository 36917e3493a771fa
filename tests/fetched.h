// A whole fetch for the HTTP clients' tests: the result, the body, and where the waits for the
// network came (a caller with a window handles its events there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "http_client.h"

namespace harvalo::testing {

struct Fetched {
  HttpResult result;
  std::string body;
  std::vector<size_t> waits;  // the bytes that had arrived at each wait for the network
};

// Fetches `address`; the receiver ends the transfer once `stopAfter` bytes have arrived.
inline Fetched fetch(HttpClient& http, const std::string& address, size_t stopAfter = SIZE_MAX) {
  Fetched f;
  f.result = http.fetch(
      address,
      [&](std::string_view piece) {
        f.body.append(piece);
        return f.body.size() < stopAfter;
      },
      [&](const NetworkWait& network) {
        f.waits.push_back(f.body.size());
        waitForNetwork(network, -1);
      });
  return f;
}

}  // namespace harvalo::testing
