// The crawl's events and transfers (see crawl_events.h).
#include "crawl_events.h"

namespace harvalo {

void CrawlEvents::yieldEvents() {
  platform_.yieldEvents();
  // The transfers in flight move on while the crawl works through a page. The crawl yields at
  // every character and link, far more often than the clock needs reading for a 2 ms step: the
  // clock is read at every 16th yield only.
  if (failure_ || stepping_ || transfers_.idle() || (++yieldsSinceClock_ & 15) != 0) return;
  if (platform_.steadyNs() - lastStepNs_ < 2'000'000) return;
  try {
    step();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void CrawlEvents::step() {
  struct Stepping {
    bool& flag;
    explicit Stepping(bool& f) : flag(f) { flag = true; }
    ~Stepping() { flag = false; }
  } stepping(stepping_);
  transfers_.step(0);
  lastStepNs_ = platform_.steadyNs();
}

void CrawlEvents::wait(int timeoutMs) {
  platform_.waitForEvents(transfers_.networkWait(), timeoutMs);
  step();
}

}  // namespace harvalo
