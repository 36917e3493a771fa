// What a wait for the network blocks on, as the transfer library says it: its sockets and what for
// (POSIX), or the event its workers set when they have news (Windows), and how long at most before
// the library wants to be moved along again (a time-out of its own to check). A library with news
// already there says so, and there is nothing to wait for.
//
// The crawl's one wait hands this to the platform, which blocks on it and on the window's events
// together (services.h); a caller without a window blocks on it alone (waitForNetwork).
#pragma once

#include <cstdint>
#include <vector>

namespace harvalo {

struct NetworkWait {
  struct Socket {
    intptr_t socket = -1;  // a file descriptor
    bool read = false;     // waits until it can be read
    bool write = false;    // waits until it can be written
  };
  std::vector<Socket> sockets;
  void* signal = nullptr;  // a Windows event handle that a worker sets; null for none
  int timeoutMs = -1;      // the library's own time, -1 for none
  bool ready = false;      // news is there already: nothing to wait for

  // Whether there is anything to wait for (else only a time, or a window, can end a wait).
  bool watches() const { return !sockets.empty() || signal != nullptr; }

  // The sooner of two times in milliseconds, -1 standing for none.
  static int sooner(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
  }
};

// Blocks the calling thread until the network has news or `timeoutMs` has passed (-1: none; the
// network's own time counts too), without any window. Returns at once when the network is ready,
// and when there is neither anything to watch nor any time to wait for.
void waitForNetwork(const NetworkWait& network, int timeoutMs);

}  // namespace harvalo
