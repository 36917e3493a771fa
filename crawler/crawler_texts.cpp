// What the crawler's window says that is worked out (see crawler_texts.h).
#include "crawler_texts.h"

#include <algorithm>

namespace harvalo {
namespace {

// Bytes in MB (1,048,576 bytes, as the desktops' file windows count them) with one decimal.
std::u16string megabytes(int64_t bytes) {
  const int64_t tenths = bytes * 10 / (int64_t{1} << 20);
  return decimalText(tenths / 10) + u"." + decimalText(tenths % 10) + u" MB";
}

}  // namespace

std::u16string downloadProgressTip(const std::u16string& link, int64_t received, int64_t announced) {
  if (announced <= 0) return u"ダウンロード中：" + megabytes(received) + u"（全体の大きさは不明）\n" + link;
  const int64_t percent = std::min<int64_t>(100, received * 100 / announced);
  return u"ダウンロード中：" + decimalText(percent) + u"%（" + megabytes(received) + u" / " + megabytes(announced) +
         u"）\n" + link;
}

}  // namespace harvalo
