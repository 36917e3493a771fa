// The maintenance programs' window: caption, size, the 16-colour icon in Picture1 and as the
// window's icon, a close that waits for the work, and pictures of both windows for the README.
#include "maintenance_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "qt_platform.h"
#include "window_picture.h"

namespace harvalo {
namespace {

TEST(MaintenanceWindowTest, WindowAndIcon) {
  MaintenanceWindow window(QStringLiteral("初起動"));
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("初起動"));
  EXPECT_EQ(window.size(), QSize(twipsToPixels(&window, 1110), twipsToPixels(&window, 960)));
  auto* picture = window.findChild<QLabel*>(QStringLiteral("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(window.rect().contains(picture->geometry()));
  QImage icon = maintenanceIcon();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_LE(icon.colorCount(), 16);
  EXPECT_FALSE(window.windowIcon().isNull());
  // More than a blank: the picture uses several colours.
  QSet<QRgb> used;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) used.insert(icon.pixel(x, y));
  EXPECT_GE(used.size(), 5);
}

TEST(MaintenanceWindowTest, ClosingWaitsForTheWork) {
  MaintenanceWindow window(QStringLiteral("データの整理"));
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.finish();
  EXPECT_TRUE(window.close());
}

TEST(MaintenanceWindowTest, Pictures) {
  QDir().mkpath(QStringLiteral(HARVALO_DOCS_FOLDER "/windows"));
  for (auto [caption, file] : {std::pair{QStringLiteral("初起動"), QStringLiteral("sinki.png")},
                               std::pair{QStringLiteral("データの整理"), QStringLiteral("seiri.png")}}) {
    MaintenanceWindow window(caption);
    window.show();
    QTest::qWait(20);
    EXPECT_TRUE(windowPicture(&window, 3).save(QStringLiteral(HARVALO_DOCS_FOLDER "/windows/") + file));
    window.finish();
  }
}

}  // namespace
}  // namespace harvalo
