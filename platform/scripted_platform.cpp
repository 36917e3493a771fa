// The scripted test double of the platform services (see scripted_platform.h).
#include "scripted_platform.h"

#include "failure.h"

namespace harvalo {

void ScriptedPlatform::yieldEvents() {
  ++yields;
  auto due = atYield.find(yields);
  if (due != atYield.end()) {
    auto action = std::move(due->second);
    atYield.erase(due);
    action();
  }
  if (onEveryYield) onEveryYield();
}

void ScriptedPlatform::messageBox(const std::u16string& text, const std::u16string& title) {
  messages.push_back({text, title});
  if (onMessage) onMessage();
}

void ScriptedPlatform::startProgram(const std::string& /*folder*/, const std::string& name) {
  if (missingPrograms.count(name) != 0) throw Failure(kFileNotFound, "start " + name);
  startedPrograms.push_back(name);
}

void ScriptedPlatform::idle(int /*milliseconds*/) {
  ++idles;
  yieldEvents();
}

void ScriptedPlatform::waitForEvents(const NetworkWait& network, int timeoutMs) {
  yieldEvents();
  if (onWait) onWait();
  if (network.ready) return;
  if (network.watches()) {
    waitForNetwork(network, timeoutMs);
    return;
  }
  if (onIdleWait) onIdleWait(NetworkWait::sooner(timeoutMs, network.timeoutMs));
}

double ScriptedPlatform::secondsNow() {
  double now = seconds;
  seconds += secondsStep;
  if (seconds >= 86400.0) seconds -= 86400.0;
  return now;
}

}  // namespace harvalo
