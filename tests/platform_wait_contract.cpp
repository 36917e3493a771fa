// The contract of the platform's wait (see platform_wait_contract.h).
#include "platform_wait_contract.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace harvalo::testing {
namespace {

// News for a wait, sent from another thread: a byte on a socket pair (POSIX), or an event set
// (Windows), as the transfer libraries give theirs.
class NetworkNews {
 public:
  NetworkNews() {
#ifdef _WIN32
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
#else
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
#endif
  }
  ~NetworkNews() {
    if (sender_.joinable()) sender_.join();
#ifdef _WIN32
    CloseHandle(event_);
#else
    close(sockets_[0]);
    close(sockets_[1]);
#endif
  }
  NetworkNews(const NetworkNews&) = delete;
  NetworkNews& operator=(const NetworkNews&) = delete;

  // The wait for it, while none has come.
  NetworkWait watched() const {
    NetworkWait wait;
#ifdef _WIN32
    wait.signal = event_;
#else
    wait.sockets.push_back({sockets_[0], true, false});
#endif
    return wait;
  }
  void sendIn(int ms) {
    sender_ = std::thread([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#ifdef _WIN32
      SetEvent(event_);
#else
      EXPECT_EQ(write(sockets_[1], "x", 1), 1);
#endif
    });
  }
  bool arrived() const {
#ifdef _WIN32
    return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0;
#else
    pollfd readable{sockets_[0], POLLIN, 0};
    return poll(&readable, 1, 0) == 1;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE event_ = nullptr;
#else
  int sockets_[2] = {-1, -1};
#endif
  std::thread sender_;
};

}  // namespace

TEST_P(PlatformWaitContractTest, AWindowEventEndsAWaitOnASilentNetwork) {
  std::unique_ptr<Platform> platform = GetParam().make();
  NetworkNews news;
  bool handled = false;
  GetParam().eventIn(30, [&] { handled = true; });
  // No time given: only the event can end these waits.
  while (!handled) platform->waitForEvents(news.watched(), -1);
  EXPECT_FALSE(news.arrived());
}

TEST_P(PlatformWaitContractTest, TheNetworksNewsEndsAWait) {
  std::unique_ptr<Platform> platform = GetParam().make();
  NetworkNews news;
  news.sendIn(30);
  // No time given: a wait ends for the news on its socket, or for a window event (a window may
  // have a few of its own as it starts). One that did not block on the socket would come back
  // again and again before the news; one that missed the news would never come back.
  int waits = 0;
  while (!news.arrived()) {
    platform->waitForEvents(news.watched(), -1);
    ++waits;
  }
  EXPECT_LE(waits, 10);
}

TEST_P(PlatformWaitContractTest, AReadyNetworkIsNotWaitedFor) {
  std::unique_ptr<Platform> platform = GetParam().make();
  NetworkNews news;
  NetworkWait ready = news.watched();
  ready.ready = true;
  // A wait that blocked would end only at this event, ten seconds on (it may come in a later test).
  auto late = std::make_shared<bool>(false);
  GetParam().eventIn(10'000, [late] { *late = true; });
  platform->waitForEvents(ready, -1);
  EXPECT_FALSE(*late);
}

TEST_P(PlatformWaitContractTest, WithNothingButATimeAWaitEndsWhenItHasPassed) {
  std::unique_ptr<Platform> platform = GetParam().make();
  NetworkNews news;
  const double start = platform->secondsNow();
  platform->waitForEvents(NetworkWait{}, 80);
  // A window's own events may end a wait early; the time ends it in the end.
  while (platform->secondsSince(start) < 0.08) platform->waitForEvents(NetworkWait{}, 20);
  const NetworkWait silent = news.watched();
  const double again = platform->secondsNow();
  while (platform->secondsSince(again) < 0.05) platform->waitForEvents(silent, 50);
  EXPECT_FALSE(news.arrived());
}

}  // namespace harvalo::testing
