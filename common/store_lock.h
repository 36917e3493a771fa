// The store's lock. The programs that write the URL store or the work list (the crawler, sinki and
// seiri) hold it while they work, so that only one of them writes those files at a time: two
// crawlers appending to one store would each append at their own count and break its tree. It is
// the operating system's lock on "keyurl.lock" beside the data files, released when the holder
// ends, however it ends.
#pragma once

#include <string>

#include "failure.h"
#include "file_lock.h"

namespace harvalo {

class Platform;

// How long sinki and seiri wait for the lock before they give up with a failure report.
inline constexpr double kStoreLockWaitSeconds = 30;

// Takes the lock at once for the program `holder` ("Harvalo", "sinki", "seiri"), whose name the
// lock file then holds; false when another program holds it. Throws Failure when the lock file
// cannot be opened.
bool tryLockStore(FileLock& lock, const std::string& folder, const std::string& holder);
// The program that holds (or last held) the store: its name as it wrote it, or empty.
std::string storeHolder(const std::string& folder);

// What a program that cannot use the lock file at all (it is a folder, a link, a FIFO, may not be
// opened …) tells the user before it ends without touching the store: that, and what is wrong
// with the lock file and what to do (failure_report.h).
std::u16string storeLockProblem(const Failure& failure);

// Waits at most `seconds` for the lock, the window answering meanwhile (a program that another
// one's hand-over started may start before that one has ended). Throws Failure(kPermissionDenied)
// when another program still holds it then.
void waitForStoreLock(FileLock& lock, const std::string& folder, const std::string& holder, Platform& platform,
                      double seconds);

}  // namespace harvalo
