// The window's events and the transfers in flight, as the crawl processes them: every yield of the
// crawl lets the window answer and moves the transfers along, and a wait moves them until what it
// waits for has come.
#pragma once

#include <cstdint>
#include <functional>

#include "services.h"
#include "transfer_scheduler.h"

namespace harvalo {

class CrawlEvents : public EventPump {
 public:
  CrawlEvents(Platform& platform, TransferScheduler& transfers) : platform_(platform), transfers_(transfers) {}

  // The window's pending events; then, at most every 2 ms and never from inside a step, a step of
  // the transfers in flight without waiting.
  void yieldEvents() override;
  // A step of the transfers, waiting at most `waitMs` for the network.
  void step(int waitMs);
  // Moves the transfers along, the window answering, until `ready` holds.
  void waitUntil(const std::function<bool()>& ready);
  // Inside a step of the transfers (a receiver or an end is running).
  bool stepping() const { return stepping_; }

 private:
  Platform& platform_;
  TransferScheduler& transfers_;
  bool stepping_ = false;
  int64_t lastStepNs_ = 0;
};

}  // namespace harvalo
