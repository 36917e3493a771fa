// The error report with which the settings editor and the maintenance programs end on a failure:
// the failure code, what it means, and what failed. A failure the user can mend (a permission, a
// read-only place, a file in the way, a missing folder, a full disk, something that is no plain
// file) is told by one table of messages that name the place and say what to do; every program,
// the crawler's failure policy included, tells it so. The guide lists the table.
#pragma once

#include <optional>
#include <string>

#include "failure.h"

namespace harvalo {

// What a failure code means, in a few Japanese words.
std::u16string failureDescription(int code);

// What the user is told of a failure they can mend: what is wrong with the place, what to do, and
// the failure code ("「/home/u/harvalo/keyurl.dat」を読み書きする権限がありません。\n…\n（エラー 70）");
// nothing for any other failure.
std::optional<std::u16string> mendableReport(const Failure& failure);

// The report of a failure the user can mend, else "エラー 53: ファイルが見つかりません。\n場所:
// /path/keyurl.dat" (the second line only when the failure names a place).
std::u16string failureReport(const Failure& failure);

}  // namespace harvalo
