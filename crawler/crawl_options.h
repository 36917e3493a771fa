// The crawler's one option: several transfers in flight (the default) or one at a time, chosen by
// "--one-at-a-time" on the command line or HARVALO_ONE_AT_A_TIME=1 in the environment. The choice
// goes on through the environment to the programs the crawler starts (seiri, which starts the
// crawler again), so a crawl keeps it across a hand-over.
#pragma once

#include <string>
#include <vector>

#include "crawl_limits.h"

namespace harvalo {

inline constexpr const char* kOneAtATimeOption = "--one-at-a-time";
inline constexpr const char* kOneAtATimeVariable = "HARVALO_ONE_AT_A_TIME";

// The limits for the program's arguments (without the program's name) and its environment.
CrawlLimits crawlLimitsFromOptions(const std::vector<std::string>& arguments);

}  // namespace harvalo
