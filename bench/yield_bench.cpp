// Figure for yieldEvents with no pending events, on the real Qt platform.
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  harvalo::QtPlatform platform;
  const long calls = 50'000'000;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) platform.yieldEvents();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("yieldEvents with nothing pending: %.1f ns per call (%ld calls in %.2f s)\n", seconds * 1e9 / calls,
              calls, seconds);
  return 0;
}
