// The store's lock (see store_lock.h).
#include "store_lock.h"

#include "failure.h"
#include "failure_report.h"
#include "file.h"
#include "formats.h"
#include "services.h"

namespace harvalo {

// Only a lock that is already held gives false. A lock file that cannot be opened leaves as a
// Failure, which waitForStoreLock lets through without trying again.
bool tryLockStore(FileLock& lock, const std::string& folder, const std::string& holder) {
  return lock.tryLock(joinPath(folder, kStoreLockFileName), holder);
}

std::string storeHolder(const std::string& folder) { return FileLock::holderOf(joinPath(folder, kStoreLockFileName)); }

// The fixed opening tells the user that the store was not touched, so call this only before the
// first write.
std::u16string storeLockProblem(const Failure& failure) {
  return u"アドレス帳のロックファイル（二つのプログラムが同時にアドレス帳を書き換えないためのファイル）を"
         u"使えないので、アドレス帳には触れずに終わります。\n" +
         failureReport(failure);
}

void waitForStoreLock(FileLock& lock, const std::string& folder, const std::string& holder, Platform& platform,
                      double seconds) {
  const double start = platform.secondsNow();
  for (;;) {
    // The lock is tried before the time is checked, so a `seconds` of 0 still makes one attempt.
    if (tryLockStore(lock, folder, holder)) return;
    if (platform.secondsSince(start) >= seconds) {
      const std::string lockFile = joinPath(folder, kStoreLockFileName);
      throw Failure(kPermissionDenied, "lock " + lockFile + ": another program of the suite is using the store",
                    lockFile);
    }
    platform.idle(50);
  }
}

}  // namespace harvalo
