// The crawl's events and transfers (see crawl_events.h).
#include "crawl_events.h"

#include <chrono>

namespace harvalo {
namespace {
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void CrawlEvents::yieldEvents() {
  platform_.yieldEvents();
  // The transfers in flight move on while the crawl works through a page. The crawl yields at
  // every character and link, far more often than the clock needs reading for a 2 ms step: the
  // clock is read at every 16th yield only.
  if (stepping_ || transfers_.idle() || (++yieldsSinceClock_ & 15) != 0) return;
  if (steadyNs() - lastStepNs_ >= 2'000'000) step();
}

void CrawlEvents::step() {
  struct Stepping {
    bool& flag;
    explicit Stepping(bool& f) : flag(f) { flag = true; }
    ~Stepping() { flag = false; }
  } stepping(stepping_);
  transfers_.step(0);
  lastStepNs_ = steadyNs();
}

void CrawlEvents::wait(int timeoutMs) {
  platform_.waitForEvents(transfers_.networkWait(), timeoutMs);
  step();
}

}  // namespace harvalo
