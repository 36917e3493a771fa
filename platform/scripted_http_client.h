// The scripted test double of the HTTP client: addresses answered from a table, every request
// recorded, bodies handed over a piece per step to every transfer in flight (after a scripted
// number of steps of waiting), so that the crawler's engine is tested without a network, with
// several transfers interleaved in an order the test chooses.
#pragma once

#include <list>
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
    int waitSteps = 0;    // steps before the first byte
  };

  // --- the script ---
  std::map<std::string, Answer> answers;  // by address as fetched; others fail as unreachable
  size_t pieceSize = 700;                 // bytes handed over at a time

  // --- what the code under test did ---
  std::vector<std::string> requests;  // addresses in the order started
  size_t mostInFlight = 0;            // the most transfers that were in flight at once

  Transfer start(const std::string& address, Receiver receive) override;
  void cancel(Transfer transfer) override;
  std::vector<Ended> step(int waitMs) override;
  size_t inFlight() const override { return inFlight_.size(); }

 private:
  struct InFlight {
    Transfer transfer;
    std::string address;
    Receiver receive;
    size_t delivered = 0;
    int waited = 0;
  };
  std::list<InFlight> inFlight_;
  Transfer next_ = 1;
};

}  // namespace harvalo
