// The file lock on POSIX systems (see file_lock.h): flock, which belongs to the open file and ends
// with the process. The descriptor is not passed on to programs this one starts.
#include "file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failure.h"

namespace harvalo {

namespace {

// Opens the lock file at `path` with `flags`, never through a link and never waiting (a FIFO opens
// at once), and only when it is a plain file: -1 with errno set otherwise (ELOOP for a link,
// EINVAL for anything that is not a plain file).
int openPlain(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

bool FileLock::tryLock(const std::string& path, const std::string& holder) {
  if (locked()) return true;
  const int fd = openPlain(path, O_RDWR | O_CREAT);
  if (fd < 0) {
    const int error = errno;
    if (error == EINVAL || error == ELOOP || error == EISDIR) {
      throw Failure(kBadFileNameOrNumber, "open " + path + ": no plain file", path, Mendable::kNotAPlainFile);
    }
    throwFileFailure(error, true, "open " + path, path);
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return false;
    throwFileFailure(error, false, "lock " + path, path);
  }
  handle_ = fd;
  // The holder's name, for the others to read; a name that cannot be written only goes unnamed.
  const std::string name = holder.substr(0, kHolderBytes);
  if (::ftruncate(fd, 0) == 0 && !name.empty()) {
    (void)!::pwrite(fd, name.data(), name.size(), 0);
  }
  return true;
}

std::string FileLock::holderOf(const std::string& path) {
  const int fd = openPlain(path, O_RDONLY);
  if (fd < 0) return {};
  char name[kHolderBytes];
  const ssize_t n = ::pread(fd, name, sizeof name, 0);
  ::close(fd);
  return n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string();
}

void FileLock::unlock() {
  if (!locked()) return;
  ::close(static_cast<int>(handle_));  // closing the only descriptor releases the lock
  handle_ = kNone;
}

}  // namespace harvalo
