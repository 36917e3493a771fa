// An exclusive lock on a lock file, held by one process at a time. The operating system releases
// it when the process ends, however it ends, so a killed program never leaves a stale lock behind.
// The lock file holds the name of its last holder (a program's name, a few ASCII letters), which
// others may read while it is held; it is created when missing and never removed.
#pragma once

#include <cstdint>
#include <string>

namespace harvalo {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { unlock(); }

  // Takes the lock on the file at `path` (created when missing) unless another process holds it,
  // and writes `holder` into the file. Returns false when another holds it. Throws Failure when
  // the file cannot be opened or is no plain file (a folder, a link, a FIFO: Mendable::kNotAPlainFile);
  // it is never opened through a link, and opening it never waits.
  bool tryLock(const std::string& path, const std::string& holder = {});
  // The name the last holder of the lock file at `path` wrote (empty when none, unreadable, or no
  // plain file; reading it never waits).
  static std::string holderOf(const std::string& path);
  // Releases the lock (nothing happens when it is not held).
  void unlock();
  bool locked() const { return handle_ != kNone; }

 private:
  static constexpr intptr_t kNone = -1;
  static constexpr size_t kHolderBytes = 64;  // a name longer than this is cut
  intptr_t handle_ = kNone;  // a descriptor, or a Windows handle
};

}  // namespace harvalo
