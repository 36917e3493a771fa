// The progress a Linux desktop's dock shows on the program's button: the launcher API's signal,
// seen by dbus-monitor on a private session bus (ctest runs this test under dbus-run-session), for
// the desktop entry the package installs, and nothing where no such entry is installed.
#include "launcher_progress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "temp_folder.h"

namespace harvalo {
namespace {

using testing::TempFolder;

int updatesIn(const QString& said) { return static_cast<int>(said.count(QStringLiteral("member=Update"))); }

TEST(LauncherProgressTest, TheDockHearsTheProgressOfAnInstalledProgramOnly) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session (as ctest runs it)";
  TempFolder data, none;
  std::filesystem::create_directory(data.file("applications"));
  data.write("applications/harvalo.desktop", "[Desktop Entry]\nType=Application\nName=Harvalo\nExec=harvalo\n");
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  setenv("XDG_DATA_DIRS", none.path().c_str(), 1);
  EXPECT_TRUE(desktopEntryInstalled("harvalo.desktop"));
  EXPECT_FALSE(desktopEntryInstalled("elsewhere.desktop"));

  QProcess monitor;
  monitor.setProcessChannelMode(QProcess::MergedChannels);
  monitor.start(QStringLiteral("dbus-monitor"),
                {QStringLiteral("--session"), QStringLiteral("type='signal',interface='com.canonical.Unity.LauncherEntry'")});
  ASSERT_TRUE(monitor.waitForStarted(10000)) << "dbus-monitor (the package dbus-bin) is missing";
  QString said;
  // What the monitor says, until `enough` holds or 10 s have passed.
  const auto readUntil = [&](const std::function<bool()>& enough) {
    QElapsedTimer since;
    since.start();
    while (!enough() && since.elapsed() < 10000) {
      QCoreApplication::processEvents();
      monitor.waitForReadyRead(100);
      said += QString::fromUtf8(monitor.readAll());
    }
  };
  // It is listening once it has said its own name on the bus.
  readUntil([&] { return said.contains(QStringLiteral("NameAcquired")); });
  ASSERT_TRUE(said.contains(QStringLiteral("NameAcquired"))) << said.toStdString();
  said.clear();

  LauncherProgress portable("elsewhere.desktop");  // a program folder with no entry installed
  portable.show({TaskProgress::State::kPart, 0.5});
  LauncherProgress installed("harvalo.desktop");
  installed.show({TaskProgress::State::kPart, 0.25});
  installed.show({TaskProgress::State::kIndeterminate, 0});
  installed.show({});
  readUntil([&] { return updatesIn(said) >= 3; });
  monitor.waitForReadyRead(300);  // anything more that came (it must not)
  said += QString::fromUtf8(monitor.readAll());
  monitor.kill();
  monitor.waitForFinished();
  const std::string text = said.toStdString();
  ASSERT_EQ(updatesIn(said), 3) << text;
  EXPECT_EQ(said.count(QStringLiteral("path=/com/canonical/unity/launcherentry/harvalo;")), 3) << text;
  EXPECT_EQ(said.count(QStringLiteral("string \"application://harvalo.desktop\"")), 3) << text;
  EXPECT_FALSE(said.contains(QStringLiteral("elsewhere"))) << text;
  // In order: a quarter shown, then shown with no telling how far, then taken away.
  const qsizetype quarter = said.indexOf(QStringLiteral("double 0.25"));
  const qsizetype shown = said.indexOf(QStringLiteral("boolean true"), said.indexOf(QStringLiteral("member=Update"), quarter));
  const qsizetype hidden = said.indexOf(QStringLiteral("boolean false"));
  EXPECT_GE(quarter, 0) << text;
  EXPECT_GT(shown, quarter) << text;
  EXPECT_GT(hidden, shown) << text;
  EXPECT_EQ(said.count(QStringLiteral("boolean true")), 2) << text;
  EXPECT_EQ(said.count(QStringLiteral("\"progress-visible\"")), 3) << text;
}

}  // namespace
}  // namespace harvalo
