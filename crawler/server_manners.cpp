// How the crawl of today's web treats a server (see server_manners.h).
#include "server_manners.h"

#include <algorithm>
#include <cmath>

#include "http_address.h"
#include "retry_after.h"

namespace harvalo {
namespace {

// The scheme in small letters, and where the authority after "://" ends; nothing for an address
// without one.
bool split(const std::string& address, std::string& scheme, size_t& authorityFrom, size_t& authorityEnd) {
  const size_t colon = address.find("://");
  if (colon == std::string::npos) return false;
  scheme = address.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  authorityFrom = colon + 3;
  // Without a "/", "?" or "#" the search gives npos, the largest size, and the minimum becomes the
  // end of the address.
  authorityEnd = std::min(address.find_first_of("/?#", authorityFrom), address.size());
  return true;
}

int64_t millisecondsOf(double seconds, int64_t most) {
  // Written this way round so that a NaN gives 0 as well.
  if (!(seconds > 0)) return 0;
  // Rounded up, so that the wait is never shorter than asked: 0.0004 seconds become 1 ms. The
  // limit is applied before the cast, as a huge double would not fit the integer.
  return static_cast<int64_t>(std::min(std::ceil(seconds * 1000), static_cast<double>(most)));
}

}  // namespace

// The key under which a server's state is kept. The scheme is part of it, so http and https on one
// host have their own rules and pauses. Empty when the address has no scheme or no host.
std::string ServerManners::serverOf(const std::string& address) {
  std::string scheme;
  size_t from = 0, end = 0;
  const std::string hostAndPort = harvalo::serverOf(address);
  if (hostAndPort.empty() || !split(address, scheme, from, end)) return {};
  return scheme + "://" + hostAndPort;
}

std::string ServerManners::robotsAddressOf(const std::string& address) {
  std::string scheme;
  size_t from = 0, end = 0;
  if (!split(address, scheme, from, end)) return {};
  std::string authority = address.substr(from, end - from);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  return scheme + "://" + authority + "/robots.txt";
}

ServerManners::Robots ServerManners::robots(const std::string& server) const {
  // Looked up with find, so that asking about an unknown server adds no entry.
  auto found = servers_.find(server);
  return found == servers_.end() ? Robots::kNotAsked : found->second.robots;
}

void ServerManners::robotsAsked(const std::string& server) { servers_[server].robots = Robots::kAsked; }

void ServerManners::robotsAnswered(const std::string& server, long status, std::string_view body) {
  Server& s = servers_[server];
  s.robots = Robots::kKnown;
  s.rules = RobotsRules::fromAnswer(status, body, agent_);
  // 0 stands for no delay; waitBeforeStart then skips the spacing.
  s.crawlDelayMs = s.rules.crawlDelay() ? millisecondsOf(*s.rules.crawlDelay(), kLongestCrawlDelayMs) : 0;
}

void ServerManners::forgetUnanswered() {
  for (auto& [server, s] : servers_) {
    // Servers whose rules are known keep them; the others count as not asked, so their robots.txt
    // can be asked for again.
    if (s.robots == Robots::kAsked) s.robots = Robots::kNotAsked;
  }
}

bool ServerManners::allows(const std::string& server, const std::string& address) const {
  auto found = servers_.find(server);
  // Until the answer is in, everything is allowed: a caller that must obey the rules has to see
  // kKnown from robots first.
  if (found == servers_.end() || found->second.robots != Robots::kKnown) return true;
  std::string scheme;
  size_t from = 0, end = 0;
  if (!split(address, scheme, from, end)) return true;
  // The path and query as the client sends them: from the "/" after the host, without the fragment.
  std::string path = address.substr(end);
  path = path.substr(0, path.find('#'));
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  return found->second.rules.allows(withoutDotSegments(path));
}

int64_t ServerManners::waitBeforeStart(const std::string& server) const {
  auto found = servers_.find(server);
  if (found == servers_.end()) return 0;
  const Server& s = found->second;
  const int64_t now = clock_.steadyMs();
  int64_t from = s.pausedUntilMs;
  // The later of the two bounds counts. Started at 1000 with a delay of 5000 and paused until
  // 4000, a server asked about at 3000 has 3000 ms to wait. Before the first start, lastStartMs
  // means nothing and is left out.
  if (s.startedOnce && s.crawlDelayMs > 0) from = std::max(from, s.lastStartMs + s.crawlDelayMs);
  return std::max<int64_t>(0, from - now);
}

void ServerManners::started(const std::string& server) {
  Server& s = servers_[server];
  // The spacing runs from start to start, however long a transfer takes, so this must be called at
  // each start.
  s.lastStartMs = clock_.steadyMs();
  s.startedOnce = true;
}

void ServerManners::slowedDown(const std::string& server, std::string_view retryAfter) {
  const std::optional<double> seconds = retryAfterSeconds(retryAfter, clock_.unixSeconds());
  const int64_t wait = seconds ? millisecondsOf(*seconds, kLongestSlowDownMs) : kSlowDownMs;
  Server& s = servers_[server];
  // A pause is never shortened: paused until 9000, a new wait of 2000 at 4000 changes nothing.
  s.pausedUntilMs = std::max(s.pausedUntilMs, clock_.steadyMs() + wait);
}

}  // namespace harvalo
