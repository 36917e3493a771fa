// The store organizer: thins a grown store to the part worth keeping and rebuilds it.
//  1. visited records from the newest back, at most 30000 (the memory that keeps them from being
//     queued again);
//  2. queued records among the newest 101, newest first (the front of the new queue);
//  3. queued records from the oldest on, leaving out one whose first 120 characters equal one of
//     the 9 accepted last, until the work list would reach 42000 lines.
// The rebuild skips short lines and ignores repeated addresses, so an entry stands where its first
// line put it.
#pragma once

#include <functional>
#include <string>

namespace harvalo {

class Platform;

// Selects the entries into the work list and rebuilds the store (the window's events processed
// before every record read and throughout the rebuild; `repaint` draws the window after each
// appended record). Holds the store's lock meanwhile (waiting for it at most
// kStoreLockWaitSeconds) and releases it before it returns. Throws Failure when a file cannot be
// read or written, or the lock is held by another program; the previous store stays whole until
// the new one is complete.
void organizeStore(const std::string& folder, Platform& platform, const std::function<void()>& repaint);

}  // namespace harvalo
