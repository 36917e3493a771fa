// The one failure type of the suite. Every failure carries the numeric failure code that the
// crawler's failure policy classifies (skip, or report and end); low-level code only reports.
#pragma once

#include <stdexcept>
#include <string>

namespace harvalo {

// Failure codes named by the crawler's failure policy, plus the few further codes that the file
// and process layers give. Codes below 1000 that the policy does not list end the crawler.
enum FailureCode : int {
  kOverflow = 6,             // a number too large for its field (a record number over 999999)
  kTypeMismatch = 13,
  kOutOfTextSpace = 14,
  kInternalFailure = 51,
  kBadFileNameOrNumber = 52, // a file that is not open, or a name the file system refuses
  kFileNotFound = 53,        // also: a program to be started is missing
  kFileAlreadyExists = 58,   // a file to be created new has a name that is taken
  kInputPastEnd = 62,        // a line read past the end of a file
  kBadRecordNumber = 63,
  kDiskFull = 61,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kTransferFailure = 35750,  // a file download that did not complete (and codes above it)
  // A transfer's failure is kTransferFailure plus the transfer library's error number; libcurl's
  // numbers serve every client, so that one failure reads alike on every platform.
  kTransferMalformedAddress = kTransferFailure + 3,  // not an http or https address with a host
  kTransferUnreachable = kTransferFailure + 7,       // no connection to the server
  kTransferTimedOut = kTransferFailure + 28,         // the stall limit or the floor on the speed
  kTransferAborted = kTransferFailure + 42,          // the receiver of the body failed
  kTransferErrorAnswer = kTransferFailure + 22,      // the answer's status is outside 200-299
  kTransferBadContentEncoding = kTransferFailure + 61,  // a compressed body whose stream is broken
  kTransferCouldNotResolve = kTransferFailure + 6,   // the server's name did not resolve
  kTransferUntrustedCertificate = kTransferFailure + 60,  // the server's certificate did not verify
  kTransferUnreadableTrustFile = kTransferFailure + 77,   // the trust file named cannot be read
  // Beyond libcurl's numbers: a download that arrived but is not the file its name says (its first
  // bytes are not those of its kind).
  kTransferNotItsKind = kTransferFailure + 1000,
  // An address the server's robots.txt disallows: never asked.
  kTransferRobotsDisallowed = kTransferFailure + 1001,
  // No connection for want of any route to a network (ENETUNREACH: no network is up).
  kTransferNoRoute = kTransferFailure + 1002,
  // A name not resolved because the resolver could not be reached (EAI_AGAIN: "temporary failure
  // in name resolution").
  kTransferNoResolver = kTransferFailure + 1003,
  // A streamed video that cannot be one file: live, protected, its audio apart, past the limits, a
  // range not answered as asked (hls_playlist.h, stream_fetch.h).
  kTransferStreamRefused = kTransferFailure + 1004,
};

// What is wrong with a failure's place when it is something the user can mend; the user is told
// what to do (failure_report.h).
enum class Mendable {
  kNo,              // nothing the user can mend: an unexpected failure
  kNoPermission,    // the user may not read or write it (EACCES, EPERM)
  kReadOnly,        // it lies on a read-only file system
  kFileInTheWay,    // a file stands where its path needs a folder (ENOTDIR)
  kNoFolder,        // the folder it is to be made in is not there
  kNoRoom,          // no room on the disk (or in the user's quota)
  kFileTooLarge,    // the file would pass the largest the file system or the process allows
  kNotAPlainFile,   // a folder, a link, a FIFO or a device stands where a plain file belongs
};

class Failure : public std::runtime_error {
 public:
  // `point` names what failed, for the developers ("open /…/keyurl.dat: No such file or
  // directory"); `place` is the file, folder or program concerned, as the user's error report
  // names it (empty when there is none to name).
  Failure(int code, const std::string& point, std::string place = {}, Mendable mendable = Mendable::kNo);
  int code() const { return code_; }
  const std::string& point() const { return point_; }
  const std::string& place() const { return place_; }
  // What the user can mend, when the failure names a place.
  Mendable mendable() const { return place_.empty() ? Mendable::kNo : mendable_; }

 private:
  int code_;
  std::string point_;
  std::string place_;
  Mendable mendable_;
};

// The failure code for a failed system call on a file, from its errno.
// `creating` tells a failed create (a missing folder is "path not found") from a failed open of an
// existing file (a missing file is "file not found").
int failureCodeForErrno(int err, bool creating);

// What the user can mend about a failed system call on a file, from its errno.
Mendable mendableForErrno(int err, bool creating);

// Throws the Failure for errno `err` at `point`, concerning the file `place`.
[[noreturn]] void throwFileFailure(int err, bool creating, const std::string& point, const std::string& place);

}  // namespace harvalo
