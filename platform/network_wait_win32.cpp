// The wait for the network without a window, on the event the transfers' workers set (see
// network_wait.h).
#include "network_wait.h"

#include <windows.h>

namespace harvalo {

void waitForNetwork(const NetworkWait& network, int timeoutMs) {
  const int ms = NetworkWait::sooner(timeoutMs, network.timeoutMs);
  if (network.ready || ms == 0 || (ms < 0 && !network.watches())) return;
  const DWORD wait = ms < 0 ? INFINITE : static_cast<DWORD>(ms);
  if (network.signal != nullptr) {
    WaitForSingleObject(static_cast<HANDLE>(network.signal), wait);
  } else {
    Sleep(wait);
  }
}

}  // namespace harvalo
