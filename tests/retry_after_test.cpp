// Retry-After: seconds, an HTTP date in its three forms, a date past, garbage, nothing.
#include "retry_after.h"

#include <gtest/gtest.h>

namespace harvalo {
namespace {

TEST(RetryAfterTest, SecondsOrADate) {
  const double now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  struct Case {
    const char* value;
    std::optional<double> seconds;
  } cases[] = {
      {"120", 120.0},
      {" 0 ", 0.0},
      {"Sun, 06 Nov 1994 08:51:37 GMT", 120.0},
      {"Sunday, 06-Nov-94 08:50:37 GMT", 60.0},
      {"Sun Nov  6 08:49:47 1994", 10.0},
      {"Sun, 06 Nov 1994 08:00:00 GMT", 0.0},  // past
      {"", std::nullopt},
      {"soon", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"Sun, 06 Nov 1994 25:00:00 GMT", std::nullopt},
      {"Sun, 06 Xyz 1994 08:49:37 GMT", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(retryAfterSeconds(c.value, now), c.seconds) << c.value;
  EXPECT_EQ(httpDateSeconds("Thu, 01 Jan 1970 00:00:00 GMT"), 0.0);
  EXPECT_EQ(httpDateSeconds("Fri, 18 Dec 2026 09:00:00 GMT"), 1797584400.0);
}

}  // namespace
}  // namespace harvalo
