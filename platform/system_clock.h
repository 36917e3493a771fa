// The real clock: today's date and the time of day from the system's local time.
#pragma once

#include <string>

namespace harvalo {

// Today's local date as "MM-DD-YYYY".
std::u16string systemTodayText();
// Seconds since local midnight, with a fraction.
double systemSecondsNow();

}  // namespace harvalo
