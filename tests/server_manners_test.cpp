// A server as the crawl of today's web knows it: its key and its robots.txt's address from any
// address on it, the path and query its rules are matched against, and how long a request waits
// (a crawl delay as given, at most 30 s, a fraction of a second kept; a pause as asked).
#include "server_manners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "scripted_platform.h"

namespace harvalo {
namespace {

TEST(ServerMannersTest, TheServerAndItsRobotsTxtFromAnyAddressOnIt) {
  struct Case {
    std::string address, server, robots;
  };
  const std::vector<Case> cases = {
      {"http://a.example/x/y.html?q=1#top", "http://a.example:80", "http://a.example/robots.txt"},
      {"HTTPS://User:pw@A.Example:8443?q", "https://a.example:8443", "https://A.Example:8443/robots.txt"},
      {"https://a.example", "https://a.example:443", "https://a.example/robots.txt"},
      {"http://[::1]:81/x", "http://[::1]:81", "http://[::1]:81/robots.txt"},
      {"no address", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerManners::serverOf(c.address), c.server) << c.address;
    EXPECT_EQ(ServerManners::robotsAddressOf(c.address), c.robots) << c.address;
  }
}

TEST(ServerMannersTest, TheRulesAreMatchedAgainstThePathAndQueryAsSent) {
  ScriptedPlatform clock;
  ServerManners manners("Harvalo", clock);
  const std::string server = "http://a.example:80";
  EXPECT_TRUE(manners.allows(server, "http://a.example/private/x"));  // rules not known yet: nothing refused
  manners.robotsAnswered(server, 200, "User-agent: *\nDisallow: /private/\nDisallow: /*?sort=\nAllow: /private/ok$\n");
  struct Case {
    const char* address;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{{"http://a.example/private/x", false},
                                         {"http://a.example/public/../private/x", false},
                                         {"http://a.example/private/ok", true},
                                         {"http://a.example/private/ok#part", true},
                                         {"http://a.example/private/ok?x", false},
                                         {"http://a.example/list?sort=up", false},
                                         {"http://a.example/list?page=2", true},
                                         {"http://a.example?sort=up", false},
                                         {"http://a.example/%70rivate/x", false},
                                         {"http://a.example/robots.txt", true}}) {
    EXPECT_EQ(manners.allows(server, c.address), c.allowed) << c.address;
  }
}

TEST(ServerMannersTest, HowLongARequestWaits) {
  ScriptedPlatform clock;
  std::atomic<int64_t>& now = clock.nowMs;
  ServerManners manners("Harvalo", clock);
  struct Case {
    const char* robots;
    int64_t delayMs;
  };
  int n = 0;
  for (const Case& c : std::vector<Case>{{"User-agent: *\nCrawl-delay: 1\n", 1000},
                                         {"User-agent: *\nCrawl-delay: 0.25\n", 250},
                                         {"User-agent: *\nCrawl-delay: 3600\n", 30'000},
                                         {"User-agent: *\nCrawl-delay: soon\n", 0},
                                         {"User-agent: *\nDisallow:\n", 0}}) {
    const std::string server = "http://s" + std::to_string(++n) + ".example:80";
    manners.robotsAnswered(server, 200, c.robots);
    EXPECT_EQ(manners.waitBeforeStart(server), 0) << c.robots;  // the first request goes at once
    manners.started(server);
    EXPECT_EQ(manners.waitBeforeStart(server), c.delayMs) << c.robots;
    now += 100;
    EXPECT_EQ(manners.waitBeforeStart(server), std::max<int64_t>(0, c.delayMs - 100)) << c.robots;
  }
  // A pause runs from the answer, and a longer crawl delay still counts from the last start.
  const std::string server = "http://s1.example:80";
  now = 10'000;
  manners.started(server);
  manners.slowedDown(server, "2");
  EXPECT_EQ(manners.waitBeforeStart(server), 2000);
  manners.slowedDown(server, "");
  EXPECT_EQ(manners.waitBeforeStart(server), 30'000);
  manners.slowedDown(server, "1");  // a shorter pause never cuts a longer one
  EXPECT_EQ(manners.waitBeforeStart(server), 30'000);
}

}  // namespace
}  // namespace harvalo
