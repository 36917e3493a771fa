// Windows file access for the data files (see file.h): handles with positioned reads and writes
// (an OVERLAPPED offset), replacement by MoveFileEx, and Win32 errors as failure codes.
#include <windows.h>

#include "failure.h"
#include "file.h"
#include "win32_text.h"

namespace harvalo {
namespace {

// Not named by every SDK: a file the file system cannot make that large (FAT's 4 GiB).
constexpr DWORD kFileSystemLimitation = 665;

int failureCodeForWindowsError(DWORD error, bool creating) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return creating ? kPathNotFound : kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return kPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_HANDLE: return kBadFileNameOrNumber;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case kFileSystemLimitation: return kDiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return kPermissionDenied;
    default: return kPathFileAccessError;
  }
}

Mendable mendableForWindowsError(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return Mendable::kNoPermission;
    case ERROR_WRITE_PROTECT: return Mendable::kReadOnly;
    case ERROR_PATH_NOT_FOUND: return Mendable::kNoFolder;
    case ERROR_DIRECTORY: return Mendable::kFileInTheWay;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Mendable::kNoRoom;
    case ERROR_FILE_TOO_LARGE:
    case kFileSystemLimitation: return Mendable::kFileTooLarge;
    default: return Mendable::kNo;
  }
}

// Fetches the error from GetLastError itself, so another Windows call made between the failing one
// and this can replace the code that is reported.
[[noreturn]] void throwWindowsFailure(bool creating, const std::string& point, const std::string& place) {
  DWORD error = GetLastError();
  throw Failure(failureCodeForWindowsError(error, creating), point + ": Windows error " + std::to_string(error), place,
                mendableForWindowsError(error));
}

// A path as the file functions take it: one longer than MAX_PATH allows goes through "\\?\" (its
// full form first: "/" as "\", no "." or ".."), so that a long download folder and a name of 255
// bytes still make a file, as they do on Linux.
std::wstring systemPath(const std::string& path) {
  std::wstring wide = widePath(path);
  if (wide.size() < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return wide;
  full.resize(written);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

// Reverses the narrowing done in open: the int is widened to pointer size first, then turned back
// into a handle.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

// A positioned transfer: the offset travels in an OVERLAPPED structure.
OVERLAPPED at(int64_t offset, size_t done) {
  OVERLAPPED position{};
  // The 64-bit position is split into two 32-bit halves: 5 GiB (5368709120) becomes OffsetHigh 1
  // and Offset 1073741824. `done` moves it on as a transfer proceeds in pieces.
  uint64_t where = static_cast<uint64_t>(offset) + done;
  position.Offset = static_cast<DWORD>(where);
  position.OffsetHigh = static_cast<DWORD>(where >> 32);
  return position;
}

// ReadFile and WriteFile take a 32-bit length, so a longer transfer goes in pieces of at most 1
// GiB; 3 GiB take at least three calls.
DWORD chunkOf(size_t left) { return static_cast<DWORD>(std::min<size_t>(left, 1u << 30)); }

}  // namespace

void File::open(const std::string& path, Mode mode) {
  close();
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  bool creating = false;
  switch (mode) {
    case Mode::kRead: break;
    case Mode::kReadWriteCreate: access = GENERIC_READ | GENERIC_WRITE; disposition = OPEN_ALWAYS; creating = true; break;
    case Mode::kWriteTruncate: access = GENERIC_WRITE; disposition = CREATE_ALWAYS; creating = true; break;
    case Mode::kCreateNew: access = GENERIC_WRITE; disposition = CREATE_NEW; creating = true; break;
    case Mode::kReadPlainFile: break;
  }
  // A plain file is opened as itself, never through a link (a reparse point) to another; a folder
  // opens too, to be told apart below.
  const DWORD flags = mode == Mode::kReadPlainFile ? FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS
                                                   : FILE_ATTRIBUTE_NORMAL;
  HANDLE handle = CreateFileW(systemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (mode == Mode::kCreateNew && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
      throw Failure(kFileAlreadyExists, "create " + path, path);
    }
    throwWindowsFailure(creating, "open " + path, path);
  }
  if (mode == Mode::kReadPlainFile) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      CloseHandle(handle);
      throw Failure(kBadFileNameOrNumber, "open " + path + ": is no plain file", path);
    }
  }
  // Handles are kept in the int that holds a descriptor elsewhere; Windows handle values fit.
  fd_ = static_cast<int>(reinterpret_cast<intptr_t>(handle));
  appendOffset_ = 0;
  path_ = path;
}

void File::close() {
  if (fd_ >= 0) {
    CloseHandle(handleOf(fd_));
    fd_ = -1;
  }
}

// The volume's serial number and the file index play the part of device and inode. Index and
// length each arrive as two 32-bit halves and are joined here.
File::Identity File::identity() const {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "status of a file that is not open");
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handleOf(fd_), &info)) throwWindowsFailure(false, "status " + path_, path_);
  Identity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.length = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return identity;
}

