// The file lock on Windows (see file_lock.h): LockFileEx on a handle that no started program
// inherits; Windows releases it when the process ends.
#include <windows.h>

#include "failure.h"
#include "file_lock.h"
#include "win32_text.h"

namespace harvalo {

bool FileLock::tryLock(const std::string& path) {
  if (locked()) return true;
  HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw Failure(error == ERROR_ACCESS_DENIED ? kPermissionDenied : kPathFileAccessError,
                  "open " + path + ": Windows error " + std::to_string(error), path);
  }
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
    throw Failure(kPathFileAccessError, "lock " + path + ": Windows error " + std::to_string(error), path);
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

void FileLock::unlock() {
  if (!locked()) return;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED whole{};
  UnlockFileEx(handle, 0, 1, 0, &whole);
  CloseHandle(handle);
  handle_ = kNone;
}

}  // namespace harvalo
