// The error report with which the settings editor and the maintenance programs end on a failure:
// the failure code, what it means, and what failed.
#pragma once

#include <string>

#include "failure.h"

namespace harvalo {

// What a failure code means, in a few Japanese words.
std::u16string failureDescription(int code);

// "エラー 53: ファイルが見つかりません。\n場所: /path/keyurl.dat" (the second line only when the
// failure names a place).
std::u16string failureReport(const Failure& failure);

}  // namespace harvalo