// Reads piece by piece until `length` is reached or the file ends, so a smaller result means the
// end of the file.
size_t File::readAt(int64_t offset, void* buffer, size_t length) const {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "read from a file that is not open");
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < length) {
    OVERLAPPED position = at(offset, done);
    DWORD got = 0;
    if (!ReadFile(handleOf(fd_), out + done, chunkOf(length - done), &got, &position)) {
      // With an OVERLAPPED offset, a read starting at or past the end fails with this error
      // instead of giving 0 bytes. It ends the loop normally, and what was read before is kept.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throwWindowsFailure(false, "read " + path_, path_);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Each round writes at `offset` plus what is already out. When a later piece fails, the earlier
// ones stay in the file.
void File::writeAt(int64_t offset, const void* buffer, size_t length) {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "write to a file that is not open");
  size_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < length) {
    OVERLAPPED position = at(offset, done);
    DWORD put = 0;
    if (!WriteFile(handleOf(fd_), in + done, chunkOf(length - done), &put, &position)) {
      throwWindowsFailure(false, "write " + path_, path_);
    }
    done += put;
  }
}

void File::truncate(int64_t length) {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "truncate a file that is not open");
  // Setting the end through this structure needs no move of the file pointer, which SetEndOfFile
  // would require. A length beyond the present end makes the file longer.
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(handleOf(fd_), FileEndOfFileInfo, &end, sizeof end)) {
    throwWindowsFailure(false, "truncate " + path_, path_);
  }
}

void File::sync() {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "flush a file that is not open");
  // FlushFileBuffers needs a handle with write access, so a file opened in one of the two reading
  // modes fails here.
  if (!FlushFileBuffers(handleOf(fd_))) throwWindowsFailure(false, "flush " + path_, path_);
}

void renameFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throwWindowsFailure(true, "rename " + from + " to " + to, from);
  }
}

void renameToNewName(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
  if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      throw Failure(kFileAlreadyExists, "rename " + from + " to " + to + ": the name is taken", to);
    }
    throwWindowsFailure(true, "rename " + from + " to " + to, from);
  }
}

bool fileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t fileLength(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

void removeFile(const std::string& path) {
  if (!DeleteFileW(systemPath(path).c_str())) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) throwWindowsFailure(false, "delete " + path, path);
  }
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(systemPath(joinPath(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8Path(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool isPlainFileName(std::u16string_view name) {
  // Windows drops dots and spaces at the end of a name, so "a." would land on the file "a". This
  // test also refuses "." and "..".
  if (name.empty() || name.back() == u'.' || name.back() == u' ') return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

// Windows counts UTF-16 units here, not bytes: 100 kana are 100 units and fit.
bool fileNameFits(std::u16string_view name) { return name.size() <= 255; }

// "C:\a" and "\\server\share" are absolute. "C:a" and "\a" are not, since both still depend on a
// current folder or drive.
bool isAbsolutePath(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && separator(path[2])) {
    return true;
  }
  return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

char pathSeparator() { return '\\'; }

bool folderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return path;
  // "C:\a" has its last separator at index 2 and gives "C:\", whose own parent is again "C:\";
  // "C:\a\b" has it at 4 and gives "C:\a".
  if (slash <= 2) return path.substr(0, 3);  // "C:\"
  return path.substr(0, slash);
}

// Stops at three characters because "C:\" cut to "C:" would mean the current folder of that drive,
// not its root.
std::string nativeFolderPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '\\' || last == '/') return folder + name;
  return folder + pathSeparator() + name;
}

std::string programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // result proves it complete. Otherwise the buffer doubles, from 260 to 520 and on.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  std::wstring folder = path.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // a drive root keeps its "\"
  return utf8Path(folder);
}

std::string absolutePath(const std::string& path) {
  if (isAbsolutePath(path)) return path;
  // An empty path becomes ".", so the result is the current folder.
  const std::wstring relative = widePath(path.empty() ? std::string(".") : path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) throwWindowsFailure(false, "find the full path of " + path, path);
    if (n < full.size()) {
      full.resize(n);
      return utf8Path(full);
    }
    // When the buffer is too small, the result counts the terminating zero as well: a path of 300
    // characters returns 301, and with that size the next call returns 300 and passes the test.
    full.resize(n);
  }
}

void makeFolders(const std::string& path) {
  if (path.empty() || folderExists(path)) return;
  const std::string folder = nativeFolderPath(path);
  const std::string parent = parentFolder(folder);
  if (parent != folder && !parent.empty()) makeFolders(parent);
  if (!CreateDirectoryW(systemPath(folder).c_str(), nullptr) && !folderExists(folder)) {
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      // A file where the folder is to be: a file in the way, as on the other platforms.
      throw Failure(kPathNotFound, "make folder " + path + ": a file is in the way", path, Mendable::kFileInTheWay);
    }
    throwWindowsFailure(true, "make folder " + path, path);
  }
}

}  // namespace harvalo
