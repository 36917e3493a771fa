// The scripted test double of the platform services (see scripted_platform.h).
#include "scripted_platform.h"

#include "failure.h"

namespace harvalo {

// Yields and message boxes are recorded before their scripted callbacks run, so a callback sees
// its own event already counted. idle does not wait; it passes through yieldEvents and advances
// the same yield count.
void ScriptedPlatform::yieldEvents() {
  ++yields;
  auto due = atYield.find(yields);
  if (due != atYield.end()) {
    auto action = std::move(due->second);
    // Erased before it runs, so the action may itself yield or edit atYield.
    atYield.erase(due);
    action();
  }
  if (onEveryYield) onEveryYield();
}

void ScriptedPlatform::showMessage(const std::u16string& text, const std::u16string& title, MessageIcon icon) {
  messages.push_back({text, title, icon});
  if (onMessage) onMessage();
}

void ScriptedPlatform::startProgram(const std::string& /*folder*/, const std::string& name) {
  if (missingPrograms.count(name) != 0) throw Failure(kFileNotFound, "start " + name);
  startedPrograms.push_back(name);
}

void ScriptedPlatform::idle(int milliseconds) {
  ++idles;
  if (milliseconds > 0) nowMs += milliseconds;
  yieldEvents();
}

void ScriptedPlatform::waitForEvents(const NetworkWait& network, int timeoutMs) {
  yieldEvents();
  if (onWait) onWait();
  if (network.ready) return;
  if (network.watches()) {
    const int64_t start = systemSteadyClock().steadyMs();
    waitForNetwork(network, timeoutMs);
    nowMs += systemSteadyClock().steadyMs() - start;
    return;
  }
  const int waitMs = NetworkWait::sooner(timeoutMs, network.timeoutMs);
  const int64_t before = nowMs;
  if (onIdleWait) onIdleWait(waitMs);
  if (nowMs == before && waitMs > 0) nowMs += waitMs;
}

double ScriptedPlatform::unixSeconds() { return 1'800'000'000 + static_cast<double>(nowMs) / 1000; }

double ScriptedPlatform::secondsNow() {
  double now = seconds;
  seconds += secondsStep;
  // With a step under a day, 86399.75 + 0.5 wraps to 0.25.
  if (seconds >= 86400.0) seconds -= 86400.0;
  return now;
}

}  // namespace harvalo
