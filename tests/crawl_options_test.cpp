// The crawler's option: several transfers by default, one at a time by the command line or the
// environment, and the choice passed on to the programs it starts.
#include "crawl_options.h"

#include <gtest/gtest.h>

#include "environment.h"

namespace harvalo {
namespace {

TEST(CrawlOptionsTest, OneAtATimeByTheCommandLineOrTheEnvironment) {
  struct Case {
    std::vector<std::string> arguments;
    const char* variable;  // nullptr: not set
    int transfers;
  } cases[] = {
      {{}, nullptr, 8}, {{"--other"}, "0", 8}, {{"--one-at-a-time"}, nullptr, 1}, {{}, "1", 1}, {{"x", "--one-at-a-time"}, "0", 1},
  };
  for (const Case& c : cases) {
    setEnvironmentVariable(kOneAtATimeVariable, c.variable ? c.variable : "");
    const CrawlLimits limits = crawlLimitsFromOptions(c.arguments);
    EXPECT_EQ(limits.transfers, c.transfers);
    EXPECT_EQ(limits.transfersPerServer, c.transfers == 1 ? 1 : 4);
    // Passed on: a program started now (seiri, then the crawler again) sees the same choice.
    if (c.transfers == 1) {
      EXPECT_EQ(environmentVariable(kOneAtATimeVariable), "1");
    }
  }
  setEnvironmentVariable(kOneAtATimeVariable, "");
}

}  // namespace
}  // namespace harvalo
