// The one mapping from system errors to failure codes, and the user's report of a failure.
#include "failure.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Failures the user can mend are told by one table of messages: each names its place, says what is
// wrong and what to do, and gives the code; any other failure keeps the plain report.
TEST(FailureTest, EachFailureToMendHasItsOwnMessageNamingThePlace) {
  struct Case {
    int error;
    bool creating;
    Mendable mendable;
    const char16_t* says;
  } cases[] = {
      {EACCES, false, Mendable::kNoPermission, u"」を読み書きする権限がありません。"},
      {EPERM, true, Mendable::kNoPermission, u"」を読み書きする権限がありません。"},
      {EROFS, true, Mendable::kReadOnly, u"」は書き込めない場所（読み取り専用のドライブなど）にあります。"},
      {ENOTDIR, true, Mendable::kFileInTheWay, u"」の途中に、フォルダーのはずのところにファイルがあります。"},
      {ENOENT, true, Mendable::kNoFolder, u"」を置くフォルダーがありません"},
      {ENOSPC, false, Mendable::kNoRoom, u"」に書き込む空きがありません"},
#ifdef EDQUOT
      {EDQUOT, false, Mendable::kNoRoom, u"」に書き込む空きがありません"},
#endif
      {EFBIG, false, Mendable::kFileTooLarge, u"」に、ファイルシステムかプロセスが許す大きさを超えるファイルを書こうとしました。"},
      {EISDIR, false, Mendable::kNotAPlainFile, u"」がふつうのファイルではありません"},
      {ELOOP, true, Mendable::kNotAPlainFile, u"」がふつうのファイルではありません"},
      {ENOENT, false, Mendable::kNo, nullptr},  // a missing file: the plain report
      {EIO, false, Mendable::kNo, nullptr},
  };
  const std::string place = "/home/u/.local/share/harvalo/keyurl.dat";
  std::vector<std::u16string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(mendableForErrno(c.error, c.creating), c.mendable);
    try {
      throwFileFailure(c.error, c.creating, "open " + place, place);
    } catch (const Failure& failure) {
      const std::u16string report = failureReport(failure);
      const std::u16string code = u"（エラー " + fromUtf8(std::to_string(failure.code())) + u"）";
      if (c.says == nullptr) {
        EXPECT_FALSE(mendableReport(failure).has_value());
        EXPECT_EQ(report.rfind(u"エラー ", 0), 0u) << toUtf8(report);
        continue;
      }
      EXPECT_EQ(report.rfind(u"「" + fromUtf8(place) + c.says, 0), 0u) << toUtf8(report);
      EXPECT_NE(report.find(u"てください"), std::u16string::npos) << toUtf8(report);  // what to do
      EXPECT_EQ(report.substr(report.size() - code.size()), code);
      const std::u16string text = report.substr(0, report.rfind(u'\n'));  // without the code
      if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
    }
  }
  EXPECT_EQ(seen.size(), 7u);  // seven kinds, seven texts
  // Without a place there is nothing to name: the plain report.
  EXPECT_FALSE(mendableReport(Failure(kDiskFull, "write", "", Mendable::kNoRoom)).has_value());
}

}  // namespace
}  // namespace harvalo
