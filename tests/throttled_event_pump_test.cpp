// The throttled event pump: processing runs at the first call and then once per interval of work,
// never more often, and a call in between costs only the clock read.
#include "throttled_event_pump.h"

#include <gtest/gtest.h>

namespace harvalo {
namespace {

// A clock that moves only when the test moves it.
struct TestClock : SteadyClock {
  int64_t nowMs = 0;
  int64_t steadyMs() override { return nowMs; }
};

TEST(ThrottledEventPumpTest, ProcessesOncePerInterval) {
  TestClock clock;
  clock.nowMs = 1'000'000;
  int processed = 0;
  ThrottledEventPump pump([&] { ++processed; }, 5, clock);
  pump.yieldEvents();
  EXPECT_EQ(processed, 1);  // the first call processes at once
  for (int i = 1; i <= 1000; ++i) {
    if (i % 250 == 0) ++clock.nowMs;  // 4 microseconds of work between calls
    pump.yieldEvents();
  }
  EXPECT_EQ(processed, 1);  // 4 ms of work: not yet due
  clock.nowMs += 1;
  pump.yieldEvents();
  EXPECT_EQ(processed, 2);
  clock.nowMs += 60'000;  // after a long blocking call, the next yield processes at once
  pump.yieldEvents();
  EXPECT_EQ(processed, 3);
}

TEST(ThrottledEventPumpTest, IntervalCountsFromTheEndOfProcessing) {
  TestClock clock;
  int processed = 0;
  ThrottledEventPump pump([&] { ++processed; clock.nowMs += 20; }, 5, clock);
  pump.yieldEvents();
  clock.nowMs += 4;
  pump.yieldEvents();
  EXPECT_EQ(processed, 1);
}

TEST(ThrottledEventPumpTest, OnTheSteadyClockTheFirstCallProcessesAndTheNextWaitForTheInterval) {
  int processed = 0;
  ThrottledEventPump pump([&] { ++processed; }, 60'000);  // a minute: no call here is due
  pump.yieldEvents();
  for (int i = 0; i < 1000; ++i) pump.yieldEvents();
  EXPECT_EQ(processed, 1);
}

}  // namespace
}  // namespace harvalo
