// The throttled event pump: processing runs at the first call and then once per interval of work,
// never more often, and a call in between costs only the clock read.
#include "throttled_event_pump.h"

#include <gtest/gtest.h>

namespace harvalo {
namespace {

// A clock that moves only when the test moves it.
ThrottledEventPump::Nanoseconds fakeNow = 0;
struct FakeClock : SteadyClock {
  int64_t steadyNs() override { return fakeNow; }
} fakeClock;

TEST(ThrottledEventPumpTest, ProcessesOncePerInterval) {
  fakeNow = 1'000'000'000;
  int processed = 0;
  ThrottledEventPump pump([&] { ++processed; }, 5'000'000, fakeClock);
  pump.yieldEvents();
  EXPECT_EQ(processed, 1);  // the first call processes at once
  for (int i = 0; i < 1000; ++i) {
    fakeNow += 4'000;  // 4 microseconds of work between calls
    pump.yieldEvents();
  }
  EXPECT_EQ(processed, 1);  // 4 ms of work: not yet due
  fakeNow += 1'000'000;
  pump.yieldEvents();
  EXPECT_EQ(processed, 2);
  fakeNow += 60'000'000'000;  // after a long blocking call, the next yield processes at once
  pump.yieldEvents();
  EXPECT_EQ(processed, 3);
}

TEST(ThrottledEventPumpTest, IntervalCountsFromTheEndOfProcessing) {
  fakeNow = 0;
  int processed = 0;
  ThrottledEventPump pump([&] { ++processed; fakeNow += 20'000'000; }, 5'000'000, fakeClock);
  pump.yieldEvents();
  fakeNow += 4'000'000;
  pump.yieldEvents();
  EXPECT_EQ(processed, 1);
}

TEST(ThrottledEventPumpTest, OnTheSteadyClockTheFirstCallProcessesAndTheNextWaitForTheInterval) {
  int processed = 0;
  ThrottledEventPump pump([&] { ++processed; }, 60'000'000'000);  // a minute: no call here is due
  pump.yieldEvents();
  for (int i = 0; i < 1000; ++i) pump.yieldEvents();
  EXPECT_EQ(processed, 1);
}

}  // namespace
}  // namespace harvalo
