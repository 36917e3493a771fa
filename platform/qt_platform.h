// The platform services on Qt: event processing for long work on the window's thread, the error
// message box, program start, and the window helpers that all four windows share.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QStringList>

#include "data_folder.h"
#include "launcher_progress.h"
#include "services.h"
#include "throttled_event_pump.h"

class QFont;
class QSocketNotifier;
class QTimer;
class QWidget;

namespace harvalo {

class QtPlatform : public Platform {
 public:
  QtPlatform();
  ~QtPlatform() override;

  void yieldEvents() override { pump_.yieldEvents(); }
  void showMessage(const std::u16string& text, const std::u16string& title, MessageIcon icon) override;
  void startProgram(const std::string& folder, const std::string& name) override;
  std::u16string todayText() override;
  double secondsNow() override;
  int64_t steadyNs() override { return systemSteadyNs(); }
  double unixSeconds() override;
  void idle(int milliseconds) override;
  // Blocks in Qt's own event loop, which watches the network's sockets (socket notifiers) and a
  // timer beside the window's events.
  void waitForEvents(const NetworkWait& network, int timeoutMs) override;
  // The reachability of Qt's network information (NetworkManager on a desktop, else GLib's
  // network monitor), loaded when first asked; unknown without a backend.
  Connectivity connectivity() override;
  // The launcher entry's progress (launcher_progress.h).
  void showProgress(const TaskProgress& progress) override { launcher_.show(progress); }
  // The file's extended attributes (origin_mark.h).
  void markOrigin(const std::string& path, const std::string& address, const std::string& referrer) override;

  // Window tests answer the modal box through this hook: when set, it is called instead of
  // showing the box.
  using MessageBoxHook = std::function<void(const std::u16string& text, const std::u16string& title, MessageIcon icon)>;
  static void setMessageBoxHook(MessageBoxHook hook);
  // The parent window of message boxes.
  void setWindow(QWidget* window) { window_ = window; }

 private:
  // Blocks until an event comes (a window's, a watched socket's, the timer's) or `timeoutMs`
  // passes, and handles what came.
  void blockFor(const NetworkWait& network, int timeoutMs);
  // The notifiers of the sockets `network` names, enabled as it asks; the others disabled.
  void watch(const NetworkWait& network);

  ThrottledEventPump pump_;
  LauncherProgress launcher_{"harvalo.desktop"};
  QWidget* window_ = nullptr;
  struct Watched {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };
  std::map<intptr_t, Watched> sockets_;  // by socket, enabled only during a wait
  std::unique_ptr<QTimer> timer_;        // ends a wait that has a time
};

// The folders of the running program on a desktop: as runningProgramFolders(), except that with a
// data folder of the user's own (HARVALO_HOME) a first run proposes "Harvalo" in the user's
// download folder as the desktop names it (XDG_DOWNLOAD_DIR in user-dirs.dirs, as xdg-user-dir
// reads it; ~/Downloads when none is named).
ProgramFolders desktopProgramFolders();

// Pixels for a length in twips (1/1440 inch) on the screen of `widget`: 15 twips are one pixel at
// 96 dots per inch.
int twipsToPixels(const QWidget* widget, int twips);

// Draws a widget at once, but not more often than a screen can show it: a request within 15 ms of
// the last drawing is left to the next event processing, which follows within a few milliseconds.
class RepaintPacer {
 public:
  void repaint(QWidget* widget);

 private:
  int64_t lastMs_ = 0;
};

// Places a control at a rectangle given in twips within its window.
void placeInTwips(QWidget* control, int left, int top, int width, int height);

// Qt text from the programs' UTF-16 text.
QString toQString(const std::u16string& text);

// "MS UI Gothic" 9 points where it is installed, else an installed Japanese font at 9 points.
QFont japaneseUiFont();
// `family` and every other name fontconfig gives the fonts of that family (their names in other
// languages), `family` first.
QStringList familyNames(const QString& family);

}  // namespace harvalo
