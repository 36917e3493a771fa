// POSIX file access for the data files (see file.h).
#include "file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cp932.h"
#include "failure.h"

namespace harvalo {

// Whatever this object held is closed first, so after a failed open the object is closed rather
// than still on its old file. The members are set only once every check has passed.
void File::open(const std::string& path, Mode mode) {
  close();
  int flags = O_CLOEXEC;
  bool creating = false;
  switch (mode) {
    case Mode::kRead: flags |= O_RDONLY; break;
    case Mode::kReadWriteCreate: flags |= O_RDWR | O_CREAT; creating = true; break;
    case Mode::kWriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; creating = true; break;
    // O_EXCL makes the system itself refuse a name that exists, so no other process can slip a
    // file in between a look and the creation.
    case Mode::kCreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; creating = true; break;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the check after the open then
    // refuses it.
    case Mode::kReadPlainFile: flags |= O_RDONLY | O_NOFOLLOW | O_NONBLOCK; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && mode == Mode::kReadPlainFile && errno == ELOOP) {
    throw Failure(kBadFileNameOrNumber, "open " + path + ": is a link", path);
  }
  if (fd < 0) throwFileFailure(errno, creating, "open " + path, path);
  struct stat st;
  // A folder opens without error for reading, so it is refused here in every mode, while devices
  // and FIFOs are refused only for kReadPlainFile. The descriptor is asked, not the path, so the
  // answer is about the very file that was opened.
  if (::fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || (mode == Mode::kReadPlainFile && !S_ISREG(st.st_mode)))) {
    ::close(fd);
    throw Failure(kBadFileNameOrNumber, "open " + path + ": is no plain file", path);
  }
  fd_ = fd;
  appendOffset_ = 0;
  path_ = path;
}

void File::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// Device and inode together name the file itself, so the answer stays with the open file even when
// its path is renamed or replaced.
File::Identity File::identity() const {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "status of a file that is not open");
  struct stat st;
  if (::fstat(fd_, &st) != 0) throwFileFailure(errno, false, "status " + path_, path_);
  return Identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size};
}

// Loops because pread may deliver less than asked; a result below `length` therefore means the end
// of the file. With 10 bytes in the file, offset 6 and length 8, the first call gives 4, the
// second 0, and 4 is returned.
size_t File::readAt(int64_t offset, void* buffer, size_t length) const {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "read from a file that is not open");
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < length) {
    ssize_t n = ::pread(fd_, out + done, length - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwFileFailure(errno, false, "read " + path_, path_);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Continues after a short write until all of `length` is out. When it throws, an earlier part may
// already be in the file.
void File::writeAt(int64_t offset, const void* buffer, size_t length) {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "write to a file that is not open");
  size_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < length) {
    ssize_t n = ::pwrite(fd_, in + done, length - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwFileFailure(errno, false, "write " + path_, path_);
    }
    done += static_cast<size_t>(n);
  }
}

void File::truncate(int64_t length) {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "truncate a file that is not open");
  if (::ftruncate(fd_, length) != 0) throwFileFailure(errno, false, "truncate " + path_, path_);
}

void File::sync() {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "flush a file that is not open");
  // EINVAL means that this kind of file cannot be synced at all, which is not treated as a
  // failure.
  if (::fdatasync(fd_) != 0 && errno != EINVAL) throwFileFailure(errno, false, "flush " + path_, path_);
}

// An existing file at `to` is replaced in one step: others see the old file or the new one under
// that name, never neither.
void renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throwFileFailure(errno, true, "rename " + from + " to " + to, from);
}

// Tries three ways in turn, each only when the file system lacks the one before: an exclusive
// rename, a hard link followed by removing the old name, and a look followed by a plain rename.
void renameToNewName(const std::string& from, const std::string& to) {
  const std::string point = "rename " + from + " to " + to;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without an exclusive rename (NFS, say): a second link is made only under a
    // free name.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return;
    }
    // From here on the error of the link call counts; the rename's only said that the operation is
    // unsupported.
    err = errno;
    if (err == EPERM || err == EOPNOTSUPP) {
      // Nor links (a network share of another system): the name is looked at just before.
      struct stat st;
      // lstat does not follow links, so even a link that points nowhere counts as a taken name.
      if (::lstat(to.c_str(), &st) == 0) err = EEXIST;
      else if (::rename(from.c_str(), to.c_str()) == 0) return;
      else err = errno;
    }
  }
  // A taken name ends here whichever way found it, and the failure then names `to`; other failures
  // name `from`.
  if (err == EEXIST) throw Failure(kFileAlreadyExists, point + ": the name is taken", to);
  throwFileFailure(err, true, point, from);
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// -1 stands for a missing file or a folder, which keeps them apart from an empty file's 0.
int64_t fileLength(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

// A file that is already gone counts as removed.
void removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwFileFailure(errno, false, "delete " + path, path);
}

// The names come in the order the system gives them, unsorted. A folder that cannot be opened
// yields the same empty list as an empty one.
std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool isPlainFileName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    if (c == u'/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The limit counts bytes, not characters: 100 kana take 300 bytes in UTF-8 and exceed a limit of
// 255.
bool fileNameFits(std::u16string_view name) { return toUtf8(name).size() <= NAME_MAX; }

bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool folderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path without a slash comes back unchanged, which makeFolders takes as the sign to stop
// climbing. "/a/b" gives "/a", and "/a" gives "/".
std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nativeFolderPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

char pathSeparator() { return '/'; }

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == pathSeparator()) return folder + name;
  return folder + pathSeparator() + name;
}

std::string programFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string absolutePath(const std::string& path) {
  if (isAbsolutePath(path)) return path;
  std::string current(PATH_MAX, '\0');
  if (::getcwd(current.data(), current.size()) == nullptr) throwFileFailure(errno, false, "find the current folder", path);
  current.resize(std::char_traits<char>::length(current.c_str()));
  return path.empty() ? current : joinPath(current, path);
}

// Climbs until it meets a folder that exists or a path that is its own parent, then creates on the
// way back. For "/a/b/c" with only "/a" present, "/a/b" is made before "/a/b/c".
void makeFolders(const std::string& path) {
  if (path.empty() || folderExists(path)) return;
  const std::string parent = parentFolder(nativeFolderPath(path));
  if (parent != path && !parent.empty()) makeFolders(parent);
  // Another process may create the folder between the check and mkdir; that counts as success.
  // Anything else under the name is reported as ENOTDIR.
  if (::mkdir(path.c_str(), 0755) != 0 && !(errno == EEXIST && folderExists(path))) {
    throwFileFailure(errno == EEXIST ? ENOTDIR : errno, true, "make folder " + path, path);
  }
}

}  // namespace harvalo
