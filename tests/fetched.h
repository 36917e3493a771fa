// A whole fetch for the HTTP clients' tests: the result, the body, and how often the window's
// events would have been processed.
#pragma once

#include <cstdint>
#include <string>

#include "http_client.h"

namespace harvalo::testing {

struct Fetched {
  HttpResult result;
  std::string body;
  long waits = 0;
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
      [&] { ++f.waits; });
  return f;
}

}  // namespace harvalo::testing
