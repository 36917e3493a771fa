// 環境設定, the settings editor: one window in which the user edits the crawler's settings and
// reservations. The program ends when the window closes.
#include <QApplication>

#include "qt_platform.h"
#include "settings_layout.h"
#include "settings_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  harvalo::QtPlatform platform;
  const harvalo::ProgramFolders folders = harvalo::desktopProgramFolders();
  if (const auto problem = harvalo::dataFolderProblem(folders.data)) {
    platform.messageBox(*problem, harvalo::kSettingsTitle);
    return 1;
  }
  harvalo::SettingsWindow window(folders, platform);
  platform.setWindow(&window);
  if (!window.load()) return 1;
  const int status = app.exec();
  return window.failed() ? 1 : status;
}
