// 環境設定, the settings editor, on Windows: one window in which the user edits the crawler's
// settings and reservations. The program ends when the window closes.
#include "data_folder.h"
#include "settings_layout.h"
#include "settings_window_win32.h"
#include "win32_platform.h"

int main() {
  harvalo::Win32Platform platform;
  const harvalo::ProgramFolders folders = harvalo::runningProgramFolders();
  if (const auto problem = harvalo::dataFolderProblem(folders.data)) {
    platform.messageBox(*problem, harvalo::kSettingsTitle);
    return 1;
  }
  harvalo::SettingsWindowWin32 window(folders, platform);
  platform.setWindow(window.handle());
  if (!window.load()) return 1;
  const int status = harvalo::runMessageLoop();
  return window.failed() ? 1 : status;
}
