/*
 * Tries German locale names in turn and keeps the first whose decimal point really is a comma.
 */
#include "decimal_comma_locale.h"

#include <clocale>
#include <cstring>

namespace harvalo::testing {

DecimalCommaLocale::DecimalCommaLocale() {
  const char* now = std::setlocale(LC_ALL, nullptr);
  // Copied, since later setlocale calls may overwrite the returned string.
  previous_ = now != nullptr ? now : "C";
  // The names on Linux, then on Windows.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de-DE", "German_Germany.1252", "German"}) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    if (std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      active_ = true;
      return;
    }
  }
  // A name may have been accepted without a comma, so undo it.
  std::setlocale(LC_ALL, previous_.c_str());
}

DecimalCommaLocale::~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

}  // namespace harvalo::testing
