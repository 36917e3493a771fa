// The scripted test double of the HTTP client: addresses answered from a table, every request
// recorded, bodies handed over a piece per step to every transfer in flight (after a scripted
// number of steps of waiting; none while the client holds it), so that the crawler's engine is
// tested without a network, with several transfers interleaved in an order the test chooses. It
// keeps the contract of every client (http_client.h): only the bytes come from the table instead
// of a network. An answer may also be slow on the client's clock (the scripted platform's): a
// piece every so many milliseconds (a trickle), or nothing more after some bytes (a stall, or a
// server that never answers); the client's limits then end it as they end a real one. Or the client
// itself may fail as its bytes come (no memory for them), as a real one may.
#pragma once

#include <functional>
#include <map>
#include <memory>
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
    bool announcesLength = true;  // the answer tells the body's length before it
    long status = 200;            // the status of the answer
    std::string retryAfter = {};  // its Retry-After header, none when empty
    std::string contentType = {};      // its Content-Type header, none when empty
    std::string contentEncoding = {};  // its Content-Encoding header (`body` is then as sent, compressed)
    int64_t pieceEveryMs = 0;          // a piece at most every so many milliseconds of the clock
    long stallsAfter = -1;             // nothing after so many bytes of the body, and no end (0: no answer)
    bool clientFails = false;          // the client has no memory for its bytes: its step throws std::bad_alloc
    bool answersRanges = true;         // a range asked of a 200 answer comes as 206 with its bytes alone
    std::string contentRange = {};     // its Content-Range header, none when empty
  };
  // What the test scripts and what the code under test did.
  struct Script {
    std::map<std::string, Answer> answers;  // by address as fetched; others fail as unreachable
    // Answers to the first requests of an address, one each in order, before `answers`' one.
    std::map<std::string, std::vector<Answer>> firstAnswers;
    size_t pieceSize = 700;                 // bytes handed over at a time
    std::vector<std::string> requests;      // addresses in the order started
    std::vector<HttpAsk> asks;              // how each of them asked
    std::vector<int64_t> requestedAtMs;     // when each of them started, on the client's clock
    std::function<void(const std::string&)> onRequest;  // told of each request as it starts
    size_t mostInFlight = 0;                // the most transfers that were in flight at once
  };

  // Its limits and its answers' times count on `clock` (the scripted platform's, for a test of
  // slow answers; the system's by default, where no answer is slow).
  explicit ScriptedHttpClient(SteadyClock& clock = systemSteadyClock());
  // A client on a script that others may share (several clients of one test, one after another).
  explicit ScriptedHttpClient(std::shared_ptr<Script> script, SteadyClock& clock = systemSteadyClock(),
                              HttpTimeouts timeouts = scriptedTimeouts());
  // The limits of a client whose answers are never slow: no floor on the speed.
  static HttpTimeouts scriptedTimeouts();

  // The script's fields (the client's library keeps the script alive).
  // --- the script ---
  std::map<std::string, Answer>& answers;
  std::map<std::string, std::vector<Answer>>& firstAnswers;
  size_t& pieceSize;
  std::function<void(const std::string&)>& onRequest;
  // --- what the code under test did ---
  std::vector<std::string>& requests;
  std::vector<HttpAsk>& asks;
  std::vector<int64_t>& requestedAtMs;
  size_t& mostInFlight;
};

}  // namespace harvalo
