// Makes the window's event processing cheap to call very often: a call costs one clock read until
// `intervalMs` has passed since the last processing, and then runs the processing. The crawler
// yields at every character of a page, so a plain processing call there would dominate its time.
#pragma once

#include <cstdint>
#include <functional>

#include "services.h"
#include "steady_clock.h"

namespace harvalo {

class ThrottledEventPump : public EventPump {
 public:
  static constexpr int64_t kDefaultIntervalMs = 5;  // events wait at most ~5 ms

  explicit ThrottledEventPump(std::function<void()> process, int64_t intervalMs = kDefaultIntervalMs,
                              SteadyClock& clock = systemSteadyClock())
      : process_(std::move(process)), intervalMs_(intervalMs), clock_(clock), lastMs_(clock_.steadyMs() - intervalMs) {}

  void yieldEvents() override {
    if (clock_.steadyMs() - lastMs_ < intervalMs_) return;
    process_();
    lastMs_ = clock_.steadyMs();
  }

 private:
  std::function<void()> process_;
  int64_t intervalMs_;
  SteadyClock& clock_;
  int64_t lastMs_;
};

}  // namespace harvalo
