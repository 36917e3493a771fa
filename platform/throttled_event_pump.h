// Makes the window's event processing cheap to call very often: a call costs one clock read until
// `interval` has passed since the last processing, and then runs the processing. The crawler
// yields at every character of a page, so a plain processing call there would dominate its time.
#pragma once

#include <cstdint>
#include <functional>

#include "services.h"
#include "steady_clock.h"

namespace harvalo {

class ThrottledEventPump : public EventPump {
 public:
  using Nanoseconds = int64_t;

  static constexpr Nanoseconds kDefaultInterval = 5'000'000;  // 5 ms: events wait at most ~5 ms

  explicit ThrottledEventPump(std::function<void()> process, Nanoseconds interval = kDefaultInterval,
                              SteadyClock& clock = systemSteadyClock())
      : process_(std::move(process)), interval_(interval), clock_(clock), last_(clock_.steadyNs() - interval) {}

  void yieldEvents() override {
    if (clock_.steadyNs() - last_ < interval_) return;
    process_();
    last_ = clock_.steadyNs();
  }

 private:
  std::function<void()> process_;
  Nanoseconds interval_;
  SteadyClock& clock_;
  Nanoseconds last_;
};

}  // namespace harvalo
