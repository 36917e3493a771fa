// A locale whose decimal point is "," (German), set for the whole process while the object lives
// and the previous one restored after: the C library's number reading and writing then follow it.
#pragma once

#include <string>

namespace harvalo::testing {

class DecimalCommaLocale {
 public:
  DecimalCommaLocale();
  ~DecimalCommaLocale();
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // Whether such a locale was found and is now the process's.
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace harvalo::testing
