// The one mapping from system errors to failure codes.
#include "failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace harvalo {
namespace {

TEST(FailureTest, SystemErrorsGiveTheirCodes) {
  struct Case {
    int error;
    bool creating;
    int code;
  } cases[] = {
      {ENOENT, false, kFileNotFound},       {ENOENT, true, kPathNotFound},        {ENOTDIR, false, kPathNotFound},
      {EEXIST, true, kFileAlreadyExists},   {ELOOP, true, kFileAlreadyExists},    {ENAMETOOLONG, true, kBadFileNameOrNumber},
      {EISDIR, false, kBadFileNameOrNumber}, {EBADF, false, kBadFileNameOrNumber}, {ENOSPC, false, kDiskFull},
      {EFBIG, false, kDiskFull},            {EACCES, true, kPermissionDenied},    {EROFS, true, kPermissionDenied},
      {EPERM, false, kPermissionDenied},    {EIO, false, kPathFileAccessError},   {EMFILE, false, kPathFileAccessError},
  };
  for (const Case& c : cases) EXPECT_EQ(failureCodeForErrno(c.error, c.creating), c.code) << c.error;
}

TEST(FailureTest, AFailureNamesItsCodeAndPoint) {
  Failure failure(kFileNotFound, "open keyurl.dat");
  EXPECT_EQ(failure.code(), 53);
  EXPECT_EQ(failure.point(), "open keyurl.dat");
  EXPECT_STREQ(failure.what(), "failure 53 at open keyurl.dat");
}

}  // namespace
}  // namespace harvalo
