// The first start (see seeding.h).
#include "seeding.h"

#include "formats.h"
#include "services.h"
#include "store_lock.h"
#include "store_rebuild.h"
#include "work_list.h"

namespace harvalo {

// Writes a fixed table of addresses into a new work list, then has the store rebuilt from that
// list, all under the store's lock. The order of the table is the order of the lines. Its length
// is part of the type, here and in the header: with fewer addresses and 52 left as it is, the last
// elements would be null pointers, and the loop would pass them on.
const std::array<const char16_t*, 52> kBuiltInSites = {
    u"https://commons.wikimedia.org",      u"https://www.archive.org",
    u"https://www.loc.gov/pictures/",      u"https://images.nasa.gov",
    u"https://www.metmuseum.org",          u"https://www.rijksmuseum.nl",
    u"https://www.nga.gov/",               u"https://www.flickr.com",
    u"https://www.europeana.eu",           u"https://collections.si.edu",
    u"https://www.getty.edu",              u"https://www.britishmuseum.org",
    u"https://www.vam.ac.uk",              u"https://www.artic.edu",
    u"https://www.clevelandart.org",       u"https://www.nationalgallery.org.uk",
    u"https://www.publicdomainreview.org", u"https://www.pexels.com",
    u"https://unsplash.com",               u"https://www.pixabay.com",
    u"https://digitalcollections.nypl.org", u"https://colbase.nich.go.jp",
    u"https://www.ndl.go.jp",              u"https://dl.ndl.go.jp",
    u"https://webarchives.tnm.jp",         u"https://www.nfaj.go.jp",
    u"https://www.momat.go.jp",            u"https://jpsearch.go.jp",
    u"https://openverse.org",              u"https://www.gutenberg.org",
    u"https://digitalnz.org",              u"https://trove.nla.gov.au",
    u"https://www.canadiana.ca",           u"https://esahubble.org",
    u"https://webbtelescope.org",          u"https://earthobservatory.nasa.gov",
    u"https://www.noaa.gov",               u"https://www.usgs.gov",
    u"https://www.archives.gov",           u"https://www.smithsonianmag.com",
    u"https://www.biodiversitylibrary.org", u"https://www.wikiart.org",
    u"https://www.artvee.com",             u"https://www.rawpixel.com",
    u"https://www.freeimages.com",         u"https://stocksnap.io",
    u"https://burst.shopify.com",          u"https://www.videvo.net",
    u"https://www.coverr.co",              u"https://www.curlie.org",
    u"https://www.nasa.gov",               u"http://208.80.154.224",
};

void runSeeding(const std::string& folder, Platform& platform, const std::function<void()>& repaint) {
  // Declared before the list, so it is destroyed after it, on a normal return and on a throw
  // alike.
  FileLock lock;
  waitForStoreLock(lock, folder, kSeedingProgram, platform, kStoreLockWaitSeconds);

  // A three-second pause that keeps the window answering, right also across midnight.
  const double start = platform.secondsNow();
  while (platform.secondsSince(start) < 3.0) platform.idle(10);

  WorkList list;
  list.createWorkList(folder);
  // The mark "0" makes each site a queued entry; the organizer's visited pass skips records with
  // that mark.
  for (const char16_t* site : kBuiltInSites) list.addWorkLine(u"0", site);
  // Closed before the rebuild, which is given the folder and not the list, so it depends on what
  // is on disk.
  list.closeWorkList();

  // Just the repaint hook is set; skipShort and pumpEvents, which the organizer turns on, keep
  // their defaults here.
  RebuildOptions options;
  options.afterAppend = repaint;
  rebuildStore(folder, options, platform);
}

}  // namespace harvalo
