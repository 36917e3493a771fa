// window_pictures: draws the suite's windows as the README shows them into the folder given, each
// at its real size (NAME.png) and three times as large, so that the small Japanese text can be
// read (NAME@3x.png). The settings window is drawn on a folder tree made for the picture, so that
// no machine's own folders show. Run by the build target "pictures" under the offscreen platform;
// scripts/update-pictures.sh copies the pictures into docs/windows/.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>

#include "crawler_window.h"
#include "maintenance_window.h"
#include "qt_platform.h"
#include "settings_file.h"
#include "settings_window.h"
#include "window_picture.h"

namespace {

bool save(QWidget* window, const QString& folder, const QString& name) {
  window->show();
  QTest::qWait(50);
  const bool real = harvalo::windowPicture(window, 1).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
  const bool large = harvalo::windowPicture(window, 3).save(folder + QLatin1Char('/') + name + QStringLiteral("@3x.png"));
  if (!real || !large) std::fprintf(stderr, "window_pictures: cannot write %s into %s\n", qPrintable(name), qPrintable(folder));
  return real && large;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_pictures FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  bool ok = true;

  harvalo::CrawlerWindow crawler;
  crawler.setAddressText(u"http://127.0.0.1/");
  crawler.setCounterText(u"  12");
  ok = save(&crawler, folder, QStringLiteral("harvalo")) && ok;

  for (const auto& [caption, name] : {std::pair{QStringLiteral("初起動"), QStringLiteral("sinki")},
                                      std::pair{QStringLiteral("データの整理"), QStringLiteral("seiri")}}) {
    harvalo::MaintenanceWindow window(caption);
    ok = save(&window, folder, name) && ok;
    window.finish();
  }

  // A program folder and a download folder tree of the picture's own.
  QDir tree(QDir::tempPath() + QStringLiteral("/Harvalo"));
  tree.removeRecursively();
  const QString downloads = tree.path() + QStringLiteral("/ダウンロード");
  for (const QString& sub : {QStringLiteral("写真"), QStringLiteral("動画"), QStringLiteral("2004")}) {
    tree.mkpath(downloads + QLatin1Char('/') + sub);
  }
  const std::string program = (tree.path() + QStringLiteral("/program")).toStdString();
  tree.mkpath(QString::fromStdString(program));
  harvalo::CrawlerSettings settings = harvalo::defaultSettings(program, u"01-23-2004");
  settings.downloadFolder = downloads.toStdU16String();
  settings.mediaLine += u"1";
  harvalo::writeSettings(program, settings);
  {
    QFile reservations(QString::fromStdString(program) + QStringLiteral("/yoyaku.txt"));
    ok = reservations.open(QIODevice::WriteOnly) && ok;
    reservations.write("http://127.0.0.1:8080/gallery/index.html\r\n\r\n\r\n");
  }
  harvalo::QtPlatform platform;
  harvalo::SettingsWindow settingsWindow(program, platform);
  ok = settingsWindow.load() && ok;
  ok = save(&settingsWindow, folder, QStringLiteral("settings")) && ok;
  settingsWindow.close();
  tree.removeRecursively();
  return ok ? 0 : 1;
}
