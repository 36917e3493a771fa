// The system's steady clock (see steady_clock.h).
#include "steady_clock.h"

#include <chrono>

namespace harvalo {
namespace {

class SystemSteadyClock : public SteadyClock {
 public:
  int64_t steadyNs() override { return systemSteadyNs(); }
};

}  // namespace

int64_t systemSteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

SteadyClock& systemSteadyClock() {
  static SystemSteadyClock clock;
  return clock;
}

}  // namespace harvalo
