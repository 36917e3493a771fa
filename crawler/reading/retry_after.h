// The wait a "slow down" answer asks for in its Retry-After header (RFC 9110, section 10.2.3): a
// number of seconds, or an HTTP date (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", and the obsolete
// RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT" and asctime "Sun Nov  6 08:49:37 1994" forms).
#pragma once

#include <optional>
#include <string_view>

namespace harvalo {

// The seconds to wait from `nowUnixSeconds` (seconds since 1970-01-01 UTC): the number given, or
// the time until the date (0 for a date past); nothing for a missing or unreadable value.
std::optional<double> retryAfterSeconds(std::string_view value, double nowUnixSeconds);

// An HTTP date in any of its three forms as seconds since 1970-01-01 UTC, or nothing.
std::optional<double> httpDateSeconds(std::string_view date);

}  // namespace harvalo
