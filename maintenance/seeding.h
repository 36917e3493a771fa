// The first start: a fresh URL store of the 52 built-in sites, all queued, in list order, so the
// crawl begins with the first site. Whatever store there was is replaced.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace harvalo {

class Platform;

// The built-in sites: open media archives, museum and public-domain collections, space agencies'
// picture libraries, free photo and video libraries, and link directories.
extern const std::array<const char16_t*, 52> kBuiltInSites;

// Pauses three seconds with the window answering, writes the work list of the 52 sites and
// rebuilds the store from it; `repaint` draws the window after each appended record. Holds the
// store's lock meanwhile (waiting for it at most kStoreLockWaitSeconds). Throws Failure when a
// file cannot be written or the lock is held by another program; the previous store then stays
// whole.
void runSeeding(const std::string& folder, Platform& platform, const std::function<void()>& repaint);

}  // namespace harvalo
