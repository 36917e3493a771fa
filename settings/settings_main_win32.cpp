// 環境設定, the settings editor, on Windows: one window in which the user edits the crawler's
// settings and reservations. The program ends when the window closes.
#include "file.h"
#include "settings_window_win32.h"
#include "win32_platform.h"

int main() {
  harvalo::Win32Platform platform;
  harvalo::SettingsWindowWin32 window(harvalo::programFolder(), platform);
  platform.setWindow(window.handle());
  if (!window.load()) return 1;
  const int status = harvalo::runMessageLoop();
  return window.failed() ? 1 : status;
}
