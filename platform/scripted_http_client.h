// The scripted test double of the HTTP client: addresses answered from a table, every request
// recorded, bodies handed over in small pieces with the wait called between them, so that the
// crawler's engine is tested without a network.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "http_client.h"

namespace harvalo {

class ScriptedHttpClient : public HttpClient {
 public:
  struct Answer {
    std::string body;
    int failureCode = 0;  // 0: the whole body arrives; else the transfer fails after the body
  };

  // --- the script ---
  std::map<std::string, Answer> answers;  // by address as fetched; others fail as unreachable
  size_t pieceSize = 700;                 // bytes handed over at a time

  // --- what the code under test did ---
  std::vector<std::string> requests;  // addresses in the order fetched

  HttpResult fetch(const std::string& address, const std::function<bool(std::string_view)>& receive,
                   const std::function<void()>& wait) override;
};

}  // namespace harvalo
