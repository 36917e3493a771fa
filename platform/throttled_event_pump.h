// Makes the window's event processing cheap to call very often: a call costs one clock read until
// `interval` has passed since the last processing, and then runs the processing. The crawler
// yields at every character of a page, so a plain processing call there would dominate its time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "services.h"

namespace harvalo {

class ThrottledEventPump : public EventPump {
 public:
  using Nanoseconds = int64_t;
  using NowFunction = Nanoseconds (*)();

  static constexpr Nanoseconds kDefaultInterval = 5'000'000;  // 5 ms: events wait at most ~5 ms

  explicit ThrottledEventPump(std::function<void()> process, Nanoseconds interval = kDefaultInterval,
                              NowFunction now = &steadyNow)
      : process_(std::move(process)), interval_(interval), now_(now), last_(now_() - interval) {}

  void yieldEvents() override {
    if (now_() - last_ < interval_) return;
    process_();
    last_ = now_();
  }

  static Nanoseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  std::function<void()> process_;
  Nanoseconds interval_;
  NowFunction now_;
  Nanoseconds last_;
};

}  // namespace harvalo
