// A server's robots.txt and Retry-After as any server may send them: no crash; robots.txt itself
// is always allowed; the one form paths are compared in is reached in one step; a wait is never
// negative.
#include <cstdint>
#include <string>

#include "retry_after.h"
#include "robots_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const RobotsRules rules = RobotsRules::fromAnswer(200, bytes, "Harvalo");
  if (!rules.allows("/robots.txt")) __builtin_trap();
  // The first line of the input as a path too.
  const std::string_view line = bytes.substr(0, bytes.find('\n'));
  for (std::string_view path : {std::string_view("/"), std::string_view("/a/b.html?q=1"), line}) rules.allows(path);
  const std::string once = robotsForm(line);
  if (robotsForm(once) != once) __builtin_trap();
  if (rules.crawlDelay() && !(*rules.crawlDelay() >= 0)) __builtin_trap();
  const std::optional<double> wait = retryAfterSeconds(line, 1'800'000'000);
  if (wait && !(*wait >= 0)) __builtin_trap();
  return 0;
}
