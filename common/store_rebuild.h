// The store rebuild: a new URL store from the work list, one insertion per line in list order, so
// the list's order becomes the record order and with it the crawl queue. The new store is built
// beside the old one and replaces it only when it is complete, so a rebuild that stops early
// leaves the previous store whole; it is written to its file in one go when complete.
#pragma once

#include <functional>
#include <string>

namespace harvalo {

class EventPump;

struct RebuildOptions {
  // Skip a line shorter than 6 characters, and a line whose address part (everything after the
  // mark, untrimmed) is shorter than 12 characters.
  bool skipShort = false;
  // Process pending window events before each line (and in every step of a descent, where the
  // store is searched by one: an insertion through the store's index takes none).
  bool pumpEvents = false;
  // Runs after every record appended to a store that already held one.
  std::function<void()> afterAppend;
};

// Replaces "keyurl.dat" in `folder` by the entries of "sswork.txt" there. `events` is used only
// with pumpEvents. Empty lines are skipped. Throws Failure on a file that cannot be read or written;
// the old store then stays as it was.
void rebuildStore(const std::string& folder, const RebuildOptions& options, EventPump& events);

}  // namespace harvalo
