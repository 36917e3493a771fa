// A whole fetch for the HTTP clients' tests: the result, the body, and where the waits for the
// network came (a caller with a window handles its events there).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "http_client.h"

namespace harvalo::testing {

struct Fetched {
  HttpResult result;
  std::string body;
  std::vector<size_t> waits;  // the bytes that had arrived at each wait for the network
  size_t largestPiece = 0;    // the most bytes handed to the receiver at once
};

// Fetches `address`, asking as `ask` says; the receiver ends the transfer once `stopAfter` bytes
// have arrived.
inline Fetched fetch(HttpClient& http, const std::string& address, size_t stopAfter = SIZE_MAX, HttpAsk ask = {}) {
  Fetched f;
  f.result = http.fetch(
      address,
      [&](std::string_view piece) {
        f.body.append(piece);
        f.largestPiece = std::max(f.largestPiece, piece.size());
        return f.body.size() < stopAfter;
      },
      [&](const NetworkWait& network) {
        f.waits.push_back(f.body.size());
        waitForNetwork(network, -1);
      },
      ask);
  return f;
}

}  // namespace harvalo::testing
