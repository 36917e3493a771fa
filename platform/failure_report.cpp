// Error reports (see failure_report.h).
#include "failure_report.h"

#include "cp932.h"

namespace harvalo {

// Transfer codes are a range, not single values, so they are tested before the switch: a timeout,
// 35750 + 28 = 35778, reads as a failed communication. A code without a case, such as 13, gets the
// text for an unexpected error.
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

namespace {

// What the user is told of each failure they can mend, after the place: what is wrong, and what to do.
struct Remedy {
  Mendable mendable;
  // Follows the closing bracket of the quoted place directly, so each text starts with a particle
  // that continues that sentence.
  const char16_t* wrong;
  const char16_t* toDo;
};

constexpr Remedy kRemedies[] = {
    {Mendable::kNoPermission, u"を読み書きする権限がありません。",
     u"このファイルやフォルダー（またはその上のフォルダー）の持ち主と権限を確かめて、今のユーザーが読み書きできる"
     u"ようにしてから起動してください。管理者の権限で動かしたあとは、持ち主が変わっていることがあります。"},
    {Mendable::kReadOnly, u"は書き込めない場所（読み取り専用のドライブなど）にあります。",
     u"書き込めるフォルダーに移すか、書き込めるようにしてから起動してください。"},
    {Mendable::kFileInTheWay, u"の途中に、フォルダーのはずのところにファイルがあります。",
     u"そのファイルを移すか削除するか、別のフォルダーを選んでから起動してください。"},
    {Mendable::kNoFolder, u"を置くフォルダーがありません（移動したか、削除されたようです）。",
     u"フォルダーを元に戻すか作ってから起動してください。"},
    {Mendable::kNoRoom, u"に書き込む空きがありません（ディスクがいっぱいか、使える容量の上限です）。",
     u"要らないファイルを削除して空きを作ってから、もう一度起動してください。続きから調べます。"},
    {Mendable::kFileTooLarge, u"に、ファイルシステムかプロセスが許す大きさを超えるファイルを書こうとしました。",
     u"大きなファイルを置ける場所に移すか、ファイルの大きさの制限（ulimit -f など）を外してから、もう一度起動してください。"
     u"続きから調べます。"},
    {Mendable::kNotAPlainFile, u"がふつうのファイルではありません（フォルダー、リンク、名前付きパイプなど）。",
     u"Harvalo、環境設定、sinki、seiri を終了してから、それを削除するか名前を変えて、もう一度起動してください。"},
};

}  // namespace

std::optional<std::u16string> mendableReport(const Failure& failure) {
  for (const Remedy& r : kRemedies) {
    // Failure::mendable() answers kNo when the place is empty, so a matching row means there is a
    // name to quote.
    if (r.mendable != failure.mendable()) continue;
    return u"「" + fromUtf8(failure.place()) + u"」" + r.wrong + u"\n" + r.toDo + u"\n（エラー " +
           fromUtf8(std::to_string(failure.code())) + u"）";
  }
  return std::nullopt;
}

// The same code can read two ways. Code 70 from EACCES with a place gives the permission message
// and its advice; without a place it gives "エラー 70: " and the description of the code, with no
// second line.
std::u16string failureReport(const Failure& failure) {
  if (std::optional<std::u16string> mendable = mendableReport(failure)) return *mendable;
  std::u16string report = u"エラー " + fromUtf8(std::to_string(failure.code())) + u": " + failureDescription(failure.code());
  // The place in the user's words; what the system said stays with the developers' point.
  if (!failure.place().empty()) report += u"\n場所: " + fromUtf8(failure.place());
  return report;
}

}  // namespace harvalo
