// A program's progress on Linux desktops (see launcher_progress.h).
#include "launcher_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include "environment.h"
#include "file.h"

namespace harvalo {

bool desktopEntryInstalled(const std::string& entry) {
  std::string home = environmentVariable("XDG_DATA_HOME");
  if (home.empty() || home[0] != '/') home = environmentVariable("HOME") + "/.local/share";
  std::string dirs = environmentVariable("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
  std::string folders = home + ":" + dirs;
  for (size_t from = 0; from <= folders.size();) {
    size_t end = folders.find(':', from);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(from, end - from);
    if (!folder.empty() && folder[0] == '/' && fileExists(joinPath(joinPath(folder, "applications"), entry))) return true;
    from = end + 1;
  }
  return false;
}

void LauncherProgress::show(const TaskProgress& progress) {
  if (!entryFound_) entryFound_ = desktopEntryInstalled(desktopEntry_);
  if (!*entryFound_) return;
  // A session bus the desktop started, never one started for this (libdbus's autolaunch).
  const std::string runtime = environmentVariable("XDG_RUNTIME_DIR");
  if (environmentVariable("DBUS_SESSION_BUS_ADDRESS").empty() && (runtime.empty() || !fileExists(runtime + "/bus"))) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/harvalo"),
                                                   QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                   QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress-visible"), progress.state != TaskProgress::State::kNone);
  // An indeterminate progress has no such form in the launcher API: the button shows the bar empty.
  properties.insert(QStringLiteral("progress"), progress.state == TaskProgress::State::kPart ? progress.part : 0.0);
  update << QStringLiteral("application://") + QString::fromStdString(desktopEntry_) << properties;
  bus.send(update);
}

}  // namespace harvalo
