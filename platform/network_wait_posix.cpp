// The wait for the network without a window, on poll (see network_wait.h).
#include "network_wait.h"

#include <poll.h>

namespace harvalo {

void waitForNetwork(const NetworkWait& network, int timeoutMs) {
  const int ms = NetworkWait::sooner(timeoutMs, network.timeoutMs);
  if (network.ready || ms == 0 || (ms < 0 && !network.watches())) return;
  std::vector<pollfd> fds;
  fds.reserve(network.sockets.size());
  for (const NetworkWait::Socket& s : network.sockets) {
    pollfd fd{};
    fd.fd = static_cast<int>(s.socket);
    fd.events = static_cast<short>((s.read ? POLLIN : 0) | (s.write ? POLLOUT : 0));
    fds.push_back(fd);
  }
  // A signal interrupting the wait only ends it early: the caller looks again.
  (void)poll(fds.data(), static_cast<nfds_t>(fds.size()), ms);
}

}  // namespace harvalo
