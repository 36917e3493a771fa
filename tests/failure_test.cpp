// The one mapping from system errors to failure codes, and the user's report of a failure.
#include "failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "cp932.h"
#include "failure_report.h"
#include "file.h"
#include "temp_folder.h"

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

// The user's report is Japanese throughout: the code, what it means, and the place concerned in
// the user's words; what the system said in English stays with the developers' point.
TEST(FailureTest, TheReportNamesThePlaceInJapanese) {
  testing::TempFolder folder;
  const std::string missing = joinPath(folder.path(), "keyurl.dat");
  try {
    File file;
    file.open(missing, File::Mode::kRead);
    FAIL() << "opened a missing file";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.place(), missing);
    EXPECT_EQ(failureReport(failure), u"エラー 53: ファイルが見つかりません。\n場所: " + fromUtf8(missing));
  }
  EXPECT_EQ(failureReport(Failure(kInternalFailure, "start the HTTP library")), u"エラー 51: 予期しないエラーです。");
}

}  // namespace
}  // namespace harvalo
