// The crawler's option (see crawl_options.h).
#include "crawl_options.h"

#include <algorithm>

#include "environment.h"

namespace harvalo {

CrawlLimits crawlLimitsFromOptions(const std::vector<std::string>& arguments) {
  const bool asked = std::find(arguments.begin(), arguments.end(), kOneAtATimeOption) != arguments.end();
  // The variable counts only when exactly "1"; "0" or "true" leaves the default limits.
  if (!asked && environmentVariable(kOneAtATimeVariable) != "1") return CrawlLimits{};
  // Needed when only the argument asked: child processes inherit the environment, not the
  // arguments.
  setEnvironmentVariable(kOneAtATimeVariable, "1");
  return CrawlLimits::oneAtATime();
}

}  // namespace harvalo
