// The contract of Platform::waitForEvents (services.h), written once and run against each platform
// with a window: Qt (qt_platform_test) and Win32 (win32_window_test, under Wine). A wait on a
// silent network ends at a window event, handled on the waiting thread, and at the network's news
// (a socket on POSIX, the workers' event on Windows); it does not block when the network is ready;
// with nothing but a time, it ends once that time has passed. (The scripted double lets time pass
// at once instead: scripted_platform.h.)
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "services.h"

namespace harvalo::testing {

struct PlatformSubject {
  std::string name;
  std::function<std::unique_ptr<Platform>()> make;
  // Arranges a window event in about `ms`: `handler` runs when the platform handles it.
  std::function<void(int ms, std::function<void()> handler)> eventIn;
};

inline std::ostream& operator<<(std::ostream& out, const PlatformSubject& subject) { return out << subject.name; }

class PlatformWaitContractTest : public ::testing::TestWithParam<PlatformSubject> {};

}  // namespace harvalo::testing
