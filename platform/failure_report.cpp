// Error reports (see failure_report.h).
#include "failure_report.h"

#include "cp932.h"

namespace harvalo {

std::u16string failureDescription(int code) {
  if (code >= kTransferFailure) return u"通信に失敗しました。";
  switch (code) {
    case kOverflow: return u"数値が大きすぎます。";
    case kBadFileNameOrNumber: return u"ファイル名または番号が不正です。";
    case kFileNotFound: return u"ファイルが見つかりません。";
    case kDiskFull: return u"ディスクがいっぱいです。";
    case kInputPastEnd: return u"ファイルの終わりを越えて読もうとしました。";
    case kBadRecordNumber: return u"レコード番号が不正です。";
    case kPermissionDenied: return u"書き込みが許可されていません。";
    case kPathFileAccessError: return u"パスまたはファイルにアクセスできません。";
    case kPathNotFound: return u"パスが見つかりません。";
    default: return u"予期しないエラーです。";
  }
}

std::u16string failureReport(const Failure& failure) {
  std::u16string report = u"エラー " + fromUtf8(std::to_string(failure.code())) + u": " + failureDescription(failure.code());
  // The place in the user's words; what the system said stays with the developers' point.
  if (!failure.place().empty()) report += u"\n場所: " + fromUtf8(failure.place());
  return report;
}

}  // namespace harvalo
