// The Win32 platform's wait (under Wine here), as every platform with a window keeps it
// (platform_wait_contract.h): a window event is a thread timer's message.
#include "win32_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "platform_wait_contract.h"

namespace harvalo {
namespace {

using testing::PlatformSubject;
using testing::PlatformWaitContractTest;

// The handlers of the thread timers set, by their ids.
std::map<UINT_PTR, std::function<void()>>& timerHandlers() {
  static std::map<UINT_PTR, std::function<void()>> handlers;
  return handlers;
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto found = timerHandlers().find(id);
  if (found == timerHandlers().end()) return;
  std::function<void()> handler = std::move(found->second);
  timerHandlers().erase(found);
  handler();
}

std::vector<PlatformSubject> win32Subjects() {
  PlatformSubject win32;
  win32.name = "Win32";
  win32.make = [] { return std::make_unique<Win32Platform>(); };
  win32.eventIn = [](int ms, std::function<void()> handler) {
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(ms), &onTimer);
    timerHandlers()[id] = std::move(handler);
  };
  return {win32};
}

INSTANTIATE_TEST_SUITE_P(Win32, PlatformWaitContractTest, ::testing::ValuesIn(win32Subjects()),
                         [](const ::testing::TestParamInfo<PlatformSubject>& p) { return p.param.name; });

}  // namespace
}  // namespace harvalo
