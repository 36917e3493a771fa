// The one clock that the crawl's waits and the HTTP limits are counted in: milliseconds of a
// steady clock, from any start. The platform is one (services.h): the programs read the system's,
// a test reads the scripted platform's, whose waits with nothing to wait for pass at once.
#pragma once

#include <cstdint>

namespace harvalo {

class SteadyClock {
 public:
  virtual ~SteadyClock() = default;
  // Nanoseconds that never go back, from any start; safe to read from any thread. The throttles
  // of the events count in them (a step at most every 2 ms, the window's events every 5 ms, measured
  // to the nanosecond, not to a millisecond that may have begun just before).
  virtual int64_t steadyNs() = 0;
  // The same in whole milliseconds, as the waits and the HTTP limits count.
  int64_t steadyMs() { return steadyNs() / 1'000'000; }
};

// The system's steady clock, and its reading.
SteadyClock& systemSteadyClock();
int64_t systemSteadyNs();

}  // namespace harvalo
