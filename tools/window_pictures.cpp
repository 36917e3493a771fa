// window_pictures: draws the suite's windows as the README shows them into the folder given, each
// at its real size (NAME.png) and three times as large, so that the small Japanese text can be
// read (NAME@3x.png). The settings window is drawn on a folder tree made for the picture, so that
// no machine's own folders show. Run by the build target "pictures" under the offscreen platform;
// scripts/update-pictures.sh copies the pictures into docs/windows/. With --grab it frames a
// picture of another program's window taken from the screen (the Windows programs under Wine).
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QDir>
#include <QTest>
#include <cstdio>
#include <string>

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

// --grab WINDOW CAPTION FILE: the window of the display's screen with that id (another program's,
// as xwininfo names it), framed like the others, at its real size and three times as large.
int grab(const char* id, const char* caption, const QString& file) {
  const WId window = static_cast<WId>(std::stoull(id, nullptr, 0));
  const QImage client = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
  if (client.isNull()) return 1;
  const QImage framed = harvalo::framedPicture(client, QString::fromUtf8(caption),
                                               QIcon(QPixmap::fromImage(harvalo::maintenanceIcon())),
                                               harvalo::japaneseUiFont());
  QString large = file;
  large.insert(large.lastIndexOf(QLatin1Char('.')), QStringLiteral("@3x"));
  const bool saved = framed.save(file) && framed.scaled(framed.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(large);
  return saved ? 0 : 1;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 5 && std::string(argv[1]) == "--grab") return grab(argv[2], argv[3], QString::fromLocal8Bit(argv[4]));
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_pictures FOLDER\n       window_pictures --grab WINDOW CAPTION FILE\n");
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
