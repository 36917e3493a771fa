// The one clock that the crawl's waits and the HTTP limits are counted in: milliseconds of a
// steady clock, from any start. The platform is one (services.h): the programs read the system's,
// a test reads the scripted platform's, whose waits with nothing to wait for pass at once.
#pragma once

#include <cstdint>

namespace harvalo {

class SteadyClock {
 public:
  virtual ~SteadyClock() = default;
  // Milliseconds that never go back, from any start; safe to read from any thread.
  virtual int64_t steadyMs() = 0;
};

// The system's steady clock.
SteadyClock& systemSteadyClock();

}  // namespace harvalo
