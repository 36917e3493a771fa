// How the crawl of today's web treats each server it asks (a scheme, a host and a port):
//  - its robots.txt is fetched once in a run, before anything else is asked there, and its rules
//    for the agent kept (robots_rules.h): an address they disallow is never asked;
//  - a "slow down" answer (429 or 503) pauses the server for the time its Retry-After asks, else
//    30 s, at most 5 minutes;
//  - its Crawl-delay sets the least time between the starts of two requests there (at most 30 s).
// The transfer scheduler asks it when a request may start and tells it what started and what was
// answered; what it decides changes when things happen, never what is fetched. Its time comes from
// a clock that tests may script.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "robots_rules.h"
#include "services.h"

namespace harvalo {

class ServerManners {
 public:
  static constexpr int64_t kSlowDownMs = 30'000;           // after a slow-down answer that names no time
  static constexpr int64_t kLongestSlowDownMs = 300'000;
  static constexpr int64_t kLongestCrawlDelayMs = 30'000;

  // The waits count on `clock`, the platform's (its steady time; its calendar time for a
  // Retry-After given as a date); the crawl's own wait lets it pass.
  ServerManners(std::string agent, Clock& clock) : agent_(std::move(agent)), clock_(clock) {}

  // The server of an address as these rules know it ("http://host:80"), empty when it names none;
  // and the address of that server's robots.txt.
  static std::string serverOf(const std::string& address);
  static std::string robotsAddressOf(const std::string& address);
  // An answer that asks the client to slow down.
  static bool isSlowDown(long status) { return status == 429 || status == 503; }

  enum class Robots { kNotAsked, kAsked, kKnown };
  Robots robots(const std::string& server) const;
  void robotsAsked(const std::string& server);
  // The answer to a robots.txt: its status (0 when it could not be fetched) and its body.
  void robotsAnswered(const std::string& server, long status, std::string_view body);
  // Forgets the robots.txt asked and not yet answered (their transfers were cancelled).
  void forgetUnanswered();
  // Whether the rules of its server (known) allow `address`.
  bool allows(const std::string& server, const std::string& address) const;

  // Milliseconds until a request to `server` may start, 0 for now.
  int64_t waitBeforeStart(const std::string& server) const;
  void started(const std::string& server);
  // A slow-down answer came from `server` with this Retry-After (empty when it had none).
  void slowedDown(const std::string& server, std::string_view retryAfter);

 private:
  struct Server {
    Robots robots = Robots::kNotAsked;
    RobotsRules rules;
    int64_t crawlDelayMs = 0;
    int64_t lastStartMs = 0;
    bool startedOnce = false;
    int64_t pausedUntilMs = 0;
  };
  std::string agent_;
  Clock& clock_;
  std::map<std::string, Server> servers_;
};

}  // namespace harvalo
