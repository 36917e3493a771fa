// The real clock on Windows (see system_clock.h).
#include <windows.h>

#include <cstdio>

#include "system_clock.h"

namespace harvalo {

// Both functions read GetLocalTime, whose month counts from 1 and whose year is complete, so no
// offsets are needed; the fraction moves in steps of a millisecond.
std::u16string systemTodayText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[40];
  std::snprintf(text, sizeof text, "%02u-%02u-%04u", now.wMonth, now.wDay, now.wYear);
  return std::u16string(text, text + 10);
}

double systemSecondsNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

}  // namespace harvalo
