// The scripted test double of the platform services: it records what the code under test asked
// for (yields, message boxes, program starts, origin marks) and plays back what a test scripted (a click
// at the n-th yield or in a wait, a clock that passes midnight, a program file that is missing). A
// wait blocks only on a real network's sockets; the time of any other wait passes at once. Its
// steady clock is scripted (`nowMs`): it moves by the time of each wait (the real time of one that
// blocked on sockets, the whole time of any other) and of each idle, and wherever a test moves it,
// never by itself. So a stall, a trickle or a server's pause is waited out on that clock without
// waiting on the real one, and a test's outcome does not hang on the speed of the machine.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services.h"

namespace harvalo {

class ScriptedPlatform : public Platform {
 public:
  struct ShownMessage {
    std::u16string text;
    std::u16string title;
    MessageIcon icon = MessageIcon::kError;
  };
  struct ShownProgress {
    TaskProgress progress;
    int64_t atMs;  // on the scripted clock
  };
  struct OriginMark {
    std::string path;
    std::string address;
    std::string referrer;
  };

  // --- what the code under test did ---
  long yields = 0;
  long idles = 0;
  std::vector<std::string> startedPrograms;  // names as passed to startProgram
  std::vector<ShownMessage> messages;
  std::vector<OriginMark> originMarks;  // as markOrigin was asked, in order
  std::vector<ShownProgress> progressShown;  // every showProgress, in order

  // --- the script ---
  // Runs at the yield with that number (counting from 1), once.
  std::map<long, std::function<void()>> atYield;
  // Runs at every yield, after atYield.
  std::function<void()> onEveryYield;
  // Runs as a wait begins, before it blocks: a window event that comes while the code waits.
  std::function<void()> onWait;
  // Runs when a wait has nothing of the network to block on, with the time it would wait (-1:
  // none). That time then passes at once: `nowMs` moves on by it, unless onIdleWait moved
  // `nowMs` itself (a test that ends the wait early with a click).
  std::function<void(int milliseconds)> onIdleWait;
  // The steady clock; calendar time is 1'800'000'000 s (2027-01-15) plus it.
  std::atomic<int64_t> nowMs{0};
  // Runs as a message box is shown (the box is recorded first).
  std::function<void()> onMessage;
  // Runs as a file is marked (after it is recorded): a test that writes the marks for real.
  std::function<void(const OriginMark&)> onMark;
  // Programs whose start fails with kFileNotFound.
  std::set<std::string> missingPrograms;
  std::u16string today = u"01-23-2004";
  // What connectivity() says, and how often it was asked.
  Connectivity networkState = Connectivity::kUnknown;
  int connectivityAsked = 0;
  // secondsNow starts here and advances by `secondsStep` at each call, wrapping at midnight.
  double seconds = 12 * 3600.0;
  double secondsStep = 0.5;

  void yieldEvents() override;
  void showMessage(const std::u16string& text, const std::u16string& title, MessageIcon icon) override;
  void startProgram(const std::string& folder, const std::string& name) override;
  std::u16string todayText() override { return today; }
  Connectivity connectivity() override {
    ++connectivityAsked;
    return networkState;
  }
  double secondsNow() override;
  void showProgress(const TaskProgress& progress) override { progressShown.push_back({progress, nowMs.load()}); }
  void markOrigin(const std::string& path, const std::string& address, const std::string& referrer) override {
    originMarks.push_back({path, address, referrer});
    if (onMark) onMark(originMarks.back());
  }
  int64_t steadyNs() override { return nowMs * 1'000'000; }
  double unixSeconds() override;
  void idle(int milliseconds) override;
  // Runs the window's events (the script's yield) and onWait; then blocks on the
  // network for real when it has sockets or a signal to watch (a real HTTP client), else lets the
  // time pass at once (onIdleWait).
  void waitForEvents(const NetworkWait& network, int timeoutMs) override;
};

}  // namespace harvalo
