// Failure codes for system errors: the one mapping from errno to the suite's failure codes.
#include "failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace harvalo {

// The base class is built first, from `code` and `point`, so what() reads "failure 53 at ..." for
// code 53.
Failure::Failure(int code, const std::string& point, std::string place, Mendable mendable)
    : std::runtime_error("failure " + std::to_string(code) + " at " + point),
      code_(code),
      point_(point),
      place_(std::move(place)),
      mendable_(mendable) {}

// `creating` changes the answer for ENOENT alone: 76 when a file was to be made, 53 when it was to
// be opened. An errno without a case, such as EIO, becomes 75.
int failureCodeForErrno(int err, bool creating) {
  switch (err) {
    case ENOENT: return creating ? kPathNotFound : kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EEXIST:
    case ELOOP: return kFileAlreadyExists;  // ELOOP: a link where a file is created without following links
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case EISDIR:
    case EBADF: return kBadFileNameOrNumber;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return kPermissionDenied;
    default: return kPathFileAccessError;
  }
}

Mendable mendableForErrno(int err, bool creating) {
  switch (err) {
    case EACCES:
    case EPERM: return Mendable::kNoPermission;
    case EROFS: return Mendable::kReadOnly;
    case ENOTDIR: return Mendable::kFileInTheWay;
    case ENOENT: return creating ? Mendable::kNoFolder : Mendable::kNo;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return Mendable::kNoRoom;
    case EFBIG: return Mendable::kFileTooLarge;
    case EISDIR:
    case ELOOP: return Mendable::kNotAPlainFile;
    default: return Mendable::kNo;
  }
}

// The system's own words go into the point only, which keeps `place` a bare name that reports can
// quote to the user.
void throwFileFailure(int err, bool creating, const std::string& point, const std::string& place) {
  throw Failure(failureCodeForErrno(err, creating), point + ": " + std::strerror(err), place,
                mendableForErrno(err, creating));
}

}  // namespace harvalo
