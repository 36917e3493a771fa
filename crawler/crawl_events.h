// The window's events and the transfers in flight, as the crawl processes them: every yield of the
// crawl lets the window answer and moves the transfers along, and the crawl's one wait blocks on
// both, and on the time the crawl waits for, together.
#pragma once

#include <cstdint>
#include <exception>

#include "services.h"
#include "transfer_scheduler.h"

namespace harvalo {

class CrawlEvents : public EventPump {
 public:
  CrawlEvents(Platform& platform, TransferScheduler& transfers) : platform_(platform), transfers_(transfers) {}

  // The window's pending events; then, at most every 2 ms and never from inside a step, a step of
  // the transfers in flight without waiting. A failure that step meets (a receiver's, or the
  // client's own: no memory for the bytes that came) is the transfers', not the operation's that
  // yielded: it is kept (`failure`), nothing more is stepped from a yield, and the crawl reports it
  // once that operation is done.
  void yieldEvents() override;
  // The failure a step within a yield met, kept for the crawl to report; null for none.
  std::exception_ptr failure() const { return failure_; }
  // A step of the transfers, without waiting.
  void step();
  // The crawl's one wait: blocks, using no processor, until a transfer has news, a window event
  // comes, a server's time has come or `timeoutMs` has passed (-1: none of its own); then a step
  // of the transfers.
  void wait(int timeoutMs);
  // Inside a step of the transfers (a receiver or an end is running).
  bool stepping() const { return stepping_; }

 private:
  Platform& platform_;
  TransferScheduler& transfers_;
  bool stepping_ = false;
  std::exception_ptr failure_;
  int64_t lastStepNs_ = 0;  // on the platform's clock
  uint32_t yieldsSinceClock_ = 0;
};

}  // namespace harvalo
