// The real clock on POSIX (see system_clock.h).
#include "system_clock.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace harvalo {

// Both functions break the current time down with localtime_r into a tm on the stack, so they
// share no static buffer.
std::u16string systemTodayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  // Months count from 0 and years from 1900: 0, 23 and 104 give "01-23-2004".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return std::u16string(text, text + 10);
}

double systemSecondsNow() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  std::time_t seconds = tv.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(tv.tv_usec) / 1e6;
}

}  // namespace harvalo
