// A program's progress on Linux desktops, as their docks and task managers read it: the launcher
// API's signal com.canonical.Unity.LauncherEntry.Update on the session bus, for the desktop entry
// the program was installed with ("application://harvalo.desktop"), with "progress" (0 to 1) and
// "progress-visible". KDE Plasma's task manager, Dash to Dock, Ubuntu's dock and Plank show it on
// the program's button. A program run from a folder of its own, with no desktop entry in the
// desktop's data folders, sends nothing, and neither does one with no session bus.
#pragma once

#include <optional>
#include <string>

#include "services.h"

namespace harvalo {

class LauncherProgress {
 public:
  // `desktopEntry`: the file name of the entry ("harvalo.desktop").
  explicit LauncherProgress(std::string desktopEntry) : desktopEntry_(std::move(desktopEntry)) {}
  void show(const TaskProgress& progress);

 private:
  std::string desktopEntry_;
  std::optional<bool> entryFound_;  // looked for at the first progress
};

// Whether `entry` is a desktop entry the desktop knows: in "applications" of $XDG_DATA_HOME
// (~/.local/share) or of a folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share).
bool desktopEntryInstalled(const std::string& entry);

}  // namespace harvalo
