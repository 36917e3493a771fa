// The file lock on Windows (see file_lock.h): LockFileEx on a handle that no started program
// inherits; Windows releases it when the process ends. The byte locked lies past the holder's name
// (a locked range cannot be read by others on Windows).
#include <windows.h>

#include "failure.h"
#include "file_lock.h"
#include "win32_text.h"

namespace harvalo {

namespace {
constexpr DWORD kLockedByte = 1 << 20;  // an offset no holder's name reaches
}  // namespace

bool FileLock::tryLock(const std::string& path, const std::string& holder) {
  if (locked()) return true;
  // A folder (or a link) in the lock file's place is no lock file: it must not open as one, nor be
  // taken for a file that may not be opened.
  const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    throw Failure(kBadFileNameOrNumber, "open " + path + ": no plain file", path, Mendable::kNotAPlainFile);
  }
  HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw Failure(error == ERROR_ACCESS_DENIED ? kPermissionDenied : kPathFileAccessError,
                  "open " + path + ": Windows error " + std::to_string(error), path,
                  error == ERROR_ACCESS_DENIED ? Mendable::kNoPermission
                  : error == ERROR_PATH_NOT_FOUND ? Mendable::kNoFolder : Mendable::kNo);
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    throw Failure(kBadFileNameOrNumber, "open " + path + ": no plain file", path, Mendable::kNotAPlainFile);
  }
  OVERLAPPED whole{};
  whole.Offset = kLockedByte;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
    throw Failure(kPathFileAccessError, "lock " + path + ": Windows error " + std::to_string(error), path);
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  // The holder's name, for the others to read; a name that cannot be written only goes unnamed.
  const std::string name = holder.substr(0, kHolderBytes);
  if (SetEndOfFile(handle) && !name.empty()) {
    DWORD written = 0;
    WriteFile(handle, name.data(), static_cast<DWORD>(name.size()), &written, nullptr);
  }
  return true;
}

std::string FileLock::holderOf(const std::string& path) {
  HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return {};
  }
  char name[kHolderBytes];
  DWORD n = 0;
  const bool read = ReadFile(handle, name, sizeof name, &n, nullptr);
  CloseHandle(handle);
  return read && n > 0 ? std::string(name, n) : std::string();
}

void FileLock::unlock() {
  if (!locked()) return;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED whole{};
  whole.Offset = kLockedByte;
  UnlockFileEx(handle, 0, 1, 0, &whole);
  CloseHandle(handle);
  handle_ = kNone;
}

}  // namespace harvalo
